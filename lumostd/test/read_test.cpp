/*
 * Drives the text reader over literals, containers, records and user-defined types, mostly through
 * tables in which std::nullopt marks text that must be refused. read<T> has to use up the whole
 * input, whereas readsPrec takes one value from a Reader at a given precedence. The types declared
 * between the tests join in through overloads found by argument-dependent lookup or through
 * lumo::Form. Round-trip tests feed the output of lumo::show back to read, so they tie the two
 * directions together.
 */
#include "lumo/read.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "lumo/show.hpp"
#include "lumo/unicode.hpp"

namespace {

using lumo::read;

TEST(Read, Integers) {
  struct Case {
    const char* text;
    std::optional<int> expected;
  } cases[] = {
      {"0", 0},           {"42", 42},         {"-5", -5},          {"- 5", -5},
      {"(-5)", -5},       {" ( ( 7 ) ) ", 7}, {"\n12\n", 12},      {"0x1F", 31},
      {"0X1f", 31},       {"0o17", 15},       {"2147483647", 2147483647},
      {"-2147483648", std::numeric_limits<int>::min()},
      {"2147483648", std::nullopt},           {"-2147483649", std::nullopt},
      {"1.5", std::nullopt},                  {"1e3", std::nullopt},
      {"", std::nullopt}, {"  ", std::nullopt}, {"(1", std::nullopt}, {"1)", std::nullopt},
      {"1 2", std::nullopt}, {"--1", std::nullopt}, {"abc", std::nullopt}, {"()", std::nullopt},
      {"0x", std::nullopt},
  };
  // Overflow is a refusal and not a wrapped value: 2147483647 reads as int, 2147483648 does not. A
  // minus sign may stand apart from its digits, and an exponent is refused even where the value is
  // whole, as in 1e3.
  for (const auto& c : cases) EXPECT_EQ(read<int>(c.text), c.expected) << c.text;
  EXPECT_EQ(read<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(read<std::uint64_t>("18446744073709551616"), std::nullopt);
  EXPECT_EQ(read<std::uint8_t>("255"), 255);
  EXPECT_EQ(read<std::uint8_t>("300"), std::nullopt);
  // For unsigned types the value decides and not the sign: -1 is out of range, but -0 is simply 0.
  EXPECT_EQ(read<unsigned>("-1"), std::nullopt);
  EXPECT_EQ(read<unsigned>("-0"), 0u);
  EXPECT_EQ(read<long long>("-9223372036854775808"), std::numeric_limits<long long>::min());
  EXPECT_EQ(read<std::int8_t>("-128"), -128);
}

TEST(Read, NegativeNumbersNeedParenthesesAboveSix) {
  lumo::Reader r("-5");
  int v = 0;
  EXPECT_FALSE(lumo::readsPrec(r, 7, v));
  // A failed read leaves the position where it was, which is what lets the next line retry the
  // same reader at precedence 6.
  EXPECT_EQ(r.position(), 0u);
  EXPECT_TRUE(lumo::readsPrec(r, 6, v));
  EXPECT_EQ(v, -5);
  lumo::Reader p("(-5)");
  // Parentheses start afresh at the lowest precedence, so the negative number inside them is
  // accepted even at 11.
  EXPECT_TRUE(lumo::readsPrec(p, 11, v));
  double d = 0;
  lumo::Reader q("-2.5");
  EXPECT_FALSE(lumo::readsPrec(q, 11, d));
}

TEST(Read, AnyNumberOfRedundantParentheses) {
  // Wraps core in n pairs, so nested(2, "1") gives "((1))".
  auto nested = [](std::size_t n, const std::string& core) {
    return std::string(n, '(') + core + std::string(n, ')');
  };
  // A million levels: a reader that recursed once per parenthesis would
  // exhaust the stack long before.
  constexpr std::size_t deep = 1000000;
  EXPECT_EQ(read<int>(nested(257, "1")), 1);
  EXPECT_EQ(read<int>(nested(deep, "-1")), -1);
  EXPECT_EQ(read<std::optional<int>>(nested(deep, "Just 3")), std::optional<int>(3));
  // The innermost parenthesis belongs to the pair itself and the million outside it are redundant;
  // the reader can tell them apart only by what follows.
  EXPECT_EQ((read<std::pair<int, int>>(nested(deep, "(1,2)"))), (std::pair<int, int>{1, 2}));
  EXPECT_EQ(read<std::vector<int>>(nested(deep, "[1,2]")), (std::vector<int>{1, 2}));
  // The pairs must match.
  EXPECT_EQ(read<int>(std::string(deep, '(') + "1" + std::string(deep - 1, ')')), std::nullopt);
  // One closing parenthesis too many must fail as well, here because input is left over after a
  // complete value.
  EXPECT_EQ(read<int>(std::string(deep - 1, '(') + "1" + std::string(deep, ')')), std::nullopt);
  EXPECT_EQ((read<std::pair<int, int>>(std::string(600, '('))), std::nullopt);
  // Inside a pair, each element keeps its own parentheses.
  EXPECT_EQ((read<std::pair<int, int>>("(((1)),((2)))")), (std::pair<int, int>{1, 2}));
  // The outermost parentheses form the outer pair. Its first element is ((1,2)), an inner pair
  // with one redundant layer, and its second is 3.
  EXPECT_EQ((read<std::pair<std::pair<int, int>, int>>("(((1,2)),3)")),
            (std::pair<std::pair<int, int>, int>{{1, 2}, 3}));
}

TEST(Read, Doubles) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"0.1", 0.1},
      {"5.0", 5.0},
      {"5", 5.0},
      {"1.0e-2", 0.01},
      {"1.2345e7", 12345000.0},
      {"1E7", 1e7},
      {"1e+7", 1e7},
      {"-2.5", -2.5},
      {"(-2.5)", -2.5},
      {"1.7976931348623157e308", std::numeric_limits<double>::max()},
      {"5.0e-324", std::numeric_limits<double>::denorm_min()},
      {"Infinity", std::numeric_limits<double>::infinity()},
      {"-Infinity", -std::numeric_limits<double>::infinity()},
      {"1e400", std::numeric_limits<double>::infinity()},
      {"123456789e400", std::numeric_limits<double>::infinity()},
      {"0.0000001e-400", 0.0},
      {"1e-400", 0.0},
      {"0x10", 16.0},
  };
  // Unlike the integers, a magnitude out of range is not a refusal: 1e400 becomes infinity and
  // 1e-400 becomes zero.
  for (const auto& c : cases) EXPECT_EQ(read<double>(c.text), c.expected) << c.text;
  auto nan = read<double>("NaN");
  ASSERT_TRUE(nan);
  // NaN is unequal to itself, so it cannot sit in the table above. Negative zero is checked apart
  // for the opposite reason: it equals 0.0, and only the sign bit tells them apart.
  EXPECT_TRUE(std::isnan(*nan));
  auto negZero = read<double>("-0.0");
  ASSERT_TRUE(negZero);
  EXPECT_TRUE(std::signbit(*negZero));
  // Digits are required on both sides of the point and after the e. "Infinityx" fails because the
  // letters run on into one longer word.
  for (const char* bad : {"1.", ".5", "1e", "e5", "- Infinityx", "1.0.0", "Inf"})
    EXPECT_EQ(read<double>(bad), std::nullopt) << bad;
  EXPECT_EQ(read<float>("3.4028235e38"), std::numeric_limits<float>::max());
  EXPECT_EQ(read<float>("0.1"), 0.1f);
}

TEST(Read, DoublesRoundTripThroughTheDisplay) {
  // The fixed seed repeats the same values on each run, and random bit patterns spread over the
  // whole range of exponents, unlike evenly spaced numbers.
  std::mt19937_64 rng(7);
  for (int i = 0; i < 2000; ++i) {
    std::uint64_t bits = rng();
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (std::isnan(d)) continue;
    std::string shown = lumo::show(d);
    auto back = read<double>(shown);
    ASSERT_TRUE(back) << shown;
    // Comparing bytes also catches a lost sign on zero, which == would let pass.
    EXPECT_EQ(std::memcmp(&*back, &d, sizeof d), 0) << shown;
  }
  // 9999999.0 and 1e7 sit on either side of the switch in the display: the first is written
  // "9999999.0", the second "1.0e7".
  for (double d : {0.1, 1e7, 9999999.0, 1e-310, -0.0, 123456.789e-20}) EXPECT_EQ(read<double>(lumo::show(d)), d);
}

TEST(Read, BoolsAndAddresses) {
  EXPECT_EQ(read<bool>("True"), true);
  EXPECT_EQ(read<bool>(" (False) "), false);
  EXPECT_EQ(read<bool>("true"), std::nullopt);
  EXPECT_EQ(read<bool>("Trueish"), std::nullopt);
  // This is the form the display gives an address, 0x and sixteen hexadecimal digits; a plain
  // decimal number is refused.
  EXPECT_EQ(read<lumo::Addr>("0x00007ffdeadbeef0"), lumo::Addr{0x7ffdeadbeef0});
  EXPECT_EQ(read<lumo::Addr>("42"), std::nullopt);
}

TEST(Read, CharLiterals) {
  struct Case {
    const char* text;
    std::optional<char32_t> expected;
  } cases[] = {
      {"'a'", U'a'},          {"'\\''", U'\''},      {"'\"'", U'"'},       {"'\\\"'", U'"'},
      {"'\\\\'", U'\\'},      {"'\\n'", U'\n'},      {"'\\NUL'", 0},       {"'\\SOH'", 1},
      {"'\\SO'", 0x0E},       {"'\\DEL'", 0x7F},     {"'\\SP'", U' '},     {"'\\233'", 0xE9},
      {"'\\x41'", U'A'},      {"'\\o101'", U'A'},    {"'\\^A'", 1},        {"'\\^@'", 0},
      {"'\\^['", 0x1B},       {"'\\^_'", 0x1F},      {"'\\1114111'", 0x10FFFF},
      {"'\\xdcff'", 0xDCFF},  {"'\xc3\xa9'", 0xE9},  {"('x')", U'x'},
      {"'\\1114112'", std::nullopt}, {"'\\x110000'", std::nullopt}, {"'\\&'", std::nullopt},
      {"'ab'", std::nullopt}, {"''", std::nullopt},  {"'''", std::nullopt}, {"'a", std::nullopt},
      {"'\\q'", std::nullopt}, {"'\\^a'", std::nullopt}, {"'\\ \\'", std::nullopt},
      {"'\n'", std::nullopt},
  };
  // A caret escape is the code of its character less 64: \^A is 65 - 64 = 1 and \^[ is 91 - 64 =
  // 27. The escape \& and a gap between backslashes stand for no character, so neither can fill a
  // character literal.
  for (const auto& c : cases) EXPECT_EQ(read<char32_t>(c.text), c.expected) << c.text;
}

// Escapes take the longest match, which is why \& matters: "\SOH" is the single character 1, while
// "\SO\&H" is 0x0E followed by H. Likewise "\233\&1" keeps the digit 1 out of the number.
TEST(Read, StringLiterals) {
  struct Case {
    const char* text;
    std::optional<std::string> expected;
  } cases[] = {
      {"\"\"", ""},
      {"\"abc\"", "abc"},
      {"\"a\\\"b\"", "a\"b"},
      {"\"\\'\"", "'"},
      {"\"\\SO\\&H\"", "\x0eH"},
      {"\"\\SOH\"", "\x01"},
      {"\"\\233\\&1\"", "\xc3\xa9" "1"},
      {"\"\\x41\\o102\\67\\^C\\DEL\"", "ABC\x03\x7f"},
      {"\"a\\   \n  \\b\"", "ab"},
      {"\"\\&\\&\"", ""},
      {"\"\\56575\"", "\xff"},
      {"\"\\128512\"", "\xf0\x9f\x98\x80"},
      {"\"raw \xc3\xa9 \xff\"", "raw \xc3\xa9 \xff"},
      {"(\"x\")", "x"},
      {"\"abc", std::nullopt},
      {"\"\\\"", std::nullopt},
      {"\"\\ x\"", std::nullopt},
      {"\"\\1114112\"", std::nullopt},
      {"\"a\" \"b\"", std::nullopt},
      {"\"a\nb\"", std::nullopt},  // a raw line feed: the literal ends on its line
      {"\"a\r\tb\"", "a\r\tb"},
  };
  // Code point 56575 is 0xDCFF, a byte escape, so it becomes the single byte 0xFF. A gap, meaning
  // white space between two backslashes, adds nothing, but one that is not closed makes the
  // literal fail.
  for (const auto& c : cases) EXPECT_EQ(read<std::string>(c.text), c.expected) << c.text;
  EXPECT_EQ(read<std::u32string>("\"\\233x\""), std::u32string(U"\u00e9x"));
}

// Random strings of ASCII, control characters, non-ASCII text and stray
// bytes: the display reads back to the same bytes.
TEST(Read, RandomStringsRoundTrip) {
  std::mt19937 rng(12345);
  // The pieces are chosen to interact when they meet: 0x0E before H and a numeric escape before a
  // digit need a separator, and a stray 0xC3 before 0x80 joins into one valid character. The last
  // piece is the three-byte pattern of the surrogate U+D800. The zero byte needs the count
  // constructor, since a C string would end at it.
  const std::string pieces[] = {"a", "H", "1", "9", "\"", "'", "\\", "&", " ", "\n", "\x0e", "\x7f",
                                "\x01", std::string(1, '\0'), "\xc3\xa9", "\xe2\x82\xac",
                                "\xf0\x9f\x98\x80", "\xff", "\x80", "\xc3", "\xed\xa0\x80"};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1), len(0, 12);
  for (int i = 0; i < 3000; ++i) {
    std::string s;
    for (std::size_t n = len(rng); n > 0; --n) s += pieces[pick(rng)];
    std::string shown = lumo::show(s);
    EXPECT_EQ(read<std::string>(shown), s) << shown;
  }
  // Single characters are covered without gaps up to 0x2FF, which takes in the control characters
  // and the change from literal to numeric output at 0x7F.
  for (char32_t c = 0; c < 0x300; ++c) EXPECT_EQ(read<char32_t>(lumo::show(c)), c) << std::uint32_t(c);
  for (char32_t c : {char32_t{0xDC80}, char32_t{0xFFFF}, char32_t{0x10FFFF}})
    EXPECT_EQ(read<char32_t>(lumo::show(c)), c);
}

TEST(Read, Containers) {
  using OI = std::optional<int>;
  struct Case {
    const char* text;
    std::optional<OI> expected;
  } optCases[] = {
      {"Nothing", OI{}},       {"Just 3", OI{3}},          {"Just (-3)", OI{-3}},
      {"(Just (3))", OI{3}},   {"((Nothing))", OI{}},      {"Just\n  3", OI{3}},
      {"Just -3", std::nullopt}, {"Just", std::nullopt},   {"Just 3 4", std::nullopt},
      {"Nothing 3", std::nullopt},
  };
  // The argument of Just is read at precedence 11, so "Just (-3)" is accepted and "Just -3" is
  // not. "Just 3 4" fails because the 4 is left over.
  for (const auto& c : optCases) EXPECT_EQ(read<OI>(c.text), c.expected) << c.text;

  lumo::Reader r("Just 3");
  OI v;
  // An application with an argument binds at 10 and is refused at 11. The reader has not moved, so
  // the next line can read the same text at 10.
  EXPECT_FALSE(lumo::readsPrec(r, 11, v));
  EXPECT_TRUE(lumo::readsPrec(r, 10, v));
  lumo::Reader n("Nothing");
  EXPECT_TRUE(lumo::readsPrec(n, 11, v));
  // v still held 3 from the read before, so this also shows that Nothing clears an old value.
  EXPECT_EQ(v, std::nullopt);

  EXPECT_EQ(read<std::optional<OI>>("Just (Just 1)"), std::optional<OI>(OI{1}));
  EXPECT_EQ(read<std::optional<OI>>("Just Just 1"), std::nullopt);
  EXPECT_EQ(read<std::vector<int>>("[]"), std::vector<int>{});
  // The brackets already delimit the elements, so -2 needs no parentheses here, although it would
  // after Just.
  EXPECT_EQ(read<std::vector<int>>(" [ 1 , -2 ,(3)] "), (std::vector<int>{1, -2, 3}));
  EXPECT_EQ(read<std::vector<int>>("([1])"), std::vector<int>{1});
  EXPECT_EQ(read<std::vector<int>>("[1,]"), std::nullopt);
  EXPECT_EQ(read<std::vector<int>>("[,1]"), std::nullopt);
  EXPECT_EQ(read<std::vector<int>>("[1 2]"), std::nullopt);
  EXPECT_EQ(read<std::vector<std::string>>("[\"a\",\"b\"]"), (std::vector<std::string>{"a", "b"}));
  using P = std::pair<int, bool>;
  EXPECT_EQ(read<P>("(-1,True)"), (P{-1, true}));
  EXPECT_EQ(read<P>("((-1,True))"), (P{-1, true}));
  EXPECT_EQ(read<P>("((-1),(True))"), (P{-1, true}));
  // Without a comma the parentheses are merely redundant ones around a number, not a pair.
  EXPECT_EQ(read<P>("(-1)"), std::nullopt);
  EXPECT_EQ(read<P>("(-1,True,3)"), std::nullopt);
  using T = std::tuple<int, std::string, char32_t>;
  EXPECT_EQ(read<T>("(1, \"x\", 'y')"), (T{1, "x", U'y'}));
  EXPECT_EQ(read<T>("(1, \"x\")"), std::nullopt);
  using OP = std::optional<std::pair<int, int>>;
  EXPECT_EQ(read<OP>("Just (1,2)"), (OP{{1, 2}}));
}

struct Inner {
  int a = 0;
  std::optional<int> b;
  friend bool operator==(const Inner&, const Inner&) = default;
};
// Argument-dependent lookup finds this overload because Inner is declared in the same namespace.
// Field names and their order must agree with the reader below, which refuses reordered fields.
void showsPrec(std::string& out, int prec, const Inner& v) {
  lumo::RecordWriter(out, prec, "Inner").field("a", v.a).field("b", v.b).finish();
}
bool readsPrec(lumo::Reader& r, int prec, Inner& v) {
  return lumo::RecordReader(r, prec, "Inner").field("a", v.a).field("b", v.b).finish();
}

enum class Colour { Red, Green };
void showsPrec(std::string& out, int, Colour c) { out += c == Colour::Red ? "Red" : "Green"; }
bool readsPrec(lumo::Reader& r, int, Colour& c) {
  // The index of the matching name is cast to Colour, so this list must follow the order of the
  // enumerators: "Green" at index 1 is Colour::Green. Without a match c keeps its value.
  auto i = lumo::readConstructorName(r, {"Red", "Green"});
  if (i) c = static_cast<Colour>(*i);
  return i.has_value();
}

struct Outer {
  std::vector<Inner> inners;
  std::optional<Inner> maybe;
  Colour colour = Colour::Red;
  friend bool operator==(const Outer&, const Outer&) = default;
};
void showsPrec(std::string& out, int prec, const Outer& v) {
  lumo::RecordWriter(out, prec, "Outer")
      .field("inners", v.inners)
      .field("maybe", v.maybe)
      .field("colour", v.colour)
      .finish();
}
bool readsPrec(lumo::Reader& r, int prec, Outer& v) {
  return lumo::RecordReader(r, prec, "Outer")
      .field("inners", v.inners)
      .field("maybe", v.maybe)
      .field("colour", v.colour)
      .finish();
}

TEST(Read, Records) {
  struct Case {
    const char* text;
    std::optional<Inner> expected;
  } cases[] = {
      {"Inner {a = 1, b = Nothing}", Inner{1, {}}},
      {"Inner{a=1,b=Just 2}", Inner{1, 2}},
      {"  Inner\n{\n a\n =\n -1\n ,\n b = Just (-2)\n}\n", Inner{-1, -2}},
      {"((Inner {a = (1), b = (Just 2)}))", Inner{1, 2}},
      {"Inner {a = 1}", std::nullopt},                         // missing
      {"Inner {a = 1, b = Nothing, c = 3}", std::nullopt},     // extra
      {"Inner {a = 1, bb = Nothing}", std::nullopt},           // misspelt
      {"Inner {b = Nothing, a = 1}", std::nullopt},            // reordered
      {"Inner {a = 1, b = Nothing", std::nullopt},
      {"Innr {a = 1, b = Nothing}", std::nullopt},
      {"(Inner {a = 1, b = Nothing}", std::nullopt},
      {"Inner {a = 1, b = Just -2}", std::nullopt},
      {"Inner {a = 1 b = Nothing}", std::nullopt},
      {"Inner {a=-1, b = Nothing}", std::nullopt},             // "=-" is one lexeme
  };
  // White space, line feeds included, may stand between lexemes or be left out, yet names, order
  // and number of fields are fixed: a missing, extra, misspelt or swapped field fails the whole
  // record.
  for (const auto& c : cases) EXPECT_EQ(read<Inner>(c.text), c.expected) << c.text;
}

TEST(Read, RecordPrecedence) {
  Inner v;
  lumo::Reader r11("Inner {a = 1, b = Nothing}");
  EXPECT_TRUE(readsPrec(r11, 11, v));
  lumo::Reader r12("Inner {a = 1, b = Nothing}");
  // A record binds one level tighter than an application: it is read bare at 11 but needs
  // parentheses at 12. The refusal leaves the position at the start.
  EXPECT_FALSE(readsPrec(r12, 12, v));
  EXPECT_EQ(r12.position(), 0u);
  lumo::Reader p12("(Inner {a = 1, b = Nothing})");
  EXPECT_TRUE(readsPrec(p12, 12, v));
  // A record may follow Just with or without parentheses.
  EXPECT_EQ(read<std::optional<Inner>>("Just Inner {a = 1, b = Nothing}"), (Inner{1, {}}));
  EXPECT_EQ(read<std::optional<Inner>>("Just (Inner {a = 1, b = Nothing})"), (Inner{1, {}}));
}

TEST(Read, NestedRecordsRoundTrip) {
  Outer o{{{1, {}}, {-2, -3}}, Inner{4, 5}, Colour::Green};
  std::string shown = lumo::show(o);
  EXPECT_EQ(read<Outer>(shown), o) << shown;
  // The default Outer adds the cases that o lacks: an empty list, an absent record and the first
  // enumerator.
  EXPECT_EQ(read<std::vector<Outer>>(lumo::show(std::vector<Outer>{o, Outer{}})),
            (std::vector<Outer>{o, Outer{}}));
  EXPECT_EQ(read<std::optional<Outer>>(lumo::show(std::optional<Outer>{o})), std::optional<Outer>{o});
  EXPECT_EQ(read<Colour>("(Green)"), Colour::Green);
  EXPECT_EQ(read<Colour>("Blue"), std::nullopt);
}

struct Unknown {
  std::int64_t value = 0;
};
// The name and its argument form an application, so the parentheses around a negative argument and
// around the whole follow the same rules as for Just.
bool readsPrec(lumo::Reader& r, int prec, Unknown& v) {
  return lumo::readConstructor(r, prec, "UnknownValue", v.value);
}

TEST(Read, RecordInAnyNumberOfParentheses) {
  const std::size_t deep = 1000000;
  const std::string text = std::string(deep, '(') + "Inner {a = 1, b = Just ((2))}" + std::string(deep, ')');
  EXPECT_EQ(read<Inner>(text), (Inner{1, 2}));
  // Dropping only the last closing parenthesis must still be noticed after a million levels and a
  // complete record.
  EXPECT_EQ(read<Inner>(text.substr(0, text.size() - 1)), std::nullopt);
  EXPECT_EQ(read<std::optional<Inner>>("Just " + text), (Inner{1, 2}));
}

TEST(Read, Constructors) {
  // Unknown has no equality operator, so its field is compared. value() throws on an empty
  // optional, which fails the test instead of reading an absent object.
  EXPECT_EQ(read<Unknown>("UnknownValue 7").value().value, 7);
  EXPECT_EQ(read<Unknown>("UnknownValue (-7)").value().value, -7);
  EXPECT_EQ(read<Unknown>("UnknownValue -7"), std::nullopt);
  EXPECT_EQ(read<Unknown>("UnknownValue"), std::nullopt);
  EXPECT_EQ(read<std::optional<Unknown>>("Just (UnknownValue 7)").value().value().value, 7);
  // An application is not a valid argument without parentheses, in contrast to a record, which may
  // follow Just directly.
  EXPECT_EQ(read<std::optional<Unknown>>("Just UnknownValue 7"), std::nullopt);
}

TEST(Reader, Lexemes) {
  lumo::Reader r(" foo_1' -> (x) 'c' \"s\" 1.5e3 0x1F {");
  struct Expect {
    lumo::LexemeKind kind;
    const char* text;
  } expected[] = {
      {lumo::LexemeKind::Ident, "foo_1'"}, {lumo::LexemeKind::Punct, "->"}, {lumo::LexemeKind::Punct, "("},
      {lumo::LexemeKind::Ident, "x"},      {lumo::LexemeKind::Punct, ")"},  {lumo::LexemeKind::Char, "'c'"},
      {lumo::LexemeKind::String, "\"s\""}, {lumo::LexemeKind::Number, "1.5e3"},
      {lumo::LexemeKind::Number, "0x1F"},  {lumo::LexemeKind::Punct, "{"},  {lumo::LexemeKind::End, ""},
  };
  // Each lex() call carries on where the last one stopped, so the table must list the lexemes in
  // order. Quotes stay part of the text of a literal, and the end of input is a lexeme of its own
  // with empty text.
  for (const auto& e : expected) {
    auto lx = r.lex();
    ASSERT_TRUE(lx) << e.text;
    EXPECT_EQ(lx->kind, e.kind) << e.text;
    EXPECT_EQ(lx->text, e.text);
  }
  lumo::Reader bad("  \"open");
  EXPECT_EQ(bad.lex(), std::nullopt);
  // The failure also gives back the two leading spaces, so the position is 0 and not 2.
  EXPECT_EQ(bad.position(), 0u);
  lumo::Reader sp("\xc2\xa0\xe2\x80\x83x");  // no-break space, em space
  // Both spaces take several bytes in UTF-8, so skipping them requires decoding code points and
  // not testing single bytes.
  EXPECT_TRUE(sp.ident("x"));
  EXPECT_TRUE(sp.atEnd());
}

}  // namespace

// Types of a namespace the reader and display cannot be extended in: they
// join through lumo::Form.
namespace foreign {
enum class Mode { Off, On, Auto };
struct Span {
  int from = 0;
  int to = 0;
  friend bool operator==(const Span&, const Span&) = default;
};
}  // namespace foreign

// A specialisation must be declared before the first use that would instantiate it, so both stand
// ahead of the test below.
template <>
struct lumo::Form<foreign::Mode> {
  // Serves both directions: showing indexes it by the enumerator, and reading casts the matching
  // index back. Its order must therefore follow Mode, whose values run from 0 to 2 without a gap.
  static constexpr std::string_view names[] = {"Off", "On", "Auto"};
  static void showsPrec(std::string& out, int, foreign::Mode m) { out += names[static_cast<int>(m)]; }
  static bool readsPrec(lumo::Reader& r, int, foreign::Mode& m) {
    auto i = lumo::readConstructorName(r, names);
    if (i) m = static_cast<foreign::Mode>(*i);
    return i.has_value();
  }
};

template <>
struct lumo::Form<foreign::Span> {
  static void showsPrec(std::string& out, int prec, const foreign::Span& s) {
    lumo::showConstructor(out, prec, "Span", s.from, s.to);
  }
  // Name and argument order must match those in showsPrec above, since the two numbers are told
  // apart only by position.
  static bool readsPrec(lumo::Reader& r, int prec, foreign::Span& s) {
    return lumo::readConstructor(r, prec, "Span", s.from, s.to);
  }
};

namespace {

TEST(Read, FormSpecialisationsNestInContainers) {
  using foreign::Mode;
  using foreign::Span;
  const std::vector<std::optional<Mode>> modes{Mode::Auto, std::nullopt, Mode::Off};
  EXPECT_EQ(lumo::show(modes), "[Just Auto,Nothing,Just Off]");
  EXPECT_EQ(read<std::vector<std::optional<Mode>>>(lumo::show(modes)), modes);
  // Two rules apply at once: the Span is itself an argument of Just and gets parentheses, and so
  // does the negative number inside it.
  EXPECT_EQ(lumo::show(std::optional<Span>(Span{1, -2})), "Just (Span 1 (-2))");
  EXPECT_EQ(read<std::optional<Span>>("Just (Span 1 (-2))"), std::optional<Span>(Span{1, -2}));
  // The elements of a pair are delimited by the comma, so the Span stands bare here, while the
  // extra parentheses around On do no harm.
  EXPECT_EQ((read<std::pair<Mode, Span>>("((On), Span 0 0)")), std::pair(Mode::On, Span{}));
  EXPECT_EQ(read<Mode>("on"), std::nullopt);
  EXPECT_EQ(read<std::optional<Span>>("Just Span 1 2"), std::nullopt);
}

}  // namespace
