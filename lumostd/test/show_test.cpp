/*
 * Pins the exact text that the display functions give for numbers, characters, strings,
 * containers, records and constructor calls. A case calls lumo::show, or passes a precedence
 * through showAt where parentheses matter, and compares the resulting string in full. Precedence
 * is the shared thread: negative numbers gain parentheses from 7, applied constructors and records
 * with fields from 11. Strings also go through lumo::read, so that escapes are tested in both
 * directions. The static assertions at the end fix at compile time which pointer and character
 * types can be displayed.
 */
#include "lumo/show.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "lumo/read.hpp"

namespace {

// The using-declaration and the unqualified call work together: built-in and standard types find
// the overloads in lumo, while Inner and Outer find theirs through argument-dependent lookup.
// Qualifying the call would lose the second group.
template <class T>
std::string showAt(int prec, const T& v) {
  std::string s;
  using lumo::showsPrec;
  showsPrec(s, prec, v);
  return s;
}

// The sign binds at 6, so -5 stays bare at 6 and becomes (-5) at 7, while 42 is bare even at 11.
// The extremes catch narrowing and sign mistakes: negating the smallest long long overflows, and
// an int8_t or uint8_t must print as a number, not as a character.
TEST(Show, Integers) {
  struct Case {
    long long v;
    int prec;
    const char* expected;
  } cases[] = {
      {0, 0, "0"},       {42, 11, "42"},     {-5, 0, "-5"},     {-5, 6, "-5"},
      {-5, 7, "(-5)"},   {-5, 11, "(-5)"},   {std::numeric_limits<long long>::min(), 0, "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(showAt(c.prec, c.v), c.expected) << c.v << " at " << c.prec;
  EXPECT_EQ(lumo::show(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
  EXPECT_EQ(lumo::show(std::int8_t{-128}), "-128");
  EXPECT_EQ(lumo::show(std::uint8_t{255}), "255");
  EXPECT_EQ(showAt(11, std::int16_t{-1}), "(-1)");
  EXPECT_EQ(showAt(11, 7u), "7");
}

TEST(Show, Bool) {
  EXPECT_EQ(lumo::show(true), "True");
  EXPECT_EQ(showAt(11, false), "False");
}

// Plain notation covers magnitudes from 0.1 up to but not including 10^7, and zero; others take
// one digit before the point and an exponent. So 9999999.0 stays plain while 1e7 becomes 1.0e7,
// and 0.09999999999999999 falls just below the lower bound. At least one digit follows the point.
TEST(Show, Doubles) {
  struct Case {
    double v;
    const char* expected;
  } cases[] = {
      {0.1, "0.1"},
      {5.0, "5.0"},
      {0.01, "1.0e-2"},
      {12345000.0, "1.2345e7"},
      {1e7, "1.0e7"},
      {9999999.0, "9999999.0"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.5, "1.5"},
      {123.456, "123.456"},
      {0.09999999999999999, "9.999999999999999e-2"},
      {1234567.5, "1234567.5"},
      {1e22, "1.0e22"},
      {0.3, "0.3"},
      {1.0 / 3.0, "0.3333333333333333"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
      {std::numeric_limits<double>::denorm_min(), "5.0e-324"},
      {1e-310, "1.0e-310"},
      {1.2345e-315, "1.2345e-315"},
      {-0.01, "-1.0e-2"},
      {10000000.5, "1.00000005e7"},
      {std::numeric_limits<double>::infinity(), "Infinity"},
      {-std::numeric_limits<double>::infinity(), "-Infinity"},
      {std::numeric_limits<double>::quiet_NaN(), "NaN"},
      {-2.5, "-2.5"},
  };
  for (const auto& c : cases) EXPECT_EQ(lumo::show(c.v), c.expected);
}

TEST(Show, NegativeFloatsTakeParenthesesAboveSix) {
  EXPECT_EQ(showAt(7, -2.5), "(-2.5)");
  EXPECT_EQ(showAt(6, -2.5), "-2.5");
  // Negative zero compares equal to zero, so a test of v < 0 would miss these parentheses; the
  // sign itself has to be examined.
  EXPECT_EQ(showAt(11, -0.0), "(-0.0)");
  EXPECT_EQ(showAt(11, -std::numeric_limits<double>::infinity()), "(-Infinity)");
  EXPECT_EQ(showAt(11, std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(showAt(11, 2.5), "2.5");
}

// A float must not be widened before its digits are chosen: 0.1f as a double would need
// 0.10000000149011612 to be told apart from its neighbours.
TEST(Show, FloatsUseTheirOwnShortestDigits) {
  EXPECT_EQ(lumo::show(0.1f), "0.1");
  EXPECT_EQ(lumo::show(3.4028235e38f), "3.4028235e38");
  EXPECT_EQ(lumo::show(1.0e-45f), "1.0e-45");
  EXPECT_EQ(showAt(7, -1.5f), "(-1.5)");
}

// Addresses are padded to 16 hexadecimal digits and take no parentheses, even at 11.
TEST(Show, Addresses) {
  EXPECT_EQ(lumo::show(lumo::Addr{0}), "0x0000000000000000");
  EXPECT_EQ(lumo::show(lumo::Addr{0x7ffdeadbeef0}), "0x00007ffdeadbeef0");
  EXPECT_EQ(showAt(11, lumo::Addr{~std::uintptr_t{0}}), "0xffffffffffffffff");
}

// Control characters up to 0x1F and 0x7F use their ASCII names unless a short escape such as \n
// exists; from 0x80 on the escape is the decimal code. Only the single quote needs escaping here,
// whereas in strings it is the double quote.
TEST(Show, CharLiterals) {
  struct Case {
    char32_t c;
    const char* expected;
  } cases[] = {
      {U'a', "'a'"},       {U'\'', "'\\''"},     {U'"', "'\"'"},       {U'\\', "'\\\\'"},
      {U'\n', "'\\n'"},    {U'\t', "'\\t'"},     {U'\a', "'\\a'"},     {U'\b', "'\\b'"},
      {U'\f', "'\\f'"},    {U'\r', "'\\r'"},     {U'\v', "'\\v'"},     {0, "'\\NUL'"},
      {1, "'\\SOH'"},      {0x0E, "'\\SO'"},     {0x1B, "'\\ESC'"},    {0x1F, "'\\US'"},
      {0x7F, "'\\DEL'"},   {0x80, "'\\128'"},    {0xE9, "'\\233'"},    {0x10FFFF, "'\\1114111'"},
      {0xDC80, "'\\56448'"}, {U' ', "' '"},
  };
  for (const auto& c : cases) EXPECT_EQ(lumo::show(c.c), c.expected) << std::uint32_t(c.c);
}

// An empty escape \& separates an escape from a following character that would extend it: \SO
// before H would read as \SOH, and \233 before 1 as \2331. A byte that is not part of valid UTF-8
// shows as 0xDC00 plus its value, so 0xFF gives 56320 + 255 = 56575.
TEST(Show, StringLiterals) {
  struct Case {
    std::string s;
    const char* expected;
  } cases[] = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"a\"b", "\"a\\\"b\""},
      {"it's", "\"it's\""},
      {"back\\slash", "\"back\\\\slash\""},
      {"line\nfeed\ttab", "\"line\\nfeed\\ttab\""},
      {"\x0eH", "\"\\SO\\&H\""},
      {"\x0e" "A", "\"\\SOA\""},
      {"\x0e", "\"\\SO\""},
      {std::string("\0" "1", 2), "\"\\NUL1\""},
      {"\xc3\xa9" "1", "\"\\233\\&1\""},
      {"\xc3\xa9x", "\"\\233x\""},
      {"\x7f" "1", "\"\\DEL1\""},
      {"\xff", "\"\\56575\""},
      {"\xe2\x82", "\"\\56546\\56450\""},
      {"\xf0\x9f\x98\x80", "\"\\128512\""},
      {"\x01\x02\x1f", "\"\\SOH\\STX\\US\""},
  };
  for (const auto& c : cases) EXPECT_EQ(lumo::show(c.s), c.expected);
  EXPECT_EQ(lumo::show("const char"), "\"const char\"");
}

// Every string literal prints back as it was read, lone surrogates included.
TEST(Show, StringLiteralsReadBackUnchanged) {
  const char* literals[] = {
      "\"\\55296\"",          // the first high surrogate alone
      "\"\\56319x\\57343\"",  // the last high and the last low surrogate
      "\"\\56320\\&1\"",      // a low surrogate, then a digit
      "\"\\55357\\56832\"",   // a pair written as two escapes stays two
      "\"\\56448\\56575\"",   // the escapes of single bytes 0x80 and 0xFF
      "\"\\128512\\233\"",
  };
  for (const char* text : literals) {
    auto s = lumo::read<std::string>(text);
    ASSERT_TRUE(s) << text;
    EXPECT_EQ(lumo::show(*s), text);
  }
  EXPECT_EQ(lumo::show(std::string("\xed\xa0")), "\"\\56557\\56480\"");  // cut off
  // Decoding these three bytes as one surrogate would print \56448, the same text as the lone byte
  // 0x80, and reading could not tell them apart. Each byte is therefore escaped separately.
  EXPECT_EQ(lumo::show(std::string("\xed\xb2\x80")), "\"\\56557\\56498\\56448\"");  // U+DC80 is a byte's
  // Here the round trip starts from bytes, covering encoded surrogates and sequences whose third
  // byte is no continuation byte.
  for (const std::string bytes : {"\xed\xa0\x80", "\xed\xb2\x80", "\xed\xbf\xbf!", "\xed\xa0\x41", "\xed\x9f\x41"})
    EXPECT_EQ(lumo::read<std::string>(lumo::show(bytes)), bytes);
  EXPECT_EQ(lumo::show(std::u32string(U"\u00e9" U"2")), "\"\\233\\&2\"");
  std::string out = "keep:";
  lumo::showStringLiteral(out, "x");
  EXPECT_EQ(out, "keep:\"x\"");
}

// List and tuple elements are shown at precedence 0, since brackets and commas already delimit
// them, so -2 stays bare. The argument of Just is shown at 11, hence Just (-3) and Just (Just 1),
// but Just [-1].
TEST(Show, Containers) {
  EXPECT_EQ(lumo::show(std::vector<int>{}), "[]");
  EXPECT_EQ(lumo::show(std::vector<int>{1, -2, 3}), "[1,-2,3]");
  EXPECT_EQ(showAt(11, std::vector<int>{-1}), "[-1]");
  EXPECT_EQ(lumo::show(std::vector<std::string>{"a", "b"}), "[\"a\",\"b\"]");
  EXPECT_EQ(lumo::show(std::optional<int>{}), "Nothing");
  EXPECT_EQ(showAt(11, std::optional<int>{}), "Nothing");
  EXPECT_EQ(lumo::show(std::optional<int>{3}), "Just 3");
  EXPECT_EQ(lumo::show(std::optional<int>{-3}), "Just (-3)");
  EXPECT_EQ(showAt(10, std::optional<int>{3}), "Just 3");
  EXPECT_EQ(showAt(11, std::optional<int>{-3}), "(Just (-3))");
  EXPECT_EQ(lumo::show(std::optional<std::optional<int>>{std::optional<int>{1}}), "Just (Just 1)");
  EXPECT_EQ(lumo::show(std::optional<std::vector<int>>{std::vector<int>{-1}}), "Just [-1]");
  EXPECT_EQ(lumo::show(std::vector<std::optional<double>>{{-1.5}, {}}), "[Just (-1.5),Nothing]");
  EXPECT_EQ(lumo::show(std::pair<int, bool>{-1, true}), "(-1,True)");
  EXPECT_EQ(showAt(11, std::pair<int, bool>{-1, true}), "(-1,True)");
  EXPECT_EQ(lumo::show(std::tuple<int, std::string, char32_t>{1, "x", U'y'}), "(1,\"x\",'y')");
  EXPECT_EQ(lumo::show(std::optional<std::pair<int, int>>{{1, 2}}), "Just (1,2)");
}

struct Inner {
  int a;
  std::optional<int> b;
};
// Passing prec on lets the writer decide on outer parentheses; field values start again at 0, so a
// = -1 has none. The call to finish comes last, after the fields, to complete the text.
void showsPrec(std::string& out, int prec, const Inner& v) {
  lumo::RecordWriter(out, prec, "Inner").field("a", v.a).field("b", v.b).finish();
}

struct Outer {
  std::vector<Inner> inners;
  std::optional<Inner> maybe;
};
void showsPrec(std::string& out, int prec, const Outer& v) {
  lumo::RecordWriter(out, prec, "Outer").field("inners", v.inners).field("maybe", v.maybe).finish();
}

TEST(Show, Records) {
  Inner i{-1, -2};
  EXPECT_EQ(lumo::show(i), "Inner {a = -1, b = Just (-2)}");
  EXPECT_EQ(showAt(10, i), "Inner {a = -1, b = Just (-2)}");
  EXPECT_EQ(showAt(11, i), "(Inner {a = -1, b = Just (-2)})");
  Outer o{{{1, {}}, {2, 3}}, Inner{4, {}}};
  EXPECT_EQ(lumo::show(o),
            "Outer {inners = [Inner {a = 1, b = Nothing},Inner {a = 2, b = Just 3}], "
            "maybe = Just (Inner {a = 4, b = Nothing})}");
  // Without fields there are no braces, and no parentheses either, even at 11.
  std::string s;
  lumo::RecordWriter(s, 11, "Empty").finish();
  EXPECT_EQ(s, "Empty");
  s.clear();
  // The callback appends its text directly, so <raw> appears without the quotes a string value
  // would get.
  lumo::RecordWriter(s, 0, "Custom").fieldWith("raw", [](std::string& out) { out += "<raw>"; }).finish();
  EXPECT_EQ(s, "Custom {raw = <raw>}");
}

// Arguments are shown at 11, giving (-1) and (Just 2), and the whole call is wrapped only above
// 10. With no arguments the name stands alone at any precedence tested here.
TEST(Show, Constructors) {
  std::string s;
  lumo::showConstructor(s, 11, "WhatNextUnknownValue", 7);
  EXPECT_EQ(s, "(WhatNextUnknownValue 7)");
  s.clear();
  lumo::showConstructor(s, 10, "Pair", -1, std::optional<int>{2});
  EXPECT_EQ(s, "Pair (-1) (Just 2)");
  s.clear();
  lumo::showConstructor(s, 11, "Unit");
  EXPECT_EQ(s, "Unit");
}

}  // namespace

namespace {
// The qualified name switches off argument-dependent lookup, so this asks about lumo's own
// overloads only. Implicit conversions matter: int* converts to bool and char promotes to int, so
// either could slip into an overload meant for another type and print misleading text.
template <class T>
concept ShowableValue = requires(std::string& s, T v) { lumo::showsPrec(s, 0, v); };
static_assert(ShowableValue<const char*>);
static_assert(ShowableValue<char*>);
static_assert(!ShowableValue<int*>, "a pointer must not show as a bool");
static_assert(!ShowableValue<const void*>);
static_assert(!ShowableValue<char>, "a plain char is neither a character nor a number");
}  // namespace
