#pragma once
// The extended gcd of two magnitudes of up to four words, by Lehmer's method.
//
// Euclid's steps on the top 64 bits of both values find many quotients in
// registers, and one pass of products then applies them to the values and to
// both cofactors.  A step is taken only while its quotient is sure to be the
// full values' own (the test is at euclidSteps), so the sequence of
// remainders is exactly Euclid's.  Its last cofactors are the least there
// are: |s| <= b / 2g and |t| <= a / 2g, the bound met only where b = 2g, with
// s = 1.  Those are GMP's cofactors, so both engines give GMP's triple.
//
// Consecutive cofactors of Euclid's sequence have opposite signs, so only
// their magnitudes are kept (each new one is a sum of products of the last
// two), with one sign for the whole sequence.
//
// Where no step can be taken (a quotient of more than about 32 bits, or top
// words too close to tell), one step of the full division is taken instead.
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#include "ardeck/bignat.hpp"
#include "ardeck/primitives.hpp"
#include "small_limbs.hpp"

namespace ardeck::detail {

// Past four words the passes of products, 30 bits of progress each against
// about 60 for GMP's steps on two-word tops, lose the lead: with both
// cofactors kept, 0.9x GMP's time at eight words and 1.1x at sixteen.
inline constexpr std::size_t kLehmerWords = 4;
// A value or a cofactor's magnitude (below 2^256).
using LehmerValue = std::array<Word, kLehmerWords>;

// Rows k and k + 1 of Euclid's steps from (x, y): remainder j is
// u_j x - v_j y for j even and v_j y - u_j x for j odd, with u_j, v_j >= 0.
struct LehmerRows {
  Word u0, v0, u1, v1;
  bool odd;  // k is odd
};

// One chain of p a - q b over the words of a and b, low word first.
struct MulSubChain {
  Word carryP = 0, carryQ = 0, borrow = 0;
  [[gnu::always_inline]] Word step(Word p, Word a, Word q, Word b) noexcept {
    const Word sl = kernel::mulAdd2(p, a, carryP, 0, carryP);
    const Word tl = kernel::mulAdd2(q, b, carryQ, 0, carryQ);
    Word d = sl - tl;
    const Word out = (sl < tl) | (d < borrow);  // at most one: sl < tl leaves d >= 1
    d -= borrow;
    borrow = out;
    return d;
  }
};

// One chain of p a + q b over the words of a and b, low word first, with a
// carry for each product.
struct AddMulChain {
  Word carryP = 0, carryQ = 0;
  [[gnu::always_inline]] Word step(Word p, Word a, Word q, Word b) noexcept {
    const Word sl = kernel::mulAdd2(p, a, carryP, 0, carryP);
    return kernel::mulAdd2(q, b, carryQ, sl, carryQ);
  }
};

// (x, y) = (remainder k, remainder k + 1) of m, over their low n words.
[[gnu::always_inline]] inline void applyLehmerRows(LehmerValue& x, LehmerValue& y, const LehmerRows& m,
                                                   std::size_t n) noexcept {
  MulSubChain cx, cy;
  for (std::size_t i = 0; i < n; ++i) {
    const Word xi = x[i], yi = y[i];
    if (!m.odd) {
      x[i] = cx.step(m.u0, xi, m.v0, yi);
      y[i] = cy.step(m.v1, yi, m.u1, xi);
    } else {
      x[i] = cx.step(m.v0, yi, m.u0, xi);
      y[i] = cy.step(m.u1, xi, m.v1, yi);
    }
  }
}

// The magnitudes of the cofactors of (x, y), taken to those of remainders k
// and k + 1, over their low n words.
[[gnu::always_inline]] inline void applyLehmerRowsToCofactors(LehmerValue& x, LehmerValue& y, const LehmerRows& m,
                                                              std::size_t n) noexcept {
  AddMulChain cx, cy;
  for (std::size_t i = 0; i < n; ++i) {
    const Word xi = x[i], yi = y[i];
    x[i] = cx.step(m.u0, xi, m.v0, yi);
    y[i] = cy.step(m.u1, xi, m.v1, yi);
  }
}

// Euclid's steps from x >= y > 0, each quotient one division whose
// remainder comes with it (a test for a quotient of 1 first, which the
// branch predictor gets wrong two times in five, costs more than it saves).
//
// On whole one-word values (Exact), to the end: x is left the gcd, and the
// rows' first is its remainder; every coefficient is at most x / g and so
// fits in a word.
//
// On the top words of two longer values, while each quotient is certainly
// the values' own: gives false where not one step could be taken.  With x
// and y the values shifted right by h, the bits below them at most 2^h - 1
// each, remainder j of the values is 2^h r_j + e_j, and its two coefficients
// have opposite signs, so |e_j| < 2^h (u_j + v_j).  So a step from
// (r_k, r_(k+1)) to r_(k+2) = r_k - q r_(k+1) keeps the values' remainder
// k + 2 in [0, remainder k + 1) - which makes q their quotient - when
//   r_(k+2) >= m_(k+2)  and  r_(k+1) - r_(k+2) >= m_(k+1) + m_(k+2),
// m_j = u_j + v_j.  The first also gives r_(k+2) >= m_(k+2) for the next step,
// so q m_(k+1) <= q r_(k+1) <= r_k never overflows.
template <bool Exact>
inline bool euclidSteps(Word& x, Word y, LehmerRows& rows) noexcept {
  Word u0 = 1, v0 = 0, u1 = 0, v1 = 1;
  bool odd = false, any = false;
  while (y != 0) {
    const Word q = x / y, r = x % y;
    if constexpr (!Exact) {
      const Word m0 = u0 + v0, m1 = u1 + v1;
      if (r < m0 || r - m0 < q * m1) break;
      const Word m2 = m0 + q * m1;
      if (y - r < m1 || y - r - m1 < m2) break;
    }
    const Word u2 = u0 + q * u1, v2 = v0 + q * v1;
    u0 = u1;
    v0 = v1;
    u1 = u2;
    v1 = v2;
    x = y;
    y = r;
    odd = !odd;
    any = true;
  }
  rows = {u0, v0, u1, v1, odd};
  return any;
}

inline std::size_t lehmerSize(const LehmerValue& v) noexcept {
  std::size_t n = kLehmerWords;
  while (n > 0 && v[n - 1] == 0) --n;
  return n;
}

// c += q d, q of nq words, the sum of four words.
inline void addCofactorProduct(LehmerValue& c, const Word* q, std::size_t nq, const LehmerValue& d) noexcept {
  for (std::size_t j = 0; j < nq; ++j) {
    Word carry = 0;
    for (std::size_t i = 0; j + i < kLehmerWords; ++i) {
      const unsigned __int128 p = static_cast<unsigned __int128>(q[j]) * d[i] + c[j + i] + carry;
      c[j + i] = static_cast<Word>(p);
      carry = static_cast<Word>(p >> 64);
    }
  }
}

inline WordArray lehmerArray(const LehmerValue& v) {
  const std::size_t n = lehmerSize(v);
  MutableWordArray a = newWordArray(n);
  std::memcpy(a.data(), v.data(), n * 8);
  return std::move(a).freeze();
}

// One step of the full division: (x, y) = (y, x mod y), and each pair of
// cofactors alike.
[[gnu::noinline]] inline void lehmerDivisionStep(LehmerValue& x, LehmerValue& y, LehmerValue& sx, LehmerValue& sy,
                                                 LehmerValue& tx, LehmerValue& ty) {
  const BigNatQuotRem qr = bigNatQuotRem(lehmerArray(x), lehmerArray(y));
  x = y;
  y = {};
  std::memcpy(y.data(), qr.rem.data(), qr.rem.size() * 8);
  addCofactorProduct(sx, qr.quot.data(), qr.quot.size(), sy);
  addCofactorProduct(tx, qr.quot.data(), qr.quot.size(), ty);
  std::swap(sx, sy);
  std::swap(tx, ty);
}

struct LehmerGcde {
  LehmerValue g;
  LehmerValue s, t;  // a s + b t = g for s and t of these magnitudes,
  bool sNegative;    // s of this sign and t of the other (either may be 0)
};

// The gcd of a and b (a != b, neither 0) and Euclid's last cofactors.
inline LehmerGcde lehmerGcde(const LehmerValue& a, const LehmerValue& b) {
  LehmerValue x = a, y = b;
  // x = sx a + tx b and y = sy a + ty b up to signs: sx's is negative where
  // `odd`, sy's the other, and tx's and ty's the other again.
  LehmerValue sx{1}, sy{}, tx{}, ty{1};
  bool odd = false;
  std::size_t cofactorWords = 1;
  if (kernel::cmp_n(x.data(), y.data(), kLehmerWords) < 0) {  // Euclid's first step, of quotient 0
    std::swap(x, y);
    std::swap(sx, sy);
    std::swap(tx, ty);
    odd = true;
  }
  while (lehmerSize(y) != 0) {
    const std::size_t n = lehmerSize(x);
    LehmerRows rows;
    if (n == 1) {
      (void)euclidSteps<true>(x[0], y[0], rows);
      applyLehmerRowsToCofactors(sx, sy, rows, kLehmerWords);
      applyLehmerRowsToCofactors(tx, ty, rows, kLehmerWords);
      odd ^= rows.odd;
      break;
    }
    // The top 64 bits of x, and y's bits in the same places.
    const unsigned top = static_cast<unsigned>(std::countl_zero(x[n - 1]));
    const auto bits = [&](const LehmerValue& v) {
      if (top == 0) return v[n - 1];
      return (v[n - 1] << top) | (v[n - 2] >> (64 - top));
    };
    Word xh = bits(x);
    if (euclidSteps<false>(xh, bits(y), rows)) {
      applyLehmerRows(x, y, rows, n);
      // Each coefficient is below 2^33 (m_(k+1) <= r_(k+1) < r_k, and
      // m_(k+1) r_k <= x + y < 2^65), so a cofactor grows by a word at most.
      cofactorWords += cofactorWords < kLehmerWords;
      applyLehmerRowsToCofactors(sx, sy, rows, cofactorWords);
      applyLehmerRowsToCofactors(tx, ty, rows, cofactorWords);
      odd ^= rows.odd;
    } else {
      lehmerDivisionStep(x, y, sx, sy, tx, ty);
      odd = !odd;
      cofactorWords = kLehmerWords;
    }
  }
  return {x, sx, tx, odd};
}

}  // namespace ardeck::detail
