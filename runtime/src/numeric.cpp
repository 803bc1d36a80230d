/*
 * Splits a double into an integer mantissa and a power-of-two exponent, and scales integers back
 * into doubles.
 */
#include <bit>
#include <cmath>
#include <cstring>

#include "runtime/runtime.hpp"

namespace rt {

DecodedDouble decodeDouble(double d) noexcept {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
  bool negative = bits >> 63;
  std::int64_t biased = static_cast<std::int64_t>((bits >> 52) & 0x7ff);
  std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  std::int64_t m;
  std::int64_t e;
  if (biased == 0) {
    if (fraction == 0) return {0, 0};
    // Subnormal: normalise the fraction into [2^52, 2^53).
    int shift = std::countl_zero(fraction) - 11;
    // A fraction of 1 has 63 leading zeros, so it shifts by 52 and becomes 2^52 with exponent
    // -1126.
    m = static_cast<std::int64_t>(fraction << shift);
    e = -1074 - shift;
  } else {
    m = static_cast<std::int64_t>(fraction | (std::uint64_t{1} << 52));
    // 1075 is the bias 1023 plus the 52 fraction bits, since the mantissa is read as an integer:
    // 1.0 gives 2^52 and -52.
    e = biased - 1075;
  }
  return {negative ? -m : m, e};
}

namespace {
// ldexp takes an int; beyond ±4200 every double already over- or underflows.
int clampExponent(std::int64_t e) noexcept {
  // The clamp comes before the narrowing, which could otherwise turn 2^32 into 0.
  return static_cast<int>(e < -4200 ? -4200 : e > 4200 ? 4200 : e);
}
}  // namespace

double encodeDoubleFromInt(std::int64_t m, std::int64_t e) noexcept {
  return std::ldexp(static_cast<double>(m), clampExponent(e));
}

double encodeDoubleFromWord(std::uint64_t m, std::int64_t e) noexcept {
  return std::ldexp(static_cast<double>(m), clampExponent(e));
}

double wordToDouble(std::uint64_t w) noexcept { return static_cast<double>(w); }

}  // namespace rt
