/*
 * Checks code point classification, case mapping and UTF-8 conversion against tables of expected
 * results, plus one test on random bytes. The UTF-8 tests rest on a lossless scheme: a byte that
 * belongs to no well-formed sequence decodes to 0xDC00 plus its value, and encoding turns that
 * code point back into the byte.
 */
#include "lumo/unicode.hpp"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace {

// U+0085, U+2028 and U+2029 have Unicode's White_Space property, yet they are expected not to
// count as spaces here. 0x110000 lies past the last code point and must give false.
TEST(Unicode, Space) {
  struct Case {
    char32_t c;
    bool space;
  } cases[] = {
      {U' ', true},     {U'\t', true},    {U'\n', true},    {U'\v', true},   {U'\f', true},
      {U'\r', true},    {0xA0, true},     {0x1680, true},   {0x2000, true},  {0x200A, true},
      {0x202F, true},   {0x205F, true},   {0x3000, true},   {U'a', false},   {0, false},
      {0x1C, false},    {0x85, false},    {0x200B, false},  {0x2028, false}, {0x2029, false},
      {0xFEFF, false},  {0x110000, false},
  };
  for (const auto& c : cases) EXPECT_EQ(lumo::isSpace(c.c), c.space) << std::hex << std::uint32_t(c.c);
}

TEST(Unicode, CaseMappings) {
  struct Case {
    char32_t c, upper, lower;
    // Cannot be derived from the two mappings: U+01C5 counts as upper case although toUpper
    // changes it, and U+2160 does not although toLower changes it.
    bool isUpper;
  } cases[] = {
      {U'a', U'A', U'a', false},
      {U'Z', U'Z', U'z', true},
      {U'1', U'1', U'1', false},
      {0xE9, 0xC9, 0xE9, false},     // e acute
      {0xDF, 0xDF, 0xDF, false},     // sharp s: no one-code-point upper case
      {0xFF, 0x178, 0xFF, false},    // y diaeresis
      {0x130, 0x130, 0x69, true},    // I with dot above
      {0x131, 0x49, 0x131, false},   // dotless i
      {0x1C5, 0x1C4, 0x1C6, true},   // title-case Dz
      {0x3A3, 0x3A3, 0x3C3, true},   // Sigma
      {0x3C2, 0x3A3, 0x3C2, false},  // final sigma
      {0x10400, 0x10400, 0x10428, true},
      {0x2160, 0x2160, 0x2170, false},  // Roman numeral one: a number, not a letter
      {0xFF21, 0xFF21, 0xFF41, true},   // full-width A
      {0x110000, 0x110000, 0x110000, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lumo::toUpper(c.c), c.upper) << std::hex << std::uint32_t(c.c);
    EXPECT_EQ(lumo::toLower(c.c), c.lower) << std::hex << std::uint32_t(c.c);
    EXPECT_EQ(lumo::isUpper(c.c), c.isUpper) << std::hex << std::uint32_t(c.c);
  }
}

TEST(Unicode, LetterClasses) {
  EXPECT_TRUE(lumo::isAlpha(U'q'));
  EXPECT_TRUE(lumo::isAlpha(0x3B1));
  EXPECT_FALSE(lumo::isAlpha(U'_'));
  EXPECT_FALSE(lumo::isAlpha(U'7'));
  EXPECT_TRUE(lumo::isAlphaNum(U'7'));
  EXPECT_TRUE(lumo::isAlphaNum(0x2160));
  EXPECT_TRUE(lumo::isAlphaNum(0x661));  // Arabic-Indic one
  EXPECT_FALSE(lumo::isAlphaNum(U'-'));
  EXPECT_TRUE(lumo::isLower(U'x'));
  EXPECT_FALSE(lumo::isLower(U'X'));
}

TEST(Utf8, Decoding) {
  struct Case {
    std::string bytes;
    std::u32string expected;
  } cases[] = {
      {"", U""},
      {"abc", U"abc"},
      {"\xc3\xa9", U"\u00e9"},
      {"\xe2\x82\xac", U"\u20ac"},
      {"\xf0\x9f\x98\x80", U"\U0001F600"},
      {"\xf4\x8f\xbf\xbf", U"\U0010FFFF"},
      {"\xff", {0xDCFF}},
      {"\xc0\xaf", {0xDCC0, 0xDCAF}},                 // overlong
      {"\xe0\x80\xaf", {0xDCE0, 0xDC80, 0xDCAF}},     // overlong
      {"\xed\xa0\x80", {0xDCED, 0xDCA0, 0xDC80}},     // surrogate
      {"\xf4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},  // above U+10FFFF
      {"\xe2\x82", {0xDCE2, 0xDC82}},                 // cut off
      {"\xe2\x82" "a", {0xDCE2, 0xDC82, U'a'}},
      {"\x80" "a\xc3\xa9", {0xDC80, U'a', 0xE9}},
  };
  // Each row is checked in both directions, malformed ones included: 0xE2 decodes to 0xDC00 + 0xE2
  // = 0xDCE2, which encodes back to the single byte 0xE2.
  for (const auto& c : cases) {
    EXPECT_EQ(lumo::decodeUtf8(c.bytes), c.expected);
    EXPECT_EQ(lumo::encodeUtf8(c.expected), c.bytes);
  }
}

TEST(Utf8, AnyBytesSurviveARoundTrip) {
  // The fixed seed repeats the same strings on each run, so a failure can be reproduced.
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> byte(0, 255), len(0, 16);
  for (int i = 0; i < 5000; ++i) {
    std::string s;
    // The length is drawn once per string and may be 0, so empty input is covered too.
    for (int n = len(rng); n > 0; --n) s += static_cast<char>(byte(rng));
    ASSERT_EQ(lumo::encodeUtf8(lumo::decodeUtf8(s)), s);
  }
}

TEST(Utf8, Encoding) {
  // Surrogates outside the escapes 0xDC80 to 0xDCFF take the ordinary three-byte pattern. These do
  // not round-trip: ED A0 80 decodes to three escapes, not to 0xD800.
  EXPECT_EQ(lumo::encodeUtf8(std::u32string{0xD800}), "\xed\xa0\x80");
  EXPECT_EQ(lumo::encodeUtf8(std::u32string{0xDC7F}), "\xed\xb1\xbf");
  EXPECT_EQ(lumo::encodeUtf8(std::u32string{0x7FF, 0x800, 0xFFFF, 0x10000}),
            "\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80");
  EXPECT_THROW((void)lumo::encodeUtf8(std::u32string{0x110000}), std::invalid_argument);
}

}  // namespace
