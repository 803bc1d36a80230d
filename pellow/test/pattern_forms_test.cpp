// The pattern forms: building wraps the magnitude unchanged, matching gives
// the parts back.
#include <gtest/gtest.h>

#include <string>

#include "oracle.hpp"

namespace pellow::test {
namespace {

// Follows Integers through the forms IS, IP and IN: Jp and Jn build the last two from a BigNat,
// isValidInteger judges the result separately, and the matchers take it apart. Building does not
// normalize, so a caller can hold an IP of 5 that is rejected as invalid, while bigNatToInteger
// turns the same 5 into the small form. The matchers come in two styles, one returning an optional
// and one calling a continuation, and describe chains the second.
TEST(PatternForms, BuildersWrapTheMagnitudeUnchanged) {
  BigNat big = wordToBigNat2(1, 2);
  Integer p = Jp(big), n = Jn(big);
  EXPECT_EQ(p.form(), Integer::Form::IP);
  EXPECT_EQ(n.form(), Integer::Form::IN);
  EXPECT_TRUE(p.magnitude().sameArray(big.unBigNat));
  EXPECT_TRUE(n.magnitude().sameArray(big.unBigNat));
  EXPECT_EQ(isValidInteger(p), 1);
  EXPECT_EQ(isValidInteger(n), 1);
  EXPECT_EQ(S(-9).form(), Integer::Form::IS);
  EXPECT_EQ(S(-9).smallValue(), -9);
}

// The valid ranges follow from Int, which runs from -2^63 to 2^63-1: IP starts at 2^63, but IN
// starts at 2^63+1.
TEST(PatternForms, AMagnitudeOfAnotherFormIsKeptAndRejected) {
  struct Case {
    const char* what;
    Integer x;
    Int valid;
  } cases[] = {
      {"Jp 5", Jp(wordToBigNat(5)), 0},
      {"Jp 0", Jp(zeroBigNat()), 0},
      {"Jn 0", Jn(zeroBigNat()), 0},
      {"Jp 2^63-1", Jp(wordToBigNat(kTop - 1)), 0},
      {"Jp 2^63", Jp(wordToBigNat(kTop)), 1},
      {"Jn 2^63", Jn(wordToBigNat(kTop)), 0},  // -2^63 fits S
      {"Jn 2^63+1", Jn(wordToBigNat(kTop + 1)), 1},
      {"Jp [5, 0]", Jp(bn({5, 0})), 0},
      {"Jp of no storage", Jp(BigNat{WordArray(rt::ByteArray())}), 0},
  };
  for (const Case& c : cases) {
    EXPECT_NE(c.x.form(), Integer::Form::IS) << c.what;
    EXPECT_EQ(isValidInteger(c.x), c.valid) << c.what;
  }
}

TEST(PatternForms, MatchersGiveThePartOfTheirFormOnly) {
  BigNat big = wordToBigNat2(3, 4);
  Integer values[] = {S(-2), Jp(big), Jn(big)};
  for (const Integer& v : values) {
    std::optional<Int> s = matchS(v);
    std::optional<BigNat> p = matchJp(v), n = matchJn(v);
    EXPECT_EQ(s.has_value(), v.form() == Integer::Form::IS);
    EXPECT_EQ(p.has_value(), v.form() == Integer::Form::IP);
    EXPECT_EQ(n.has_value(), v.form() == Integer::Form::IN);
  }
  EXPECT_EQ(matchS(S(-2)), Int{-2});
  EXPECT_EQ(words(*matchJp(Jp(big))), words(big));
  EXPECT_EQ(words(*matchJn(Jn(big))), words(big));
  // What the builder kept is what the matcher gives, normal or not.
  EXPECT_EQ(words(*matchJp(Jp(bn({5, 0})))), (std::vector<Word>{5, 0}));
}

// The sign and form of a value, written with the continuation matchers as a
// caller of the older interface writes a case analysis.
std::string describe(const Integer& x) {
  // Each matcher takes the value, a function for its own form and a fallback, so the nesting tries
  // S, then Jp, then Jn; "none" would need a value that fits no form.
  return matchS(
      x, [](Int v) { return "S " + std::to_string(v); },
      [&] {
        return matchJp(
            x, [](const BigNat& m) { return "Jp " + std::to_string(sizeofBigNat(m)); },
            [&] {
              return matchJn(
                  x, [](const BigNat& m) { return "Jn " + std::to_string(sizeofBigNat(m)); },
                  [] { return std::string("none"); });
            });
      });
}

TEST(PatternForms, ContinuationMatchersChooseTheirBranch) {
  EXPECT_EQ(describe(S(-7)), "S -7");
  // The number is a word count: 2^64 needs two words, and {0, 0, 1}, which is 2^128, needs three.
  EXPECT_EQ(describe(Jp(wordToBigNat2(1, 0))), "Jp 2");
  EXPECT_EQ(describe(bigNatToNegInteger(bn({0, 0, 1}))), "Jn 3");
  EXPECT_EQ(describe(bigNatToInteger(wordToBigNat(5))), "S 5");
}

}  // namespace
}  // namespace pellow::test
