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

TEST(CaseMapping, LowerCaseIsTheSimpleUnicodeMapping) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) {
      EXPECT_EQ(simpleLowerCase(c), c);
      continue;
    }
    ASSERT_EQ(simpleLowerCase(c), static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))))
        << std::hex << static_cast<unsigned>(c);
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
