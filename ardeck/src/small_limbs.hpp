#pragma once
// Carry chains over a few limbs, written out inline: up to kInlineLimbs words
// a call into an engine, and the engine's dispatch on the sizes, cost more
// than the arithmetic itself.  Every engine gives the same words, so the
// number types may take these for small operands whichever engine they use.
#include <x86intrin.h>

#include <cstddef>

#include "ardeck/primitives.hpp"
#include "ardeck/word_array.hpp"

namespace ardeck::detail {

inline constexpr std::size_t kInlineLimbs = 8;
// Products of operands up to this size are multiplied inline: GMP's
// schoolbook loop is faster per word, but not by the cost of reaching it.
inline constexpr std::size_t kInlineMulLimbs = 2;

// One carry chain over nx words (nx >= ny), y taken as 0 above ny; gives the
// carry out of the top.  r may be x or y.  Step is one intrinsic of the
// add-with-carry family.
template <class Step>
inline Word carryChain(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny, Step step) noexcept {
  // The intrinsics write an unsigned long long, which may not alias a Word:
  // each word goes through a local.
  unsigned char c = 0;
  unsigned long long o;
  std::size_t i = 0;
  for (; i < ny; ++i) c = step(c, x[i], y[i], &o), r[i] = o;
  for (; i < nx; ++i) c = step(c, x[i], 0, &o), r[i] = o;
  return c;
}

// r = x + y over nx words (nx >= ny); gives the carry out.
inline Word addLimbs(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny) noexcept {
  return carryChain(r, x, nx, y, ny, [](unsigned char c, Word a, Word b, unsigned long long* o) {
    return _addcarry_u64(c, a, b, o);
  });
}

// r = x - y over nx words (nx >= ny); gives the borrow out (1 when y > x).
inline Word subLimbs(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny) noexcept {
  return carryChain(r, x, nx, y, ny, [](unsigned char c, Word a, Word b, unsigned long long* o) {
    return _subborrow_u64(c, a, b, o);
  });
}

// x + y for normalised x, y with size(y) <= size(x) <= kInlineLimbs, built
// in its final size: without a carry the sum's top word is at least x's.
[[gnu::always_inline]] inline WordArray addSmallMagnitudes(const WordArray& x, const WordArray& y) {
  std::size_t n = x.size();
  MutableWordArray r = newWordArray(n + 1);
  Word c = addLimbs(r.data(), x.data(), n, y.data(), y.size());
  r[n] = c;
  if (c == 0) r.setSize(n);
  return std::move(r).freeze();
}

// r = 0 - r over n words (the two's complement).
inline void negateLimbs(Word* r, std::size_t n) noexcept {
  carryChain(r, r, n, r, 0, [](unsigned char c, Word a, Word, unsigned long long* o) {
    return _subborrow_u64(c, 0, a, o);
  });
}

// r = a << n: n / 64 zero words, then na words, then the bits shifted out of
// the top when n % 64 != 0 (na + n / 64 + (n % 64 != 0) words in all).
inline void shiftLeftLimbs(Word* r, const Word* a, std::size_t na, Word n) noexcept {
  std::size_t k = n / 64;
  unsigned b = static_cast<unsigned>(n % 64);
  for (std::size_t i = 0; i < k; ++i) r[i] = 0;
  if (b == 0) {
    for (std::size_t i = 0; i < na; ++i) r[k + i] = a[i];
    return;
  }
  Word below = 0;
  for (std::size_t i = 0; i < na; ++i) {
    r[k + i] = (a[i] << b) | below;
    below = a[i] >> (64 - b);
  }
  r[k + na] = below;
}

// r = a >> n over na - n / 64 words (n / 64 < na); gives whether any bit
// shifted out was set.
inline bool shiftRightLimbs(Word* r, const Word* a, std::size_t na, Word n) noexcept {
  std::size_t k = n / 64, m = na - k;
  unsigned b = static_cast<unsigned>(n % 64);
  Word lost = 0;
  for (std::size_t i = 0; i < k; ++i) lost |= a[i];
  if (b == 0) {
    for (std::size_t i = 0; i < m; ++i) r[i] = a[k + i];
    return lost != 0;
  }
  lost |= a[k] << (64 - b);
  for (std::size_t i = 0; i + 1 < m; ++i) r[i] = (a[k + i] >> b) | (a[k + i + 1] << (64 - b));
  r[m - 1] = a[na - 1] >> b;
  return lost != 0;
}

// r = x * y, all nx + ny words written; r overlaps neither operand.
inline void mulLimbs(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny) noexcept {
  using U = unsigned __int128;
  if (nx == 2 && ny == 2) {
    // The four partial products summed by column; no column sum overflows 128 bits.
    U p00 = static_cast<U>(x[0]) * y[0], p01 = static_cast<U>(x[0]) * y[1];
    U p10 = static_cast<U>(x[1]) * y[0], p11 = static_cast<U>(x[1]) * y[1];
    U mid = (p00 >> 64) + static_cast<Word>(p01) + static_cast<Word>(p10);
    U top = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + static_cast<Word>(p11);
    r[0] = static_cast<Word>(p00);
    r[1] = static_cast<Word>(mid);
    r[2] = static_cast<Word>(top);
    r[3] = static_cast<Word>(p11 >> 64) + static_cast<Word>(top >> 64);
    return;
  }
  Word carry = 0;
  for (std::size_t i = 0; i < nx; ++i) {
    U p = static_cast<U>(x[i]) * y[0] + carry;
    r[i] = static_cast<Word>(p);
    carry = static_cast<Word>(p >> 64);
  }
  r[nx] = carry;
  for (std::size_t j = 1; j < ny; ++j) {
    carry = 0;
    for (std::size_t i = 0; i < nx; ++i) {
      U p = static_cast<U>(x[i]) * y[j] + r[i + j] + carry;
      r[i + j] = static_cast<Word>(p);
      carry = static_cast<Word>(p >> 64);
    }
    r[nx + j] = carry;
  }
}

// x * y for normalised x, y of at most kInlineMulLimbs words each, neither
// empty: the product has na + nb words, or one fewer.
inline WordArray mulSmallMagnitudes(const WordArray& x, const WordArray& y) {
  MutableWordArray r = newWordArray(x.size() + y.size());
  if (x.size() >= y.size()) mulLimbs(r.data(), x.data(), x.size(), y.data(), y.size());
  else mulLimbs(r.data(), y.data(), y.size(), x.data(), x.size());
  return freezeTrimmed(std::move(r));
}

}  // namespace ardeck::detail
