#pragma once
// Long division of the portable engine: a divisor shifted until its top bit is
// set, each quotient word estimated from the dividend's top two words by the
// divisor's top word, refined with the divisor's second word, and corrected by
// at most one add-back.  Long divisors split the quotient in halves instead,
// each estimated from the divisor's top half and corrected by at most two
// add-backs, so that division costs a few multiplications.  Scratch stays on
// the native stack for small sizes.
#include <algorithm>
#include <memory>

#include "backend/native_kernels.hpp"

namespace ardeck::backend::native {

// Scratch words: on the stack up to kInline words, else on the native heap.
class Scratch {
 public:
  static constexpr std::size_t kInline = 192;
  explicit Scratch(std::size_t n) : p_(n <= kInline ? inline_ : new Word[n]) {}
  ~Scratch() {
    if (p_ != inline_) delete[] p_;
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  Word* get() noexcept { return p_; }

 private:
  Word inline_[kInline];
  Word* p_;
};

// r (na + nb words) = a * b; a and b may have any lengths of at least one word.
void mulWords(Word* r, const Word* a, std::size_t na, const Word* b, std::size_t nb) noexcept;

namespace kernel {

// u (nu words) divided by the normalised d (n words, top bit set), when the
// top n words of u are below d: the nu - n quotient words go to q (unless q
// is null) and the remainder is left in u[0 .. n-1], the words above zeroed.
inline void div_qr_basecase(Word* q, Word* u, std::size_t nu, const Word* d, std::size_t n) noexcept {
  const Word d1 = d[n - 1];
  const Recip r1 = Recip::of(d1);
  if (n == 1) {
    Word rem = u[nu - 1];
    for (std::size_t j = nu - 1; j-- > 0;) {
      Word qj;
      udivrem(qj, rem, rem, u[j], r1);
      if (q) q[j] = qj;
      u[j + 1] = 0;
    }
    u[0] = rem;
    return;
  }
  const Word d0 = d[n - 2];
  for (std::size_t j = nu - n; j-- > 0;) {
    Word u2 = u[j + n], u1 = u[j + n - 1], u0 = u[j + n - 2];
    Word qhat;
    if (u2 >= d1) {
      qhat = ~Word{0};
    } else {
      Word rhat;
      udivrem(qhat, rhat, u2, u1, r1);
      for (;;) {
        u128 p = static_cast<u128>(qhat) * d0;
        if (p <= ((static_cast<u128>(rhat) << 64) | u0)) break;
        --qhat;
        Word nr = rhat + d1;
        if (nr < rhat) break;
        rhat = nr;
      }
    }
    Word borrow = submul_1(u + j, d, n, qhat);
    if (u2 < borrow) {
      --qhat;
      (void)add_n(u + j, u + j, d, n);
    }
    u[j + n] = 0;
    if (q) q[j] = qhat;
  }
}

// From this many divisor words on, division works by halves of the
// quotient, each found from the top half of the divisor and corrected with a
// product by the bottom half, so that its cost follows the multiplication's.
constexpr std::size_t kDivideHalves = 40;

void div_qr_halves(Word* q, Word* u, const Word* d, std::size_t n) noexcept;

// The m quotient words of a (n + m words, 1 <= m < n, its top n words below
// the normalised d of n words): the top m words of d give an estimate from
// the top 2m words of a, at most 2 above the quotient, which the product of
// the estimate and the rest of d corrects.  The remainder is left in
// a[0 .. n-1], the words above zeroed.
inline void div_qr_block(Word* q, Word* a, const Word* d, std::size_t n, std::size_t m) noexcept {
  const Word* dHigh = d + (n - m);
  Int top = 0;  // the word at a[n] and its sign, while the remainder is corrected
  if (cmp_n(a + n, dHigh, m) < 0) {
    div_qr_halves(q, a + (n - m), dHigh, m);
  } else {
    // The top words equal d's: the estimate is B^m - 1, and the partial
    // remainder a[n-m .. n+m) - (B^m - 1) dHigh is a[n-m .. n) + dHigh.
    std::memset(q, 0xff, m * 8);
    std::memset(a + n, 0, m * 8);
    top = static_cast<Int>(add_n(a + (n - m), a + (n - m), dHigh, m));
  }
  Scratch product(n);
  mulWords(product.get(), q, m, d, n - m);
  top -= static_cast<Int>(sub_n(a, a, product.get(), n));
  while (top < 0) {
    top += static_cast<Int>(add_n(a, a, d, n));
    (void)sub_1(q, q, m, 1);
  }
  a[n] = 0;
}

// The n quotient words of u (2n words, its top n words below the normalised
// d of n words): the top half of the quotient, then the bottom half.
inline void div_qr_halves(Word* q, Word* u, const Word* d, std::size_t n) noexcept {
  if (n < kDivideHalves) {
    div_qr_basecase(q, u, 2 * n, d, n);
    return;
  }
  std::size_t lo = n / 2, hi = n - lo;
  div_qr_block(q + lo, u + lo, d, n, hi);
  div_qr_block(q, u, d, n, lo);
}

// u (nu words) divided by the normalised d (n words, top bit set), when the
// top n words of u are below d: the nu - n quotient words go to q (unless q
// is null) and the remainder is left in u[0 .. n-1], the words above zeroed.
inline void div_qr_norm(Word* q, Word* u, std::size_t nu, const Word* d, std::size_t n) noexcept {
  std::size_t nq = nu - n;
  if (n < kDivideHalves || nq < 2) {
    div_qr_basecase(q, u, nu, d, n);
    return;
  }
  Scratch quotient(q == nullptr ? nq : 0);
  if (q == nullptr) q = quotient.get();
  // Blocks of at most n quotient words from the top; each leaves its
  // remainder as the top n words of the next.
  for (std::size_t j = nq; j > 0;) {
    std::size_t m = std::min(n, j);
    j -= m;
    if (m == n) div_qr_halves(q + j, u + j, d, n);
    else div_qr_block(q + j, u + j, d, n, m);
  }
}

// a (na words) divided by b (nb words, 1 <= nb <= na, top word non-zero):
// the na - nb + 1 quotient words go to q unless q is null, the nb remainder
// words to r unless r is null (r may be a); gives the remainder's size.
// work holds na + 1 + nb words.
inline std::size_t divrem(Word* q, Word* r, const Word* a, std::size_t na, const Word* b, std::size_t nb,
                          Word* work) noexcept {
  if (nb == 1) {
    Word rem = divrem_1(q, a, na, b[0]);
    if (r) r[0] = rem;
    return rem != 0;
  }
  unsigned s = static_cast<unsigned>(std::countl_zero(b[nb - 1]));
  Word* u = work;
  Word* d = work + na + 1;
  if (s == 0) {
    std::memcpy(u, a, na * 8);
    u[na] = 0;
    std::memcpy(d, b, nb * 8);
  } else {
    u[na] = lshift(u, a, na, s);
    (void)lshift(d, b, nb, s);
  }
  div_qr_norm(q, u, na + 1, d, nb);
  if (r) {
    if (s == 0) std::memcpy(r, u, nb * 8);
    else (void)rshift(r, u, nb, s);
    return normSize(r, nb);
  }
  return 0;
}

}  // namespace kernel
}  // namespace ardeck::backend::native
