#pragma once
// The word loops of the portable engine: carries through whole runs of
// words, products by one word added into or taken out of a run, shifts, and
// division by one word through a precomputed reciprocal.  Plain C++ with
// 128-bit products; on x86-64 the carry chains use the carry flag directly.
//
//   Word r[2];
//   Word c = add_n(r, a, b, 2);           // r = a + b mod 2^128, c the carry out
//   Recip d = Recip::of(w << clz(w));      // the divisor with its top bit set
//   udivrem(q, rem, hi, lo, d);            // (hi:lo) / d with hi < d
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#include "ardeck/primitives.hpp"

namespace ardeck::backend::native::kernel {

using u128 = unsigned __int128;

// a + b + c (c is 0 or 1); the carry out replaces c.
inline Word addc(Word a, Word b, unsigned char& c) noexcept {
#if defined(__x86_64__)
  unsigned long long r;
  c = _addcarry_u64(c, a, b, &r);
  return r;
#else
  Word s = a + b;
  Word c1 = s < a;
  Word t = s + c;
  c = static_cast<unsigned char>(c1 | (t < s));
  return t;
#endif
}

// a - b - c (c is 0 or 1); the borrow out replaces c.
inline Word subb(Word a, Word b, unsigned char& c) noexcept {
#if defined(__x86_64__)
  unsigned long long r;
  c = _subborrow_u64(c, a, b, &r);
  return r;
#else
  Word d = a - b;
  Word b1 = a < b;
  Word t = d - c;
  c = static_cast<unsigned char>(b1 | (d < c));
  return t;
#endif
}

// r = step(a, b) word by word over n words, the carry or borrow threaded
// through; gives the last one out.  r may be a or b.  Unrolled by four: the
// flag stays in the carry register across the group.
template <Word (*Step)(Word, Word, unsigned char&) noexcept>
inline Word carry_chain_n(Word* r, const Word* a, const Word* b, std::size_t n) noexcept {
  unsigned char c = 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    r[i] = Step(a[i], b[i], c);
    r[i + 1] = Step(a[i + 1], b[i + 1], c);
    r[i + 2] = Step(a[i + 2], b[i + 2], c);
    r[i + 3] = Step(a[i + 3], b[i + 3], c);
  }
  for (; i < n; ++i) r[i] = Step(a[i], b[i], c);
  return c;
}

// r = a + b over n words; gives the carry out.  r may be a or b.
inline Word add_n(Word* r, const Word* a, const Word* b, std::size_t n) noexcept {
  return carry_chain_n<addc>(r, a, b, n);
}

// r = a - b over n words; gives the borrow out.  r may be a or b.
inline Word sub_n(Word* r, const Word* a, const Word* b, std::size_t n) noexcept {
  return carry_chain_n<subb>(r, a, b, n);
}

// r = a + c over n words, the untouched tail copied in one block as soon as
// the carry is spent (no copy when r is a); gives the carry out.
inline Word add_1(Word* r, const Word* a, std::size_t n, Word c) noexcept {
  std::size_t i = 0;
  for (; i < n && c != 0; ++i) {
    Word s = a[i] + c;
    c = s < c;
    r[i] = s;
  }
  if (r != a && i < n) std::memcpy(r + i, a + i, (n - i) * 8);
  return c;
}

// r = a - c over n words, the tail copied as in add_1; gives the borrow out.
inline Word sub_1(Word* r, const Word* a, std::size_t n, Word c) noexcept {
  std::size_t i = 0;
  for (; i < n && c != 0; ++i) {
    Word x = a[i];
    r[i] = x - c;
    c = x < c;
  }
  if (r != a && i < n) std::memcpy(r + i, a + i, (n - i) * 8);
  return c;
}

// a * w + x + y as a low word, the high word into hi; never overflows.  The
// additions are done on the 64-bit halves with their carries: written as
// 128-bit sums, the unrolled loops below had their sums spilled to the stack
// and ran about a third slower.
inline Word mulAdd2(Word a, Word w, Word x, Word y, Word& hi) noexcept {
  u128 p = static_cast<u128>(a) * w;
  Word lo = static_cast<Word>(p);
  Word h = static_cast<Word>(p >> 64);
  lo += x;
  h += lo < x;
  lo += y;
  h += lo < y;
  hi = h;
  return lo;
}

// r = a * w over n words; gives the high word.
inline Word mul_1(Word* r, const Word* a, std::size_t n, Word w) noexcept {
  Word c = 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    r[i] = mulAdd2(a[i], w, c, 0, c);
    r[i + 1] = mulAdd2(a[i + 1], w, c, 0, c);
    r[i + 2] = mulAdd2(a[i + 2], w, c, 0, c);
    r[i + 3] = mulAdd2(a[i + 3], w, c, 0, c);
  }
  for (; i < n; ++i) r[i] = mulAdd2(a[i], w, c, 0, c);
  return c;
}

// r += a * w over n words; gives the word carried out of r's top.  Unrolled
// by four, which keeps the carry in a register across the group.
inline Word addmul_1(Word* r, const Word* a, std::size_t n, Word w) noexcept {
  Word c = 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    r[i] = mulAdd2(a[i], w, r[i], c, c);
    r[i + 1] = mulAdd2(a[i + 1], w, r[i + 1], c, c);
    r[i + 2] = mulAdd2(a[i + 2], w, r[i + 2], c, c);
    r[i + 3] = mulAdd2(a[i + 3], w, r[i + 3], c, c);
  }
  for (; i < n; ++i) r[i] = mulAdd2(a[i], w, r[i], c, c);
  return c;
}

// One word of r -= a * w: the product plus the carry in, its low word taken
// from x; gives the carry out.
inline Word submulStep(Word& x, Word a, Word w, Word c) noexcept {
  Word hi;
  Word low = mulAdd2(a, w, c, 0, hi);
  Word borrow = x < low;
  x -= low;
  return hi + borrow;
}

// r -= a * w over n words; gives the word borrowed beyond r's top.
// Unrolled by four as addmul_1.
inline Word submul_1(Word* r, const Word* a, std::size_t n, Word w) noexcept {
  Word c = 0;
  std::size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    c = submulStep(r[i], a[i], w, c);
    c = submulStep(r[i + 1], a[i + 1], w, c);
    c = submulStep(r[i + 2], a[i + 2], w, c);
    c = submulStep(r[i + 3], a[i + 3], w, c);
  }
  for (; i < n; ++i) c = submulStep(r[i], a[i], w, c);
  return c;
}

// r[0, n) = 0: a few words as stores, where a call to memset costs more than
// they do (the index hidden from the optimiser, which would make the loop
// that call); many as one call.
inline void zeroWords(Word* r, std::size_t n) noexcept {
  if (n > 8) {
    std::memset(r, 0, n * 8);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    asm("" : "+r"(i));
    r[i] = 0;
  }
}

#if defined(__x86_64__)
// The shifts' bulk two words a step in an SSE2 register (baseline on x86-64),
// each pair shifted one way, the pair one word further down (or up) the
// other way, the two or'ed: where a word loop does two shifts, a move of the
// count and an or per word.  The loops are 30 to 34 bytes (with the padding
// that keeps their branch off a 32-byte boundary), aligned to a 64-byte line
// of their own wherever they are inlined: a loop across two lines runs at
// half speed.
//
// r[j, j + 2) = (a[j, j + 2) << s) | (a[j - 1, j + 1) >> (64 - s)) for
// j = j0, j0 - 2, ... down to 1 or 2 (j0 >= 1); gives the j below the last
// pair (0 or -1).  Each pair is read before it is written: r may be a.
inline std::ptrdiff_t lshiftPairs(Word* r, const Word* a, std::ptrdiff_t j, unsigned s) noexcept {
  const __m128i left = _mm_cvtsi32_si128(static_cast<int>(s)), right = _mm_cvtsi32_si128(static_cast<int>(64 - s));
  __m128i x, y;
  asm volatile(".p2align 6\n\t"
               "1:\n\t"
               "movups (%[a],%[j],8), %[x]\n\t"
               "movups -8(%[a],%[j],8), %[y]\n\t"
               "psllq %[left], %[x]\n\t"
               "psrlq %[right], %[y]\n\t"
               "orps %[y], %[x]\n\t"
               "movups %[x], (%[r],%[j],8)\n\t"
               "sub $2, %[j]\n\t"
               "jg 1b\n\t"
               : [j] "+r"(j), [x] "=&x"(x), [y] "=&x"(y)
               : [a] "r"(a), [r] "r"(r), [left] "x"(left), [right] "x"(right)
               : "cc", "memory");
  return j;
}
// r[i, i + 2) = (a[i, i + 2) >> s) | (a[i + 1, i + 3) << (64 - s)) for
// i = 0, 2, ... while i + 3 <= n (n >= 3); gives the i past the last pair
// (n - 2 or n - 1).  r may be a.
inline std::size_t rshiftPairs(Word* r, const Word* a, std::size_t n, unsigned s) noexcept {
  const __m128i right = _mm_cvtsi32_si128(static_cast<int>(s)), left = _mm_cvtsi32_si128(static_cast<int>(64 - s));
  __m128i x, y;
  // The index runs from 2 - n up past 0, the pointers set n - 2 words in.
  std::ptrdiff_t j = 2 - static_cast<std::ptrdiff_t>(n);
  asm volatile(".p2align 6\n\t"
               "1:\n\t"
               "movups (%[a],%[j],8), %[x]\n\t"
               "movups 8(%[a],%[j],8), %[y]\n\t"
               "psrlq %[right], %[x]\n\t"
               "psllq %[left], %[y]\n\t"
               "orps %[y], %[x]\n\t"
               "movups %[x], (%[r],%[j],8)\n\t"
               "add $2, %[j]\n\t"
               "js 1b\n\t"
               : [j] "+r"(j), [x] "=&x"(x), [y] "=&x"(y)
               : [a] "r"(a + n - 2), [r] "r"(r + n - 2), [left] "x"(left), [right] "x"(right)
               : "cc", "memory");
  return static_cast<std::size_t>(j) + n - 2;
}
#endif

// r = a << s over n words (0 < s < 64), from the top down so that r may
// overlap a at a higher address; gives the bits shifted out.
inline Word lshift(Word* r, const Word* a, std::size_t n, unsigned s) noexcept {
  Word out = a[n - 1] >> (64 - s);
  std::size_t i = n - 1;
#if defined(__x86_64__)
  if (n >= 3) i = static_cast<std::size_t>(lshiftPairs(r, a, static_cast<std::ptrdiff_t>(n - 2), s) + 1);
#endif
  for (; i > 0; --i) r[i] = (a[i] << s) | (a[i - 1] >> (64 - s));
  r[0] = a[0] << s;
  return out;
}

// r = a >> s over n words (0 < s < 64), from the bottom up so that r may
// overlap a at a lower address; gives the bits shifted out, at the top of a word.
inline Word rshift(Word* r, const Word* a, std::size_t n, unsigned s) noexcept {
  Word out = a[0] << (64 - s);
  std::size_t i = 0;
#if defined(__x86_64__)
  if (n >= 3) i = rshiftPairs(r, a, n, s);
#endif
  for (; i + 1 < n; ++i) r[i] = (a[i] >> s) | (a[i + 1] << (64 - s));
  r[n - 1] = a[n - 1] >> s;
  return out;
}

// Sign of a - b over n words, from the top down.  From eight words on, four
// words a step with one test of their differences together: long equal runs
// (the equal high parts of close numbers) cost one branch per step, not one
// per word.  The word loop then finds the differing word among the four just
// read (still in the cache), and alone handles the last words and short
// operands, where a step's set-up costs more than it saves.
inline int cmp_n(const Word* a, const Word* b, std::size_t n) noexcept {
  std::size_t i = n;
  while (i >= 8) {
    Word d = (a[i - 1] ^ b[i - 1]) | (a[i - 2] ^ b[i - 2]) | (a[i - 3] ^ b[i - 3]) | (a[i - 4] ^ b[i - 4]);
    if (d != 0) break;
    i -= 4;
  }
  while (i-- > 0) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

inline std::size_t normSize(const Word* a, std::size_t n) noexcept {
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}

// A divisor with its top bit set and its reciprocal floor((2^128 - 1) / d) -
// 2^64: one hardware divide on x86-64 (~d < d, so the quotient fits a word),
// where the portable 128-bit division is a call into the compiler's runtime.
struct Recip {
  Word d;
  Word v;
  static Recip of(Word d) noexcept {
#if defined(__x86_64__)
    Word q, r;
    asm("divq %4" : "=a"(q), "=d"(r) : "a"(~Word{0}), "d"(~d), "rm"(d) : "cc");
    return {d, q};
#else
    return {d, static_cast<Word>(((static_cast<u128>(~d) << 64) | ~Word{0}) / d)};
#endif
  }
};

// (hi:lo) divided by r.d, hi < r.d: quotient into q, remainder into rem.
inline void udivrem(Word& q, Word& rem, Word hi, Word lo, const Recip& r) noexcept {
  u128 p = static_cast<u128>(hi) * r.v + ((static_cast<u128>(hi + 1) << 64) | lo);
  Word q1 = static_cast<Word>(p >> 64);
  Word q0 = static_cast<Word>(p);
  Word rr = lo - q1 * r.d;
  if (rr > q0) {
    --q1;
    rr += r.d;
  }
  if (rr >= r.d) {
    ++q1;
    rr -= r.d;
  }
  q = q1;
  rem = rr;
}

// q = a / w over n words (q may be null); gives a mod w.  w != 0.
inline Word divrem_1(Word* q, const Word* a, std::size_t n, Word w) noexcept {
  if (n == 0) return 0;
  unsigned s = static_cast<unsigned>(std::countl_zero(w));
  Recip d = Recip::of(w << s);
  Word r = 0;
  Word qi;
  if (s == 0) {
    for (std::size_t i = n; i-- > 0;) {
      udivrem(qi, r, r, a[i], d);
      if (q) q[i] = qi;
    }
    return r;
  }
  r = a[n - 1] >> (64 - s);
  for (std::size_t i = n; i-- > 0;) {
    Word lo = (a[i] << s) | (i > 0 ? a[i - 1] >> (64 - s) : 0);
    udivrem(qi, r, r, lo, d);
    if (q) q[i] = qi;
  }
  return r >> s;
}

// Binary gcd of two words; gcd(x, 0) = x.  Each step makes the smaller value
// and the difference's magnitude side by side and picks them by the borrow:
// a branch on which is larger goes either way at random, and on operands
// that vary its misses doubled the time.  The shift is counted on y - x
// before the pick (a difference and its negation end in the same zeros), so
// the count runs beside the pick rather than after it.
inline Word gcd_11(Word x, Word y) noexcept {
  if (x == 0) return y;
  if (y == 0) return x;
  const int shift = std::countr_zero(x | y);
  x >>= std::countr_zero(x);
  y >>= std::countr_zero(y);
  for (Word d = y - x; d != 0; d = y - x) {
    const int z = std::countr_zero(d);
    const bool borrow = y < x;
    const Word magnitude = borrow ? Word{0} - d : d;  // even, not zero
    x = borrow ? y : x;
    y = magnitude >> z;
  }
  return x << shift;
}

inline int ctz128(u128 x) noexcept {
  Word lo = static_cast<Word>(x);
  return lo != 0 ? std::countr_zero(lo) : 64 + std::countr_zero(static_cast<Word>(x >> 64));
}

// The steps of gcd_22 on odd x and y while either has a high word, in
// words, for any target: each step leaves the smaller value in x and the
// difference's odd part in y.  Stops early, with x and y as they are, when
// their low words are equal (a difference that is a whole high word).
inline void gcdSteps22Words(Word& x0, Word& x1, Word& y0, Word& y1) noexcept {
  while ((x1 | y1) != 0 && x0 != y0) {
    unsigned char b = 0;
    const Word d0 = subb(y0, x0, b), d1 = subb(y1, x1, b);  // b: y < x
    const int z = std::countr_zero(d0);
    const Word m = Word{0} - b;
    // |y - x|: with d0 not zero, the negation's borrow reaches no high word.
    const Word a0 = (d0 ^ m) - m, a1 = d1 ^ m;
    x0 = (y0 & m) | (x0 & ~m);
    x1 = (y1 & m) | (x1 & ~m);
    y0 = (a0 >> z) | (a1 << (63 - z) << 1);
    y1 = a1 >> z;
  }
}

// gcdSteps22Words in registers on x86-64: both differences side by side, the
// pick by conditional moves on the borrow, the shift counted on x - y as it
// is made.  The compiler's version of the steps took nearly twice as long.
inline void gcdSteps22(Word& x0, Word& x1, Word& y0, Word& y1) noexcept {
#if defined(__x86_64__)
  if ((x1 | y1) == 0) return;
  Word t0, t1, u0, u1, c;
  asm("1:\n\t"
      "mov %[x0], %[u0]\n\t"
      "mov %[x1], %[u1]\n\t"
      "sub %[y0], %[u0]\n\t"
      "jz 2f\n\t"  // equal low words: the caller takes over
      "sbb %[y1], %[u1]\n\t"  // u = x - y
      "tzcnt %[u0], %[c]\n\t"  // u0 is not zero: tzcnt and bsf agree
      "mov %[y0], %[t0]\n\t"
      "sub %[x0], %[t0]\n\t"
      "mov %[y1], %[t1]\n\t"
      "sbb %[x1], %[t1]\n\t"  // t = y - x; the carry: y < x
      "cmovc %[y0], %[x0]\n\t"
      "cmovc %[y1], %[x1]\n\t"
      "cmovc %[u0], %[t0]\n\t"
      "cmovc %[u1], %[t1]\n\t"
      "shrd %%cl, %[t1], %[t0]\n\t"
      "shr %%cl, %[t1]\n\t"
      "mov %[t0], %[y0]\n\t"
      "mov %[t1], %[y1]\n\t"
      "or %[x1], %[t1]\n\t"
      "jnz 1b\n"
      "2:"
      : [x0] "+r"(x0), [x1] "+r"(x1), [y0] "+r"(y0), [y1] "+r"(y1), [t0] "=&r"(t0), [t1] "=&r"(t1), [u0] "=&r"(u0),
        [u1] "=&r"(u1), [c] "=&c"(c)
      :
      : "cc");
#else
  gcdSteps22Words(x0, x1, y0, y1);
#endif
}

// Binary gcd of two two-word numbers, both non-zero; the word gcd takes over
// once both fit in one word.
inline u128 gcd_22(u128 x, u128 y) noexcept {
  const int shift = ctz128(x | y);
  x >>= ctz128(x);
  y >>= ctz128(y);
  Word x0 = static_cast<Word>(x), x1 = static_cast<Word>(x >> 64);
  Word y0 = static_cast<Word>(y), y1 = static_cast<Word>(y >> 64);
  for (;;) {
    gcdSteps22(x0, x1, y0, y1);
    if ((x1 | y1) == 0) break;
    // Equal low words: the difference is its high word's multiple of 2^64,
    // and the smaller value differs from the larger in its high word alone.
    if (x1 == y1) return ((static_cast<u128>(x1) << 64) | x0) << shift;
    const Word dh = y1 < x1 ? x1 - y1 : y1 - x1;
    x1 = y1 < x1 ? y1 : x1;
    y0 = dh >> std::countr_zero(dh);
    y1 = 0;
  }
  return static_cast<u128>(gcd_11(x0, y0)) << shift;
}

// One binary step on odd x and y of four words, x != y: x becomes the smaller
// of the two and d the magnitude of their difference (even, not zero).  The
// difference y - x is taken once; its borrow picks the smaller value and
// negates the difference (xor with the borrow's mask, then the mask taken
// off), so that no branch depends on which is larger.
inline void gcdStep4Words(Word (&x)[4], const Word (&y)[4], Word (&d)[4]) noexcept {
  unsigned char borrow = 0;
  for (int i = 0; i < 4; ++i) d[i] = subb(y[i], x[i], borrow);
  const Word m = Word{0} - borrow;
  unsigned char c = 0;
  for (int i = 0; i < 4; ++i) {
    x[i] = (y[i] & m) | (x[i] & ~m);
    d[i] = subb(d[i] ^ m, m, c);
  }
}

// a >> s over four words (s < 256).
inline void shiftRight4(Word (&a)[4], unsigned s) noexcept {
  const unsigned w = s / 64, b = s % 64;
  for (unsigned i = 0; i < 4; ++i) {
    const Word lo = i + w < 4 ? a[i + w] : 0, hi = i + w + 1 < 4 ? a[i + w + 1] : 0;
    a[i] = static_cast<Word>(((static_cast<u128>(hi) << 64) | lo) >> b);
  }
}

// The steps of gcd_44 on odd x and y while either has a word above the
// second, in words, for any target: each step leaves the smaller value in x
// and the difference's odd part in y.  Stops early, with x and y as they are,
// when their low words are equal (a difference that ends in a whole zero
// word).
inline void gcdSteps44Words(Word (&x)[4], Word (&y)[4]) noexcept {
  while ((x[2] | x[3] | y[2] | y[3]) != 0 && x[0] != y[0]) {
    Word d[4];
    gcdStep4Words(x, y, d);
    const unsigned b = static_cast<unsigned>(std::countr_zero(d[0]));
    for (int i = 0; i < 3; ++i) y[i] = static_cast<Word>(((static_cast<u128>(d[i + 1]) << 64) | d[i]) >> b);
    y[3] = d[3] >> b;
  }
}

// gcdSteps44Words in registers on x86-64, the whole loop in one block: the
// compiler kept the step's words in memory and branched on the borrow.  The
// borrow picks the smaller value by conditional moves and negates the
// difference; with its low word not zero, the negation's carry stops there.
inline void gcdSteps44(Word (&x)[4], Word (&y)[4]) noexcept {
#if defined(__x86_64__)
  if ((x[2] | x[3] | y[2] | y[3]) == 0) return;
  Word d0, d1, d2, d3, c;
  asm("1:\n\t"
      "mov %[y0], %[d0]\n\t"
      "sub %[x0], %[d0]\n\t"
      "jz 2f\n\t"  // equal low words: the caller takes over
      "mov %[y1], %[d1]\n\t"
      "sbb %[x1], %[d1]\n\t"
      "mov %[y2], %[d2]\n\t"
      "sbb %[x2], %[d2]\n\t"
      "mov %[y3], %[d3]\n\t"
      "sbb %[x3], %[d3]\n\t"
      "sbb %%rcx, %%rcx\n\t"  // all ones where y < x; the carry flag stays
      "cmovc %[y0], %[x0]\n\t"
      "cmovc %[y1], %[x1]\n\t"
      "cmovc %[y2], %[x2]\n\t"
      "cmovc %[y3], %[x3]\n\t"
      "xor %%rcx, %[d0]\n\t"
      "xor %%rcx, %[d1]\n\t"
      "xor %%rcx, %[d2]\n\t"
      "xor %%rcx, %[d3]\n\t"
      "sub %%rcx, %[d0]\n\t"
      "tzcnt %[d0], %%rcx\n\t"  // d0 is not zero: tzcnt and bsf agree
      "shrd %%cl, %[d1], %[d0]\n\t"
      "shrd %%cl, %[d2], %[d1]\n\t"
      "shrd %%cl, %[d3], %[d2]\n\t"
      "shr %%cl, %[d3]\n\t"
      "mov %[d0], %[y0]\n\t"
      "mov %[d1], %[y1]\n\t"
      "mov %[d2], %[y2]\n\t"
      "mov %[d3], %[y3]\n\t"
      "or %[d2], %[d3]\n\t"
      "or %[x2], %[d3]\n\t"
      "or %[x3], %[d3]\n\t"
      "jnz 1b\n"
      "2:"
      : [x0] "+r"(x[0]), [x1] "+r"(x[1]), [x2] "+r"(x[2]), [x3] "+r"(x[3]), [y0] "+r"(y[0]), [y1] "+r"(y[1]),
        [y2] "+r"(y[2]), [y3] "+r"(y[3]), [d0] "=&r"(d0), [d1] "=&r"(d1), [d2] "=&r"(d2), [d3] "=&r"(d3),
        [c] "=&c"(c)
      :
      : "cc");
#else
  gcdSteps44Words(x, y);
#endif
}

// Binary gcd of two numbers of up to four words (x[k] = 0 above their
// sizes), both not zero, into g; the pair gcd takes over once both fit in two
// words.  Up to four words these steps outran GMP's mpn_gcd, whose steps on
// the top words branch on every quotient.
inline void gcd_44(Word (&g)[4], const Word (&x0)[4], const Word (&y0)[4]) noexcept {
  auto ctz4 = [](const Word (&a)[4]) {
    unsigned i = 0;
    while (a[i] == 0) ++i;
    return 64 * i + static_cast<unsigned>(std::countr_zero(a[i]));
  };
  Word x[4] = {x0[0], x0[1], x0[2], x0[3]}, y[4] = {y0[0], y0[1], y0[2], y0[3]};
  const unsigned zx = ctz4(x), zy = ctz4(y), shift = zx < zy ? zx : zy;
  shiftRight4(x, zx);
  shiftRight4(y, zy);
  for (;;) {
    gcdSteps44(x, y);
    if ((x[2] | x[3] | y[2] | y[3]) == 0) {
      const u128 r = gcd_22((static_cast<u128>(x[1]) << 64) | x[0], (static_cast<u128>(y[1]) << 64) | y[0]);
      g[0] = static_cast<Word>(r);
      g[1] = static_cast<Word>(r >> 64);
      g[2] = g[3] = 0;
      break;
    }
    // Equal low words: the difference ends in a whole zero word, or is zero.
    Word d[4];
    gcdStep4Words(x, y, d);
    if ((d[1] | d[2] | d[3]) == 0) {  // x = y: the odd gcd
      for (int i = 0; i < 4; ++i) g[i] = x[i];
      break;
    }
    shiftRight4(d, ctz4(d));
    for (int i = 0; i < 4; ++i) y[i] = d[i];
  }
  // The gcd times 2^shift divides both, so it fits in their four words.
  const int w = static_cast<int>(shift / 64);
  const unsigned b = shift % 64;
  for (int i = 3; i >= 0; --i) {
    const Word lo = i >= w ? g[i - w] : 0, below = i - 1 >= w ? g[i - 1 - w] : 0;
    g[i] = b == 0 ? lo : (lo << b) | (below >> (64 - b));
  }
}

}  // namespace ardeck::backend::native::kernel
