// Modular powers for an odd one-word modulus in Montgomery form: a product
// and its reduction in three multiplications and no division, all in
// registers.  Plain C++; the caller brings the base into Montgomery form.
#pragma once

#include <bit>
#include <cstddef>

#include "ardeck/primitives.hpp"

namespace ardeck::backend::montgomery {

using u128 = unsigned __int128;

// -m^-1 mod 2^64 for an odd m.
inline Word negInverse(Word m) noexcept {
  Word inv = m;  // right to 3 bits: m * m = 1 mod 8
  for (int i = 0; i < 5; ++i) inv *= 2 - m * inv;
  return 0 - inv;
}

// a * b / 2^64 mod m, for a, b < m and an odd m.
inline Word mul(Word a, Word b, Word m, Word minv) noexcept {
  const u128 t = static_cast<u128>(a) * b;
  const Word q = static_cast<Word>(t) * minv;
  const u128 qm = static_cast<u128>(q) * m;
  // t + qm has a zero low word, carried out unless t's was zero too; each
  // high word is below m, so the sum is below 2m.
  const Word carry = static_cast<Word>(t) != 0;
  Word r;
  const bool over = __builtin_add_overflow(static_cast<Word>(t >> 64), static_cast<Word>(qm >> 64) + carry, &r);
  if (over || r >= m) r -= m;
  return r;
}

// The window width for an exponent of so many bits: as many odd powers kept
// as pays for their making.
inline unsigned windowFor(std::size_t bits) noexcept {
  if (bits <= 7) return 1;
  if (bits <= 25) return 2;
  if (bits <= 81) return 3;
  if (bits <= 241) return 4;
  if (bits <= 673) return 5;
  return 6;
}

// x^e mod m for an odd m, given xr = x * 2^64 mod m, and e of ne words
// whose top word is nonzero.  Left to right, over windows of odd powers.
inline Word powModOdd(Word xr, const Word* e, std::size_t ne, Word m) noexcept {
  const Word minv = negInverse(m);
  const std::size_t bits = 64 * ne - static_cast<std::size_t>(std::countl_zero(e[ne - 1]));
  const unsigned k = windowFor(bits);
  auto bit = [e](std::size_t i) { return (e[i / 64] >> (i % 64)) & 1; };
  // odd[i] = x^(2i+1), in Montgomery form.
  Word odd[32];
  odd[0] = xr;
  if (k > 1) {
    const Word x2 = mul(xr, xr, m, minv);
    for (std::size_t i = 1; i < (std::size_t{1} << (k - 1)); ++i) odd[i] = mul(odd[i - 1], x2, m, minv);
  }
  // The window ending at bit i-1, a set bit: bits i-1 down to lo, lo the
  // lowest set bit within k of them.  Its value, odd.
  auto window = [&](std::size_t i, std::size_t& lo) {
    lo = i > k ? i - k : 0;
    while (!bit(lo)) ++lo;
    Word v = 0;
    for (std::size_t j = i; j-- > lo;) v = (v << 1) | bit(j);
    return v;
  };
  std::size_t i;
  Word acc = odd[window(bits, i) >> 1];  // the top bit is set
  while (i > 0) {
    if (!bit(i - 1)) {
      acc = mul(acc, acc, m, minv);
      --i;
      continue;
    }
    std::size_t lo;
    const Word w = window(i, lo);
    for (std::size_t s = lo; s < i; ++s) acc = mul(acc, acc, m, minv);
    acc = mul(acc, odd[w >> 1], m, minv);
    i = lo;
  }
  return mul(acc, 1, m, minv);  // out of Montgomery form
}

}  // namespace ardeck::backend::montgomery
