/*
 * Pins down how doubles are decoded, encoded and rounded, mostly with exact comparisons. Decoding
 * is checked against known mantissa and exponent pairs, then against encoding as its inverse. The
 * remaining cases sit at the edges: subnormals, infinities, huge exponents and integers too wide
 * for a double.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/runtime.hpp"

namespace {

// The implicit leading bit of a normal double, and so the smallest mantissa decoding gives for a
// positive value.
constexpr std::int64_t kHidden = std::int64_t{1} << 52;

TEST(DecodeDouble, KnownValues) {
  struct Case { double d; std::int64_t m; std::int64_t e; };
  const double minSub = std::numeric_limits<double>::denorm_min();
  const Case cases[] = {
      {0.0, 0, 0},
      {-0.0, 0, 0},
      {1.0, kHidden, -52},
      {-1.0, -kHidden, -52},
      {0.75, 3 * (kHidden >> 1), -53},
      {minSub, kHidden, -1126},                                  // 2^-1074
      {std::numeric_limits<double>::min(), kHidden, -1074},      // 2^-1022
      {std::numeric_limits<double>::max(), 2 * kHidden - 1, 971},
      {std::ldexp(3.0, -1070), 3 * (kHidden >> 1), -1121},       // subnormal, two bits set
  };
  for (const auto& c : cases) {
    auto r = rt::decodeDouble(c.d);
    EXPECT_EQ(r.mantissa, c.m) << c.d;
    EXPECT_EQ(r.exponent, c.e) << c.d;
  }
}

// The all-ones exponent field 2047 gets no special case, so 2047 - 1075 gives 972.
TEST(DecodeDouble, InfinityAndNaNDecodeTheirRawFields) {
  EXPECT_EQ(rt::decodeDouble(INFINITY), (rt::DecodedDouble{kHidden, 972}));
  EXPECT_EQ(rt::decodeDouble(-INFINITY), (rt::DecodedDouble{-kHidden, 972}));
  EXPECT_EQ(rt::decodeDouble(std::numeric_limits<double>::quiet_NaN()).exponent, 972);
}

TEST(DecodeDouble, RoundTripsThroughEncode) {
  const double values[] = {1e-310, -5e-324, 3.141592653589793, -2.5e300, 1e22, 0.1, 123456789.0};
  for (double d : values) {
    auto r = rt::decodeDouble(d);
    // Exact equality holds because a decoded mantissa is below 2^53 in magnitude and converts to
    // double without rounding.
    EXPECT_EQ(rt::encodeDoubleFromInt(r.mantissa, r.exponent), d);
  }
}

TEST(EncodeDouble, ExtremeExponentsSaturate) {
  EXPECT_EQ(rt::encodeDoubleFromInt(1, std::int64_t{1} << 40), INFINITY);
  EXPECT_EQ(rt::encodeDoubleFromInt(-1, std::int64_t{1} << 40), -INFINITY);
  EXPECT_EQ(rt::encodeDoubleFromInt(1, -(std::int64_t{1} << 40)), 0.0);
  // 2^32 would wrap to 0 if the exponent were narrowed to 32 bits.
  EXPECT_EQ(rt::encodeDoubleFromWord(3, std::int64_t{1} << 32), INFINITY);
  // 2^64 - 1 has no exact double and rounds up to 2^64.
  EXPECT_EQ(rt::encodeDoubleFromWord(~std::uint64_t{0}, 0), 18446744073709551616.0);
  EXPECT_EQ(rt::encodeDoubleFromWord(1, -1074), std::numeric_limits<double>::denorm_min());
  EXPECT_EQ(rt::encodeDoubleFromInt(std::numeric_limits<std::int64_t>::min(), -63), -1.0);
}

TEST(WordToDouble, RoundsToNearest) {
  EXPECT_EQ(rt::wordToDouble(0), 0.0);
  // 2^53 + 1 lies halfway between two doubles, and the tie goes to the even one, 2^53.
  EXPECT_EQ(rt::wordToDouble((std::uint64_t{1} << 53) + 1), 9007199254740992.0);
  EXPECT_EQ(rt::wordToDouble(~std::uint64_t{0}), 18446744073709551616.0);
}

TEST(PopCount64, Counts) {
  EXPECT_EQ(rt::popCount64(0), 0u);
  EXPECT_EQ(rt::popCount64(~std::uint64_t{0}), 64u);
  EXPECT_EQ(rt::popCount64(0x8000000000000001ULL), 2u);
}

}  // namespace
