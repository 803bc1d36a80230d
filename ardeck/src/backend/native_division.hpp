#pragma once
// Long division of the portable engine: a divisor shifted until its top bit is
// set, each quotient word estimated from the dividend's top two words by the
// divisor's top word, refined with the divisor's second word, and corrected by
// at most one add-back.  Scratch stays on the native stack for small sizes.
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

namespace kernel {

// u (nu words) divided by the normalised d (n words, top bit set), when the
// top n words of u are below d: the nu - n quotient words go to q (unless q
// is null) and the remainder is left in u[0 .. n-1], the words above zeroed.
inline void div_qr_norm(Word* q, Word* u, std::size_t nu, const Word* d, std::size_t n) noexcept {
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
