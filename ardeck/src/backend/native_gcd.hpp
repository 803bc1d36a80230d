#pragma once
// Euclid's algorithm on word arrays by Lehmer's method: Euclid's steps run on
// the leading 124 bits of the pair, collected into a 2x2 matrix, and the matrix
// is applied to the whole numbers in one pass; when the leading bits cannot
// decide even the first quotient, one full division stands in.  The quotients
// are exactly those of Euclid's algorithm on the whole numbers, so the
// remainders and cofactors are too.  Optionally the cofactor of the first
// operand is carried along.
//
//   EuclidWords e(a, na, b, nb, /*cofactor=*/true);
//   e.run();       // e.u() is gcd(a, b); e.s() its cofactor magnitude
//                  // of a, whose sign is (-1)^e.index()
#include <algorithm>
#include <bit>

#include "backend/native_division.hpp"

namespace ardeck::backend::native {

using kernel::u128;

namespace kernel {

// The 124 bits of x (n words) from bit position `shift` upward; x has no bits
// above shift + 124.
inline u128 bitsAt(const Word* x, std::size_t n, std::size_t shift) noexcept {
  std::size_t k = shift / 64;
  unsigned b = static_cast<unsigned>(shift % 64);
  auto at = [&](std::size_t i) { return i < n ? x[i] : Word{0}; };
  u128 v = ((static_cast<u128>(at(k + 1)) << 64) | at(k)) >> b;
  if (b != 0) v |= static_cast<u128>(at(k + 2)) << (128 - b);
  return v & ((static_cast<u128>(1) << 124) - 1);
}

// (x, y) = (a x - b y, d y - c x) over n words, in place, when both results
// are known to be non-negative and below x's range (a, b, c, d at most 2^62).
inline void applyMatrix(Word* x, Word* y, std::size_t n, Word a, Word b, Word c, Word d) noexcept {
  // Each 128-bit signed sum of two products below 2^126 and a carry in
  // [-2^63, 2^63) fits; the carry is its arithmetic high word.
  using i128 = __int128;
  i128 c1 = 0, c2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Word xi = x[i], yi = y[i];
    i128 t1 = static_cast<i128>(static_cast<u128>(a) * xi) - static_cast<i128>(static_cast<u128>(b) * yi) + c1;
    i128 t2 = static_cast<i128>(static_cast<u128>(d) * yi) - static_cast<i128>(static_cast<u128>(c) * xi) + c2;
    x[i] = static_cast<Word>(t1);
    y[i] = static_cast<Word>(t2);
    c1 = t1 >> 64;
    c2 = t2 >> 64;
  }
}

// (x, y) = (a x + b y, c x + d y) over n words, in place; the carries out go
// into x[n] and y[n] (a, b, c, d at most 2^62).
inline void applyMatrixAdd(Word* x, Word* y, std::size_t n, Word a, Word b, Word c, Word d) noexcept {
  Word c1 = 0, c2 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    Word xi = x[i], yi = y[i];
    u128 p1 = static_cast<u128>(a) * xi + static_cast<u128>(b) * yi + c1;
    u128 p2 = static_cast<u128>(c) * xi + static_cast<u128>(d) * yi + c2;
    x[i] = static_cast<Word>(p1);
    y[i] = static_cast<Word>(p2);
    c1 = static_cast<Word>(p1 >> 64);
    c2 = static_cast<Word>(p2 >> 64);
  }
  x[n] = c1;
  y[n] = c2;
}

}  // namespace kernel

// A Lehmer step's matrix: (u, v) becomes (A u + B v, C u + D v) with the
// magnitudes a = |A| .. d = |D|; after an even number of steps A, D >= 0 and
// B, C <= 0, after an odd number the other way round.
struct LehmerMatrix {
  Word a = 1, b = 0, c = 0, d = 1;
  std::size_t steps = 0;
};

// x / y for 0 <= x < 2^124, 0 < y: most quotients are small, and a
// 128-bit division is slow.
inline u128 smallQuotient(u128 x, u128 y) noexcept {
  if (x < y) return 0;
  if ((x >> 64) == 0) return static_cast<Word>(x) / static_cast<Word>(y);
  if (x < 8 * y) {
    u128 q = 0;
    while (x >= y) {
      x -= y;
      ++q;
    }
    return q;
  }
  return x / y;
}

// Euclid's steps on the leading bits uh >= vh of the pair while they are
// certainly the whole pair's (Collins' test on both ends of the interval the
// low bits leave), and while the matrix entries stay at most 2^62.  With a
// floor, a step is taken only while the whole pair's next remainder, scaled
// down to the leading bits, is certainly at least the floor: within the larger
// of the new |C| and |D| of the leading bits' remainder.
inline LehmerMatrix lehmerSteps(u128 uhu, u128 vhu, u128 floor = 0) noexcept {
  using i128 = __int128;
  constexpr i128 kLimit = static_cast<i128>(1) << 62;
  i128 uh = static_cast<i128>(uhu), vh = static_cast<i128>(vhu);
  i128 A = 1, B = 0, C = 0, D = 1;
  std::size_t steps = 0;
  for (;;) {
    i128 den1 = vh + C, den2 = vh + D, num1 = uh + A, num2 = uh + B;
    if (den1 <= 0 || den2 <= 0 || num1 < 0 || num2 < 0) break;
    u128 q = smallQuotient(static_cast<u128>(num1), static_cast<u128>(den1));
    if (q > static_cast<u128>(kLimit) || q != smallQuotient(static_cast<u128>(num2), static_cast<u128>(den2))) break;
    i128 qi = static_cast<i128>(q);
    i128 Cn = A - qi * C, Dn = B - qi * D;
    if (Cn > kLimit || Cn < -kLimit || Dn > kLimit || Dn < -kLimit) break;
    i128 T = uh - qi * vh;
    if (floor != 0) {
      i128 spread = std::max(Cn < 0 ? -Cn : Cn, Dn < 0 ? -Dn : Dn);
      if (T - spread < static_cast<i128>(floor)) break;
    }
    A = C;
    C = Cn;
    B = D;
    D = Dn;
    uh = vh;
    vh = T;
    ++steps;
  }
  auto mag = [](i128 x) { return static_cast<Word>(x < 0 ? -x : x); };
  return {mag(A), mag(B), mag(C), mag(D), steps};
}

// Where the leading 124 bits of u (n words, top word non-zero) begin.
inline std::size_t leadingShift(const Word* u, std::size_t n) noexcept {
  std::size_t bits = 64 * n - static_cast<std::size_t>(std::countl_zero(u[n - 1]));
  return bits > 124 ? bits - 124 : 0;
}

// The inverse of m applied to (u, v) over n words, in place; gives whether
// the new pair is left exchanged, as (v, u), which it is after an odd number
// of steps: the same form with the roles exchanged.
inline bool applyLehmer(Word* u, Word* v, std::size_t n, const LehmerMatrix& m) noexcept {
  if (m.steps % 2 == 0) {
    kernel::applyMatrix(u, v, n, m.a, m.b, m.c, m.d);
    return false;
  }
  kernel::applyMatrix(v, u, n, m.b, m.a, m.d, m.c);
  return true;
}

// From this many words of the second number on, Euclid's steps are found
// by halves (native_halfgcd.cpp) rather than 124 bits at a time.  A variable
// so that tests can take small operands down the same path.
inline std::size_t halvesWords = 600;

// Euclid's algorithm on a (na words) and b (nb words, 1 <= nb <= na), both
// normalised; with `cofactor`, also the magnitude of the cofactor s of a in
// s a = u (mod b) for each remainder u, which Euclid's algorithm keeps below b.
class EuclidWords {
 public:
  EuclidWords(const Word* a, std::size_t na, const Word* b, std::size_t nb, bool cofactor)
      : na_(na),
        nb_(nb),
        cofactor_(cofactor),
        space_(3 * (na + 1) + (na + 1 + nb) + (cofactor ? 3 * (nb + 2) : 0)) {
    u_ = space_.get();
    v_ = u_ + na + 1;
    q_ = v_ + na + 1;
    work_ = q_ + na + 1;
    std::memcpy(u_, a, na * 8);
    std::memcpy(v_, b, nb * 8);
    nu_ = na;
    nv_ = nb;
    if (cofactor_) {
      su_ = work_ + na + 1 + nb;
      sv_ = su_ + nb + 2;
      prod_ = sv_ + nb + 2;
      su_[0] = 1;
      nsu_ = 1;
      nsv_ = 0;
    }
    // A step with quotient 0 puts the larger first.
    if (nu_ == nv_ && kernel::cmp_n(u_, v_, nu_) < 0) swapPair();
  }

  // Runs until v is zero; u is then the gcd.
  void run() noexcept {
    if (nv_ >= halvesWords) runByHalves();
    while (nv_ > 1) {
      if (!cofactor_ && nu_ == 2) {
        // Two words each: the binary algorithm on 128-bit numbers is quicker.
        u128 g = kernel::gcd_22((static_cast<u128>(u_[1]) << 64) | u_[0], (static_cast<u128>(v_[1]) << 64) | v_[0]);
        u_[0] = static_cast<Word>(g);
        u_[1] = static_cast<Word>(g >> 64);
        nu_ = u_[1] != 0 ? 2 : 1;
        nv_ = 0;
        return;
      }
      std::size_t shift = leadingShift(u_, nu_);
      LehmerMatrix m = lehmerSteps(kernel::bitsAt(u_, nu_, shift), kernel::bitsAt(v_, nv_, shift));
      if (m.steps == 0) {
        divisionStep();
        continue;
      }
      std::memset(v_ + nv_, 0, (nu_ - nv_) * 8);
      if (applyLehmer(u_, v_, nu_, m)) std::swap(u_, v_);
      std::size_t n = nu_;
      nu_ = kernel::normSize(u_, n);
      nv_ = kernel::normSize(v_, n);
      index_ += m.steps;
      if (cofactor_) {
        std::size_t ns = std::max(nsu_, nsv_);
        std::memset(su_ + nsu_, 0, (ns - nsu_) * 8);
        std::memset(sv_ + nsv_, 0, (ns - nsv_) * 8);
        kernel::applyMatrixAdd(su_, sv_, ns, m.a, m.b, m.c, m.d);
        nsu_ = kernel::normSize(su_, ns + 1);
        nsv_ = kernel::normSize(sv_, ns + 1);
      }
    }
    if (!cofactor_ && nv_ == 1) {
      u_[0] = kernel::gcd_11(v_[0], kernel::divrem_1(nullptr, u_, nu_, v_[0]));
      nu_ = 1;
      nv_ = 0;
    }
    while (nv_ != 0) divisionStep();
  }

  const Word* u() const noexcept { return u_; }
  std::size_t nu() const noexcept { return nu_; }
  const Word* s() const noexcept { return su_; }
  std::size_t ns() const noexcept { return nsu_; }
  // The index of u in the sequence of remainders a, b, a mod b, ...
  std::size_t index() const noexcept { return index_; }

 private:
  void swapPair() noexcept {
    std::swap(u_, v_);
    std::swap(nu_, nv_);
    if (cofactor_) {
      std::swap(su_, sv_);
      std::swap(nsu_, nsv_);
    }
    ++index_;
  }

  // (u, v) becomes (v, u mod v); the cofactors (sv, su + q sv).
  void divisionStep() noexcept {
    std::size_t nr = kernel::divrem(cofactor_ ? q_ : nullptr, u_, u_, nu_, v_, nv_, work_);
    if (cofactor_ && nsv_ != 0) {
      std::size_t nq = kernel::normSize(q_, nu_ - nv_ + 1);
      if (nq != 0) addProduct(nq);
    }
    nu_ = nr;
    swapPair();
  }

  // su += q sv, q of nq words; the sum stays below b, so within nb words.
  void addProduct(std::size_t nq) noexcept;

  // The same steps, many at a time: the matrix of the steps that halve the
  // leading words, found recursively and applied with fast products, until v
  // is shorter than halvesWords.
  void runByHalves();

  std::size_t na_, nb_;
  bool cofactor_;
  Scratch space_;
  Word *u_, *v_, *q_, *work_;
  Word* su_ = nullptr;
  Word* sv_ = nullptr;
  Word* prod_ = nullptr;
  std::size_t nu_, nv_, nsu_ = 0, nsv_ = 0, index_ = 0;
};

}  // namespace ardeck::backend::native
