#pragma once
// Division of a few words, written out inline: for a few words the engine's
// general division spends more on its dispatch and its scratch than on the
// arithmetic.  Each quotient word is one three-by-two step with a precomputed
// reciprocal (two products and a few adds, no divide).  A two-word divisor is
// normalised in registers and the dividend shifted word by word as it is
// read, so it is read once; longer divisors take the schoolbook method.
// Every engine gives the same words, so the number types take this whichever
// engine they use.
#include <bit>
#include <cstddef>
#include <cstring>

#include "ardeck/primitives.hpp"
#include "backend/engine.hpp"
#include "small_limbs.hpp"

namespace ardeck::detail {

using DivU128 = unsigned __int128;

// A normalised two-word divisor (d1's top bit set) with its reciprocal
// floor((2^192 - 1) / (d1 2^64 + d0)) - 2^64, from the one-word reciprocal
// of d1 corrected for d0.
struct TwoWordDivisor {
  Word d1, d0, v;

  static TwoWordDivisor of(Word d1, Word d0) noexcept {
    Word v = kernel::Recip::of(d1).v;
    Word p = d1 * v + d0;
    if (p < d0) {  // the sum carried: v is too large by one or two
      --v;
      if (p >= d1) {
        --v;
        p -= d1;
      }
      p -= d1;
    }
    const DivU128 t = static_cast<DivU128>(v) * d0;
    const Word t1 = static_cast<Word>(t >> 64), t0 = static_cast<Word>(t);
    p += t1;
    if (p < t1) {  // carried again
      --v;
      if (p > d1 || (p == d1 && t0 >= d0)) --v;
    }
    return {d1, d0, v};
  }
};

// (r1 r0 u0) divided by d, where (r1 r0) < d: gives the quotient word and
// leaves the remainder in (r1 r0).  The estimate is one too large or exact
// but for a rare second correction; the first is taken without a branch, as
// it goes either way on ordinary operands.
[[gnu::always_inline]] inline Word divide3by2(Word& r1, Word& r0, Word u0, const TwoWordDivisor& d) noexcept {
  Word q;
#if defined(__x86_64__)
  // GCC keeps the 128-bit temporaries of the portable form in stack slots;
  // here every value stays in a register from step to step.
  Word q0;
  Word h = r0;
  asm("movq %[r1], %%rax\n\t"
      "mulq %[v]\n\t"
      "addq %[h], %%rax\n\t"
      "adcq %[r1], %%rdx\n\t"  // (q q0) = v r1 + (r1 r0)
      "movq %%rax, %[q0]\n\t"
      "movq %%rdx, %[q]\n\t"
      "imulq %[d1], %%rdx\n\t"
      "subq %%rdx, %[h]\n\t"  // h = r0 - q d1
      "movq %[q], %%rax\n\t"
      "mulq %[d0]\n\t"
      "subq %%rax, %[u0]\n\t"
      "sbbq %%rdx, %[h]\n\t"
      "subq %[d0], %[u0]\n\t"
      "sbbq %[d1], %[h]\n\t"  // (h u0) = (h u0) - q d0 - d
      "incq %[q]\n\t"
      "cmpq %[q0], %[h]\n\t"
      "sbbq %%rax, %%rax\n\t"
      "notq %%rax\n\t"  // all ones where h >= q0: q one too large
      "addq %%rax, %[q]\n\t"
      "movq %[d0], %%rdx\n\t"
      "andq %%rax, %%rdx\n\t"
      "andq %[d1], %%rax\n\t"
      "addq %%rdx, %[u0]\n\t"
      "adcq %%rax, %[h]"  // and d added back
      : [q] "=&r"(q), [q0] "=&r"(q0), [h] "+r"(h), [u0] "+r"(u0)
      : [r1] "r"(r1), [v] "rm"(d.v), [d1] "rm"(d.d1), [d0] "rm"(d.d0)
      : "rax", "rdx", "cc");
  // Compared word by word: a 128-bit value here goes through a stack slot.
  if (h > d.d1 || (h == d.d1 && u0 >= d.d0)) [[unlikely]] {
    ++q;
    const Word borrow = u0 < d.d0;
    u0 -= d.d0;
    h -= d.d1 + borrow;
  }
  r1 = h;
  r0 = u0;
#else
  const DivU128 e = static_cast<DivU128>(d.v) * r1 + ((static_cast<DivU128>(r1) << 64) | r0);
  q = static_cast<Word>(e >> 64);
  const Word q0 = static_cast<Word>(e);
  const Word h = r0 - q * d.d1;
  DivU128 r = ((static_cast<DivU128>(h) << 64) | u0) - static_cast<DivU128>(q) * d.d0 -
              ((static_cast<DivU128>(d.d1) << 64) | d.d0);
  ++q;
  const Word mask = Word{0} - static_cast<Word>(static_cast<Word>(r >> 64) >= q0);
  q += mask;
  r += (static_cast<DivU128>(d.d1 & mask) << 64) | (d.d0 & mask);
  const DivU128 dd = (static_cast<DivU128>(d.d1) << 64) | d.d0;
  if (r >= dd) [[unlikely]] {
    ++q;
    r -= dd;
  }
  r1 = static_cast<Word>(r >> 64);
  r0 = static_cast<Word>(r);
#endif
  return q;
}

// a (na >= 2 words) shifted left by s (s = 0 when !Shifted), divided by d:
// the na - 1 quotient words to q; gives the shifted remainder's top word and
// leaves its low word in r0.  The top two words of the shifted dividend are
// below d, as the top one is below 2^s <= d1.
template <bool Shifted>
[[gnu::always_inline]] inline Word divideShifted(Word* q, Word& r0, const Word* a, std::size_t na, unsigned s,
                                                 const TwoWordDivisor& d) noexcept {
  const auto word = [&](std::size_t j) { return Shifted ? (a[j] << s) | (a[j - 1] >> (64 - s)) : a[j]; };
  Word r1 = Shifted ? a[na - 1] >> (64 - s) : 0;
  r0 = word(na - 1);
  for (std::size_t j = na - 2; j > 0; --j) q[j] = divide3by2(r1, r0, word(j), d);
  q[0] = divide3by2(r1, r0, a[0] << s, d);
  return r1;
}

// a (na >= 2 words) divided by b (two words, b[1] != 0): the na - 1 quotient
// words to q, the two remainder words to r (either may have zero top words).
inline void divideByTwoWords(Word* q, Word* r, const Word* a, std::size_t na, const Word* b) noexcept {
  const unsigned s = static_cast<unsigned>(std::countl_zero(b[1]));
  Word r0;
  if (s == 0) {
    r[1] = divideShifted<false>(q, r0, a, na, 0, TwoWordDivisor::of(b[1], b[0]));
    r[0] = r0;
    return;
  }
  const Word r1 = divideShifted<true>(q, r0, a, na, s, TwoWordDivisor::of((b[1] << s) | (b[0] >> (64 - s)), b[0] << s));
  r[0] = (r0 >> s) | (r1 << (64 - s));
  r[1] = r1 >> s;
}

// The largest operands of divideSchoolbook, whose shifted copies it keeps on
// the stack.  Past four divisor words GMP's division, whose multiply-and-
// subtract loop is faster per word, overtakes it; the portable engine's
// division runs the same steps as this one, behind a call and its scratch.
#if ARDECK_ENGINE_NATIVE
inline constexpr std::size_t kSchoolbookDivisorLimbs = kInlineLimbs;
#else
inline constexpr std::size_t kSchoolbookDivisorLimbs = 4;
#endif
inline constexpr std::size_t kSchoolbookDividendLimbs = 2 * kSchoolbookDivisorLimbs;

// r = x << s over n words (0 < s < 64); gives the bits shifted out.  On
// x86-64 each word is one double shift with the count kept in cl, where the
// portable pair of shifts reloads cl for every word; the kernel's shifts,
// two words a step, set up more than these few words repay.
[[gnu::always_inline]] inline Word shiftLeftForDivision(Word* r, const Word* x, std::size_t n, unsigned s) noexcept {
  const Word out = x[n - 1] >> (64 - s);
  for (std::size_t i = n - 1; i > 0; --i) {
#if defined(__x86_64__)
    Word hi = x[i];
    asm("shldq %%cl, %[lo], %[hi]" : [hi] "+r"(hi) : [lo] "r"(x[i - 1]), "c"(s) : "cc");
    r[i] = hi;
#else
    r[i] = (x[i] << s) | (x[i - 1] >> (64 - s));
#endif
  }
  r[0] = x[0] << s;
  return out;
}

// r = x >> s over n words (0 < s < 64).
[[gnu::always_inline]] inline void shiftRightForDivision(Word* r, const Word* x, std::size_t n, unsigned s) noexcept {
  for (std::size_t i = 0; i + 1 < n; ++i) {
#if defined(__x86_64__)
    Word lo = x[i];
    asm("shrdq %%cl, %[hi], %[lo]" : [lo] "+r"(lo) : [hi] "r"(x[i + 1]), "c"(s) : "cc");
    r[i] = lo;
#else
    r[i] = (x[i] >> s) | (x[i + 1] << (64 - s));
#endif
  }
  r[n - 1] = x[n - 1] >> s;
}

// r -= x w over n words; gives the word borrowed beyond r's top.  A plain
// loop: the kernel's submul_1, unrolled for long operands, takes a sixth
// more instructions over the few words of a schoolbook step.
[[gnu::always_inline]] inline Word subtractProduct(Word* r, const Word* x, std::size_t n, Word w) noexcept {
  Word c = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const DivU128 p = static_cast<DivU128>(x[i]) * w + c;
    const Word lo = static_cast<Word>(p), t = r[i];
    c = static_cast<Word>(p >> 64) + (t < lo);
    r[i] = t - lo;
  }
  return c;
}

// a (na words) divided by b (nb words, b[nb - 1] != 0), for
// 3 <= nb < na <= kSchoolbookDividendLimbs and nb <= kSchoolbookDivisorLimbs:
// the na - nb + 1 quotient words to q, the nb remainder words to r (either
// may have zero top words).
inline void divideSchoolbook(Word* q, Word* r, const Word* a, std::size_t na, const Word* b, std::size_t nb) noexcept {
  Word u[kSchoolbookDividendLimbs + 1];
  Word shifted[kSchoolbookDivisorLimbs];
  const unsigned s = static_cast<unsigned>(std::countl_zero(b[nb - 1]));
  const Word* d = b;
  if (s == 0) {
    std::memcpy(u, a, na * 8);
    u[na] = 0;
  } else {
    u[na] = shiftLeftForDivision(u, a, na, s);
    (void)shiftLeftForDivision(shifted, b, nb, s);
    d = shifted;
  }
  const TwoWordDivisor top = TwoWordDivisor::of(d[nb - 1], d[nb - 2]);
  // Each step divides the nb + 1 words w[0 .. nb] by d, w[1 .. nb] being
  // below d (at first u[na] < 2^s <= d's top word), and leaves the remainder
  // in w[0 .. nb - 1].
  for (std::size_t j = na - nb + 1; j-- > 0;) {
    Word* const w = u + j;
    Word n2 = w[nb], n1 = w[nb - 1];
    Word qj;
    if (n2 == top.d1 && n1 == top.d0) [[unlikely]] {
      // The three-by-two step needs (n2 n1) below d's top words; here the
      // quotient word is all ones, and exact.
      qj = ~Word{0};
      (void)subtractProduct(w, d, nb, qj);
    } else {
      // (n2 n1) is left the remainder of the top three words by d's top two,
      // and qj is exact or one too large: the rest of d is taken off below.
      qj = divide3by2(n2, n1, w[nb - 2], top);
      const Word cy = subtractProduct(w, d, nb - 2, qj);
      const Word borrow = n1 < cy;
      n1 -= cy;
      if (n2 < borrow) [[unlikely]] {
        --qj;
        const Word c = kernel::add_n(w, w, d, nb - 2);
        const DivU128 t = ((static_cast<DivU128>(n2 - borrow) << 64) | n1) +
                          ((static_cast<DivU128>(top.d1) << 64) | top.d0) + c;
        n2 = static_cast<Word>(t >> 64);
        n1 = static_cast<Word>(t);
      } else {
        n2 -= borrow;
      }
      w[nb - 1] = n2;
      w[nb - 2] = n1;
    }
    q[j] = qj;
  }
  if (s == 0) std::memcpy(r, u, nb * 8);
  else shiftRightForDivision(r, u, nb, s);
}

}  // namespace ardeck::detail
