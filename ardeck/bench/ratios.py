#!/usr/bin/env python3
"""Turns a JSON run of ardeck_bench into the tables of bench/README.md, and
checks the goals against the same numbers, so that the summary cannot say
other than the table.

Usage: ratios.py RUN.json
Each cell is the fastest repetition's time; the ratio columns divide the first named time by
the second (below 1 means Ardeck is faster).
"""
import json
import sys

OPS = ["add", "sub", "mul", "quotRem", "divMod_neg", "gcd", "gcdExt", "powMod", "shiftL", "shiftR_neg",
       "and_neg", "compare", "toDouble", "toBytes", "fromBytes", "show"]
SIZES = ["1w", "1w_ovf", "big_small", "2", "4", "16", "64", "1024", "16384"]
GROWTH_OPS = ["mul", "quotRem", "gcd", "gcdExt"]
GROWTH_SIZES = ["1", "4", "16", "64", "256", "1024", "4096", "16384"]
COLS = ["ardeck_gmp", "ardeck_native", "mpz_inplace", "mpz_class", "cpp_int", "engine_gmp", "engine_native"]

# Why a peer is faster on a row, where it clearly is (by more than CLEAR):
# printed beside the row.  Each reason names what the row's own columns show.
CLEAR = 1.2
SMALL = ("1w_ovf", "big_small", "2", "4", "16", "64")
REASONS = {
    "alloc": "fresh result: Ardeck allocates, trims, freezes and frees an immutable array per call "
             "(so do the engine columns), where mpz in place rewrites its kept result and cpp_int "
             "keeps small values inline; mpz_class, which also allocates, is the like-for-like peer",
    "call": "no allocation: one out-of-line call and the form tests, where the peer's comparison "
            "is inline",
    "gcdext": "the extended gcd allocates its three result arrays per call, where mpz in place "
              "rewrites its kept ones (engine gmp: the same cost; mpz_class, which allocates too, is level)",
    "engine": "the portable engine itself is slower here (engine native against engine gmp): its "
              "word loops are plain C++, where GMP's are hand-written assembly",
    "place": "the same loop as the engine row and the other Ardeck column; the gap moves between "
             "runs with where the arrays land",
    "image": "no allocation: the image's top word is written byte by byte to drop its leading "
             "zeros, which GMP's word export keeps, and every word is swapped and stored; GMP's "
             "export loop stays 10-25% ahead at 1024 limbs and up",
    "text": "a fresh std::string per call, where mpz_get_str writes into a kept buffer; mpz_class's "
            "get_str, which also returns a string, is level",
    "int64": "seven memory accesses an iteration against three: both operands' array pointers and "
             "values, the result's two words, and the destructor's reload of the result's array "
             "pointer after the benchmark's barrier, where the core makes about three a cycle; the "
             "result's shape alone sets the floor: a word and a pointer with a destructor, made "
             "with no test at all in the same loop (two_word_floor), already takes about twice the "
             "int64_t row",
}


def note(op, size, row):
    a, an = row["ardeck_gmp"], row["ardeck_native"]
    gmp_slow = max(div(a, row["mpz_inplace"]) or 0, div(a, row["mpz_class"]) or 0) > CLEAR
    native_slow = (div(an, row["cpp_int"]) or 0) > CLEAR
    if not gmp_slow and not native_slow:
        return ""
    why = []
    if op == "gcdExt" and size in SMALL:
        why.append("gcdext")
    elif op == "compare" and size in SMALL:
        why.append("call")
    elif op == "toBytes":
        why.append("image")
    elif op == "show":
        why.append("text")
    elif size in SMALL:
        why.append("alloc")
    elif gmp_slow:
        why.append("place")
    eng = div(row["engine_native"], row["engine_gmp"])
    if native_slow and (size not in SMALL or (eng or 0) > CLEAR or op in ("quotRem", "divMod_neg", "gcd", "gcdExt",
                                                                          "powMod", "toDouble")):
        why.append("engine")
    return "; ".join(REASONS[w] for w in dict.fromkeys(why))


def fastest(path):
    """The fastest repetition of each row: on a shared machine a neighbour's
    load only ever adds time, so the fastest is the figure it moves least.  A
    run saved with aggregates only gives its medians instead."""
    with open(path) as f:
        data = json.load(f)
    runs, medians = {}, {}
    for b in data["benchmarks"]:
        op, impl, size = b["run_name"].split("/")
        unit = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        t = b["real_time"] * unit
        key = (op, impl, size)
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "median":
                medians[key] = t
        else:
            runs[key] = min(t, runs.get(key, t))
    return {**medians, **runs}


def fmt(t):
    if t is None:
        return "-"
    if t >= 1e6:
        return "%.3g ms" % (t / 1e6)
    if t >= 1e3:
        return "%.3g us" % (t / 1e3)
    return "%.3g" % t


def div(a, b):
    return None if a is None or b is None else a / b


def r2(x):
    return "-" if x is None else "%.2f" % x


class Goal:
    def __init__(self, text):
        self.text, self.misses, self.checked = text, [], 0

    def check(self, what, value, limit, strict=False):
        if value is None:
            return
        self.checked += 1
        if value > limit or (strict and value >= limit):
            self.misses.append("%s %.2f" % (what, value))

    def line(self):
        if self.checked == 0:
            return "- %s: no rows measured." % self.text
        if not self.misses:
            return "- %s: met (%d rows)." % (self.text, self.checked)
        return "- %s: not met on %d of %d rows: %s." % (self.text, len(self.misses), self.checked,
                                                       ", ".join(self.misses))


def main():
    t = fastest(sys.argv[1])
    get = lambda op, impl, size: t.get((op, impl, size))
    print("| operation | size | Ardeck (gmp) | Ardeck (native) | mpz in place | mpz_class | cpp_int "
          "| engine gmp | engine native | Ardeck (gmp) / mpz in place | Ardeck (gmp) / mpz_class "
          "| Ardeck (native) / mpz in place | Ardeck (native) / cpp_int | note |")
    print("|" + "---|" * 14)
    for op in OPS:
        for size in SIZES:
            row = {c: get(op, c, size) for c in COLS}
            if all(v is None for v in row.values()):
                continue
            cells = [fmt(row[c]) for c in COLS]
            cells += [r2(div(row["ardeck_gmp"], row["mpz_inplace"])), r2(div(row["ardeck_gmp"], row["mpz_class"])),
                      r2(div(row["ardeck_native"], row["mpz_inplace"])), r2(div(row["ardeck_native"], row["cpp_int"])),
                      note(op, size, row)]
            print("| %s | %s | %s |" % (op, size, " | ".join(cells)))

    print()
    print("Growth of the engines alone (operands of n words; quotRem divides 2n words by n):")
    print()
    print("| operation | limbs | engine gmp | engine native | engine native / engine gmp |")
    print("|---|---|---|---|---|")
    for op in GROWTH_OPS:
        for size in GROWTH_SIZES:
            g, n = get(op + "_growth", "engine_gmp", size), get(op + "_growth", "engine_native", size)
            if g is None and n is None:
                continue
            print("| %s | %s | %s | %s | %s |" % (op, size, fmt(g), fmt(n), r2(div(n, g))))

    # The goals, checked on the rows above.
    small = Goal("2-16 limbs, every operation within 1.3x of mpz in place (GMP engine)")
    smallxx = Goal("2-16 limbs, every operation faster than mpz_class (GMP engine)")
    ovf = Goal("one word overflowing into two within 1.5x of mpz in place (GMP engine)")
    word = Goal("one word add and mul within 2x of int64_t with an overflow check (GMP engine)")
    cmp = Goal("compare within 1.1x of mpz_cmp at every size, both engines")
    dbl = Goal("toDouble within 1.1x of mpz_get_d (GMP engine)")
    bits = Goal("bit operations at 64 limbs and up within 1.2x of mpz (GMP engine)")
    large = Goal("64 limbs and up, every operation within 1.1x of mpz in place (GMP engine)")
    images = Goal("byte images at least as fast as mpz's word-size-8 export and import (GMP engine)")
    native = Goal("portable engine faster than cpp_int on every row up to 16 limbs")
    engine = Goal("portable engine at most 3x the GMP engine at 1024 limbs and 5x at 16384 (mul, quotRem, gcd, gcdExt)")
    for op in OPS:
        for size in SIZES:
            a, an = get(op, "ardeck_gmp", size), get(op, "ardeck_native", size)
            mpz, mpzxx, cpp = get(op, "mpz_inplace", size), get(op, "mpz_class", size), get(op, "cpp_int", size)
            what = "%s/%s" % (op, size)
            if size in ("2", "4", "16"):
                small.check(what, div(a, mpz), 1.3)
                smallxx.check(what, div(a, mpzxx), 1.0, strict=True)
            if size == "1w_ovf":
                ovf.check(what, div(a, mpz), 1.5)
            if size in ("64", "1024", "16384"):
                large.check(what, div(a, mpz), 1.1)
                if op in ("and_neg", "shiftL", "shiftR_neg"):
                    bits.check(what, div(a, mpz), 1.2)
            if op == "compare":
                cmp.check(what + " (gmp)", div(a, mpz), 1.1)
                cmp.check(what + " (native)", div(an, mpz), 1.1)
            if op == "toDouble":
                dbl.check(what, div(a, mpz), 1.1)
            if op in ("toBytes", "fromBytes"):
                images.check(what, div(a, mpz), 1.0)
            if size in ("1w", "1w_ovf", "big_small", "2", "4", "16"):
                native.check(what, div(an, cpp), 1.0, strict=True)
    for op in ("add", "mul"):
        word.check(op + "/1w", div(get(op, "ardeck_gmp", "1w"), get(op, "int64_checked", "1w")), 2.0)
    for op in GROWTH_OPS:
        for size, limit in (("1024", 3.0), ("16384", 5.0)):
            engine.check("%s/%s" % (op, size),
                         div(get(op + "_growth", "engine_native", size), get(op + "_growth", "engine_gmp", size)), limit)
    print()
    print("One word: add %s ns and mul %s ns, int64_t with an overflow check %s ns and %s ns, a two-word "
          "value with a destructor and no check %s ns and %s ns (%s)." % (
              fmt(get("add", "ardeck_gmp", "1w")), fmt(get("mul", "ardeck_gmp", "1w")),
              fmt(get("add", "int64_checked", "1w")), fmt(get("mul", "int64_checked", "1w")),
              fmt(get("add", "two_word_floor", "1w")), fmt(get("mul", "two_word_floor", "1w")), REASONS["int64"]))
    print()
    print("Against the goals (computed from the table above by ratios.py):")
    print()
    for g in (word, ovf, small, smallxx, cmp, dbl, bits, large, images, native, engine):
        print(g.line())


if __name__ == "__main__":
    main()
