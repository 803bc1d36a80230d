/*
 * Compares the UTF-8 codec with a slow reference decoder built here from the definition of the
 * encoding. The reference gives the expected code point and length under each malformed-input
 * policy, and the exhaustive and random tests hold decodeOne to it. Tables with literal results
 * then cover the boundary values, whole texts and encoding, so that part does not depend on the
 * reference being right.
 */
#include "lumo/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using lumo::utf8::Decoded;
using lumo::utf8::Malformed;

// The loops below cover just the policies listed here. One added to the list also needs a case in
// reference(), which otherwise returns an empty Decoded.
constexpr Malformed kPolicies[] = {Malformed::Replace, Malformed::ReplaceEachByte, Malformed::EscapeBytes,
                                   Malformed::Reject};

// A decoder written from the definition rather than from the byte ranges:
// take the length the lead byte announces, assemble the bits, and refuse
// anything that is not the shortest form of a scalar value.
std::optional<Decoded> referenceWellFormed(std::string_view s) {
  // Needs a non-empty view, since the first byte is read before the size is tested. The cast keeps
  // bytes from 0x80 up from turning negative where char is signed.
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t n = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  if (n == 0 || s.size() < n) return std::nullopt;
  // The shift leaves the payload bits of the lead byte: for n = 3, 0x7F >> 3 is 0x0F, so 0xE2
  // contributes 2.
  char32_t cp = n == 1 ? b0 : b0 & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Indexed by sequence length: the smallest code point that needs that many bytes. C1 BF
  // assembles to 0x7F, below the 0x80 for two bytes, and is refused as overlong.
  const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < shortest[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return Decoded{cp, n};
}

// The maximal ill-formed subsequence: the longest proper prefix that some
// well-formed sequence starts with (filling it up with 0x80 bytes finds
// one whenever there is one), and at least one byte.
std::size_t referenceSubpart(std::string_view s) {
  // Counting down makes the longest prefix win. Three is the limit because a proper prefix of a
  // four-byte sequence has at most three bytes; a one-byte input skips the loop.
  for (std::size_t k = std::min<std::size_t>(3, s.size()); k >= 2; --k) {
    for (std::size_t total = k + 1; total <= 4; ++total) {
      std::string filled(s.substr(0, k));
      filled.append(total - k, '\x80');
      auto d = referenceWellFormed(filled);
      // The length must cover the whole filled string, or a shorter sequence at its front would
      // count as a match. E2 82 filled to E2 82 80 is well formed, giving 2; ED A0 80 is a
      // surrogate, so ED A0 gives 1.
      if (d && d->length == total) return k;
    }
  }
  return 1;
}

// Well-formed input gives the same result under each policy; the policy matters only after that.
// Length 0 under Reject means failure with nothing consumed.
Decoded reference(std::string_view s, Malformed policy) {
  if (auto d = referenceWellFormed(s)) return *d;
  switch (policy) {
    case Malformed::Replace: return {0xFFFD, referenceSubpart(s)};
    case Malformed::ReplaceEachByte: return {0xFFFD, 1};
    case Malformed::EscapeBytes: return {static_cast<char32_t>(0xDC00 + static_cast<unsigned char>(s[0])), 1};
    case Malformed::Reject: return {0, 0};
  }
  return {};
}

// Takes numbers so that zero bytes and bytes followed by hex digits can be written plainly; a
// string literal would end at the former and absorb the latter into its escape.
std::string bytes(std::initializer_list<int> bs) {
  std::string s;
  for (int b : bs) s += static_cast<char>(b);
  return s;
}

TEST(Utf8Codec, EverySequenceOfOneAndTwoBytesAgreesWithTheReference) {
  for (Malformed p : kPolicies) {
    // Covers 256 one-byte and 65,536 two-byte inputs for each policy.
    for (int a = 0; a < 256; ++a) {
      const std::string one = bytes({a});
      ASSERT_EQ(lumo::utf8::decodeOne(one, p), reference(one, p)) << a;
      for (int b = 0; b < 256; ++b) {
        const std::string two = bytes({a, b});
        ASSERT_EQ(lumo::utf8::decodeOne(two, p), reference(two, p)) << a << ' ' << b;
      }
    }
  }
}

TEST(Utf8Codec, RandomBytesAgreeWithTheReference) {
  std::mt19937 rng(20261219);
  // Lead bytes of longer sequences are drawn often, so that the boundaries
  // of their second bytes are met.
  const int interesting[] = {0xE0, 0xED, 0xF0, 0xF4, 0xF5, 0xC2, 0xC1, 0x80, 0xBF, 0x9F, 0xA0, 0x8F, 0x90};
  std::uniform_int_distribution<int> byte(0, 255), pick(0, 2), which(0, std::size(interesting) - 1), len(1, 12);
  for (int round = 0; round < 20000; ++round) {
    std::string s;
    // About one byte in three comes from the table; the others are uniform over all 256 values.
    for (int i = len(rng); i > 0; --i) s += static_cast<char>(pick(rng) == 0 ? interesting[which(rng)] : byte(rng));
    for (Malformed p : kPolicies) {
      std::string_view rest = s;
      while (!rest.empty()) {
        const Decoded got = lumo::utf8::decodeOne(rest, p);
        ASSERT_EQ(got, reference(rest, p));
        // Under Reject a malformed sequence has length 0, so the view would never shrink and the
        // loop would not end.
        if (got.length == 0) break;
        rest.remove_prefix(got.length);
      }
      // Validity must match strict decoding of the whole string, whichever policy the outer loop
      // has reached.
      EXPECT_EQ(lumo::utf8::isValid(s), lumo::utf8::decodeAll(s, Malformed::Reject).has_value());
    }
  }
}

TEST(Utf8Codec, Boundaries) {
  struct Case {
    std::string in;
    // Replace and EscapeBytes can consume different lengths: for the cut-off E2 82, Replace takes
    // both bytes as one U+FFFD, while EscapeBytes takes E2 alone and leaves 82 for the next call.
    Decoded replace, escape, reject;
  } cases[] = {
      {bytes({0x7F}), {0x7F, 1}, {0x7F, 1}, {0x7F, 1}},
      {bytes({0xC2, 0x80}), {0x80, 2}, {0x80, 2}, {0x80, 2}},
      {bytes({0xC1, 0xBF}), {0xFFFD, 1}, {0xDCC1, 1}, {0, 0}},            // overlong U+007F
      {bytes({0xDF, 0xBF}), {0x7FF, 2}, {0x7FF, 2}, {0x7FF, 2}},
      {bytes({0xE0, 0x9F, 0xBF}), {0xFFFD, 1}, {0xDCE0, 1}, {0, 0}},      // overlong U+07FF
      {bytes({0xE0, 0xA0, 0x80}), {0x800, 3}, {0x800, 3}, {0x800, 3}},
      {bytes({0xED, 0x9F, 0xBF}), {0xD7FF, 3}, {0xD7FF, 3}, {0xD7FF, 3}},
      {bytes({0xED, 0xA0, 0x80}), {0xFFFD, 1}, {0xDCED, 1}, {0, 0}},      // U+D800
      {bytes({0xED, 0xBF, 0xBF}), {0xFFFD, 1}, {0xDCED, 1}, {0, 0}},      // U+DFFF
      {bytes({0xEE, 0x80, 0x80}), {0xE000, 3}, {0xE000, 3}, {0xE000, 3}},
      {bytes({0xEF, 0xBF, 0xBF}), {0xFFFF, 3}, {0xFFFF, 3}, {0xFFFF, 3}},
      {bytes({0xF0, 0x8F, 0xBF, 0xBF}), {0xFFFD, 1}, {0xDCF0, 1}, {0, 0}},  // overlong U+FFFF
      {bytes({0xF0, 0x90, 0x80, 0x80}), {0x10000, 4}, {0x10000, 4}, {0x10000, 4}},
      {bytes({0xF4, 0x8F, 0xBF, 0xBF}), {0x10FFFF, 4}, {0x10FFFF, 4}, {0x10FFFF, 4}},
      {bytes({0xF4, 0x90, 0x80, 0x80}), {0xFFFD, 1}, {0xDCF4, 1}, {0, 0}},  // U+110000
      {bytes({0xF5, 0x80, 0x80, 0x80}), {0xFFFD, 1}, {0xDCF5, 1}, {0, 0}},
      {bytes({0xE2, 0x82}), {0xFFFD, 2}, {0xDCE2, 1}, {0, 0}},              // cut off
      {bytes({0xF0, 0x9F, 0x98}), {0xFFFD, 3}, {0xDCF0, 1}, {0, 0}},        // cut off
      {bytes({0xF0, 0x9F, 0x98, 0x41}), {0xFFFD, 3}, {0xDCF0, 1}, {0, 0}},  // broken off
      {bytes({0x80}), {0xFFFD, 1}, {0xDC80, 1}, {0, 0}},
      {"", {0, 0}, {0, 0}, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lumo::utf8::decodeOne(c.in, Malformed::Replace), c.replace) << testing::PrintToString(c.in);
    EXPECT_EQ(lumo::utf8::decodeOne(c.in, Malformed::EscapeBytes), c.escape) << testing::PrintToString(c.in);
    EXPECT_EQ(lumo::utf8::decodeOne(c.in, Malformed::Reject), c.reject) << testing::PrintToString(c.in);
  }
}

TEST(Utf8Codec, WholeTexts) {
  // C0 and AF are each malformed alone, while E2 82 is one truncated sequence. Replace therefore
  // gives three U+FFFD and ReplaceEachByte four.
  const std::string text = "a" + bytes({0xC0, 0xAF, 0xE2, 0x82}) + "\xC3\xA9";
  EXPECT_EQ(lumo::utf8::decodeAll(text, Malformed::Replace), std::u32string({U'a', 0xFFFD, 0xFFFD, 0xFFFD, 0xE9}));
  EXPECT_EQ(lumo::utf8::decodeAll(text, Malformed::ReplaceEachByte),
            std::u32string({U'a', 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xE9}));
  EXPECT_EQ(lumo::utf8::decodeAll(text, Malformed::EscapeBytes),
            std::u32string({U'a', 0xDCC0, 0xDCAF, 0xDCE2, 0xDC82, 0xE9}));
  // One malformed sequence fails the whole text; the valid characters around it are not returned.
  EXPECT_EQ(lumo::utf8::decodeAll(text, Malformed::Reject), std::nullopt);
  EXPECT_EQ(lumo::utf8::decodeAll("caf\xC3\xA9", Malformed::Reject), std::u32string(U"caf\u00e9"));
}

TEST(Utf8Codec, Encoding) {
  struct Case {
    char32_t cp;
    // Empty means that append must return false and leave the string as it was. The row for U+0000
    // gives its length explicitly, because a plain "\0" literal would make an empty string.
    std::string out;
  } cases[] = {{0, std::string(1, '\0')},  {0x7F, "\x7F"},         {0x80, "\xC2\x80"},
               {0x7FF, "\xDF\xBF"},        {0x800, "\xE0\xA0\x80"}, {0xD800, "\xED\xA0\x80"},
               {0xFFFF, "\xEF\xBF\xBF"},   {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
               {0x110000, ""}};
  for (const Case& c : cases) {
    std::string s;
    EXPECT_EQ(lumo::utf8::append(s, c.cp), !c.out.empty());
    EXPECT_EQ(s, c.out) << std::hex << std::uint32_t(c.cp);
  }
  std::string s;
  // An escape becomes its original single byte here, whereas the table above has append write a
  // surrogate as three bytes.
  EXPECT_TRUE(lumo::utf8::appendEscaped(s, 0xDCFF));
  EXPECT_TRUE(lumo::utf8::appendEscaped(s, 0xDC7F));  // below the escapes: a surrogate pattern
  EXPECT_EQ(s, "\xFF\xED\xB1\xBF");
}

// Every scalar value encodes and decodes back under every policy.
TEST(Utf8Codec, ScalarValuesRoundTrip) {
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    // Surrogates are not scalar values, and their three-byte patterns are malformed to the
    // decoder.
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    char buf[4];
    const std::size_t n = lumo::utf8::encodeOne(cp, buf);
    // The parentheses around Decoded{cp, n} keep the macro from splitting it at the comma.
    for (Malformed p : kPolicies) ASSERT_EQ(lumo::utf8::decodeOne(std::string_view(buf, n), p), (Decoded{cp, n}));
  }
}

// These checks run at compile time, so isValid and decodeOne must stay usable in constant
// expressions or this file stops building.
static_assert(lumo::utf8::isValid("caf\xC3\xA9"));
static_assert(!lumo::utf8::isValid("\xC0\xAF"));
static_assert(lumo::utf8::decodeOne("\xE2\x82" "a", Malformed::Replace) == Decoded{0xFFFD, 2});


}  // namespace
