#pragma once
// Carry chains over a few limbs, written out inline: up to kInlineLimbs words
// a call into an engine, and the engine's dispatch on the sizes, cost more
// than the arithmetic itself.  Every engine gives the same words, so the
// number types may take these for small operands whichever engine they use.
#include <x86intrin.h>

#include <cstddef>

#include "ardeck/primitives.hpp"

namespace ardeck::detail {

inline constexpr std::size_t kInlineLimbs = 8;

// r = x + y over nx words (nx >= ny); gives the carry out.  r may be x or y.
inline Word addLimbs(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny) noexcept {
  unsigned char c = 0;
  std::size_t i = 0;
  auto* out = reinterpret_cast<unsigned long long*>(r);
  for (; i < ny; ++i) c = _addcarry_u64(c, x[i], y[i], out + i);
  for (; i < nx; ++i) c = _addcarry_u64(c, x[i], 0, out + i);
  return c;
}

// r = x - y over nx words (nx >= ny); gives the borrow out (1 when y > x).
inline Word subLimbs(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny) noexcept {
  unsigned char c = 0;
  std::size_t i = 0;
  auto* out = reinterpret_cast<unsigned long long*>(r);
  for (; i < ny; ++i) c = _subborrow_u64(c, x[i], y[i], out + i);
  for (; i < nx; ++i) c = _subborrow_u64(c, x[i], 0, out + i);
  return c;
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

}  // namespace ardeck::detail
