#!/usr/bin/env python3
"""Turns the JSON runs of run.sh into the Markdown table of bench/README.md.

Usage: ratios.py GMP_BUILD.json NATIVE_BUILD.json
Each cell is the median time in nanoseconds; the ratio columns divide
Ardeck's time by a peer's (below 1 means Ardeck is faster).
"""
import json
import sys

OPS = ["add", "sub", "mul", "quotRem", "divMod_neg", "gcd", "gcdExt", "powMod", "shiftL", "shiftR_neg",
       "and_neg", "compare", "toDouble", "toBytes", "fromBytes", "show"]
SIZES = ["1w", "1w_ovf", "big_small", "2", "4", "16", "64", "1024", "16384"]


def medians(path, rename=None):
    with open(path) as f:
        data = json.load(f)
    times = {}
    for b in data["benchmarks"]:
        if b.get("aggregate_name") != "median":
            continue
        name = b["run_name"]
        op, impl, size = name.split("/")
        if rename:
            impl = rename.get(impl, impl)
        unit = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}[b["time_unit"]]
        times[(op, impl, size)] = b["real_time"] * unit
    return times


def fmt(t):
    if t is None:
        return "-"
    if t >= 1e6:
        return "%.3g ms" % (t / 1e6)
    if t >= 1e3:
        return "%.3g us" % (t / 1e3)
    return "%.3g" % t


def ratio(a, b):
    return "-" if a is None or b is None else "%.2f" % (a / b)


def main():
    t = medians(sys.argv[1])
    t.update(medians(sys.argv[2], {"ardeck": "ardeck_native"}))
    cols = ["ardeck", "ardeck_native", "mpz_inplace", "mpz_class", "cpp_int", "engine_gmp", "engine_native"]
    print("| operation | size | Ardeck (gmp) | Ardeck (native) | mpz in place | mpz_class | cpp_int "
          "| engine gmp | engine native | Ardeck / mpz in place | Ardeck / mpz_class "
          "| Ardeck (native) / cpp_int | engine native / engine gmp |")
    print("|" + "---|" * 13)
    for op in OPS:
        for size in SIZES:
            row = {c: t.get((op, c, size)) for c in cols}
            if all(v is None for v in row.values()):
                continue
            cells = [fmt(row[c]) for c in cols]
            cells += [ratio(row["ardeck"], row["mpz_inplace"]), ratio(row["ardeck"], row["mpz_class"]),
                      ratio(row["ardeck_native"], row["cpp_int"]),
                      ratio(row["engine_native"], row["engine_gmp"])]
            print("| %s | %s | %s |" % (op, size, " | ".join(cells)))
    base = t.get(("add", "int64_checked", "1w"))
    if base:
        print()
        print("One-word add with no overflow: Ardeck %s ns, int64_t with an overflow check %s ns (%.1fx)."
              % (fmt(t.get(("add", "ardeck", "1w"))), fmt(base), t.get(("add", "ardeck", "1w"), 0) / base))


if __name__ == "__main__":
    main()
