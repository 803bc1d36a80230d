// The case mappings the rules rely on, checked against ICU over every code
// point.
#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include "locus/detail/case_fold.hpp"
#include "locus/detail/rules.hpp"
#include "lumo/unicode.hpp"

namespace {

using locus::detail::simpleLowerCase;
using locus::detail::upperAscii;

// Fixed points of the simple lower-case mapping, across scripts and planes,
// including the characters whose mapping is not a neighbour in the code chart.
TEST(CaseMapping, LowerCaseIsTheSimpleUnicodeMapping) {
  const struct {
    char32_t in, out;
  } cases[] = {
      {U'A', U'a'},       {U'Z', U'z'},       {U'a', U'a'},       {U'@', U'@'},
      {U'[', U'['},       {0x00C0, 0x00E0},   {0x00C9, 0x00E9},   {0x00D7, 0x00D7},  // multiplication sign
      {0x00DF, 0x00DF},   {0x0130, 0x0069},   {0x0178, 0x00FF},   {0x0181, 0x0253},
      {0x01C4, 0x01C6},   {0x01C5, 0x01C6},   {0x023A, 0x2C65},   {0x0391, 0x03B1},
      {0x03A3, 0x03C3},   {0x03C2, 0x03C2},   {0x0410, 0x0430},   {0x0400, 0x0450},
      {0x0531, 0x0561},   {0x10A0, 0x2D00},   {0x13A0, 0xAB70},   {0x1E9E, 0x00DF},
      {0x1F08, 0x1F00},   {0x2126, 0x03C9},   {0x212A, 0x006B},   {0x212B, 0x00E5},
      {0x2160, 0x2170},   {0x24B6, 0x24D0},   {0xFF21, 0xFF41},   {0x10400, 0x10428},
      {0x1E900, 0x1E922}, {0x0031, 0x0031},   {0x4E00, 0x4E00},   {0xD800, 0xD800},
      {0xDFFF, 0xDFFF},   {0x10FFFF, 0x10FFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(simpleLowerCase(c.in), c.out) << std::hex << static_cast<unsigned>(c.in);
  }
}

// The rules compare upper-cased characters only with ASCII letters; upperAscii
// must agree with the full mapping wherever the full mapping lands in ASCII,
// and no BMP character may map outside the BMP (the 16-bit rules cut to 16
// bits).
TEST(CaseMapping, UpperCaseIntoAsciiIsKnownExactly) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const auto full = static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
    ASSERT_EQ(full, lumo::toUpper(c)) << std::hex << static_cast<unsigned>(c);
    if (full < 0x80) {
      EXPECT_EQ(upperAscii(c), full) << std::hex << static_cast<unsigned>(c);
    } else {
      EXPECT_GE(upperAscii(c), 0x80u) << std::hex << static_cast<unsigned>(c);
    }
    if (c <= 0xFFFF) {
      EXPECT_LE(full, 0xFFFFu);
      EXPECT_LE(simpleLowerCase(c), 0xFFFFu);
    }
  }
}

TEST(CaseMapping, FoldOverUtf8ChangesLengthsAndKeepsIllFormedBytes) {
  const struct {
    std::string_view in, out;
  } cases[] = {
      {"ABC", "abc"},
      {"\xC3\x89", "\xC3\xA9"},            // É
      {"\xC8\xBA", "\xE2\xB1\xA5"},        // U+023A grows to 3 bytes
      {"\xE2\x84\xAA", "k"},               // Kelvin sign shrinks to 1
      {"\xC4\xB0", "i"},                   // I with dot above
      {"\xC3(\xFF", "\xC3(\xFF"},          // ill-formed bytes stay
      {"\xED\xA0\x80", "\xED\xA0\x80"},    // an encoded surrogate stays
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},  // U+10400 -> U+10428
  };
  for (const auto& c : cases) {
    std::string out;
    locus::detail::CaseFold<char>::lowerInto(c.in, out);
    EXPECT_EQ(out, c.out);
  }
}

}  // namespace
