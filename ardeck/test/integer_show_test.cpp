/*
 * Checks the decimal text of Integer and Natural, first against fixed strings and then against
 * GMP, which acts as an independent oracle for generated values in both signs. Two shorter tests
 * pin where a 64-bit word stops fitting the small form and how values of different forms and signs
 * are ordered. The last test renders the same types inside an optional and a vector, where the
 * enclosing display picks the precedence for the number.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "mpz_oracle.hpp"

namespace {

using ardeck::Integer;
using ardeck::Word;

// The string starts with a marker, so a showsPrec that overwrote its target instead of appending
// would fail the comparison.
std::string showAt(int prec, const Integer& x) {
  std::string s = "<";
  ardeck::showsPrec(s, prec, x);
  return s;
}

TEST(IntegerShow, DecimalWithParenthesesAbovePrecedenceSix) {
  struct Case {
    Integer x;
    int prec;
    const char* expected;
  };
  // Parentheses need both a minus sign and a precedence above 6: -5 is bare at 6 and wrapped at 7,
  // while 0 stays bare at 11. wordArrayFromWord2 takes the high word first, so (1, 0) is 2^64.
  const Case cases[] = {
      {ardeck::integerFromInt64(0), 11, "<0"},
      {ardeck::integerFromInt64(-5), 6, "<-5"},
      {ardeck::integerFromInt64(-5), 7, "<(-5)"},
      {ardeck::integerFromInt64(INT64_MIN), 0, "<-9223372036854775808"},
      {ardeck::integerFromInt64(INT64_MAX), 11, "<9223372036854775807"},
      {ardeck::integerFromWord64(~Word{0}), 11, "<18446744073709551615"},
      {ardeck::integerFromWord64(Word{1} << 63), 0, "<9223372036854775808"},
      {Integer::IN(ardeck::wordArrayFromWord2(1, 0)), 11, "<(-18446744073709551616)"},
      {Integer::IN(ardeck::wordArrayFromWord2(1, 0)), 6, "<-18446744073709551616"},
  };
  for (const Case& c : cases) EXPECT_EQ(showAt(c.prec, c.x), c.expected);
}

TEST(IntegerShow, LargeValueThroughTheStream) {
  // 10^20 = 0x5_6BC75E2D_63100000
  std::ostringstream os;
  os << Integer::IP(ardeck::wordArrayFromWord2(5, 0x6BC75E2D63100000ull));
  EXPECT_EQ(os.str(), "100000000000000000000");
}

// Decimal text against GMP's, at the edges of the one-word, two-word and
// chunked paths (where a 19-digit chunk fills, where lower chunks are all
// zeros, the largest two-word value, the first three-word one) and on seeded
// values of up to 70 words, both signs, as Integer and as Natural.
TEST(IntegerShow, DecimalMatchesGmpAtChunkEdges) {
  using ardeck::test::Mpz;
  std::vector<Mpz> values;
  auto add = [&](const char* decimal) {
    Mpz v;
    mpz_set_str(v.get(), decimal, 10);
    values.push_back(v);
  };
  // Dividing by 10^19 splits off one chunk: 184467440737095516159999999999999999999 leaves 2^64 -
  // 1, the largest one-word quotient, and the next value leaves 2^64, which needs two words.
  for (const char* d : {"9223372036854775808", "18446744073709551615", "18446744073709551616",
                        "9999999999999999999", "10000000000000000000", "10000000000000000001",
                        "184467440737095516159999999999999999999", "184467440737095516160000000000000000000",
                        "99999999999999999999999999999999999999", "100000000000000000000000000000000000000",
                        "100000000000000000000000000000000000005", "100000000000000000010000000000000000000",
                        "340282366920938463463374607431768211455", "340282366920938463463374607431768211456",
                        "6277101735386680763835789423207666416102355444464034512895",
                        "1000000000000000000000000000000000000000000000000000000000"}) {
    add(d);
  }
  // Either side of the word count where the chunked conversion hands over
  // to GMP's: 2^(64k) - 1 and 2^(64k) for k = 16, 17.
  for (unsigned long bits : {64ul * 16, 64ul * 17}) {
    // The power is stored before the decrement, so both neighbours are tested. For 1024 bits that
    // means a 17-word value and a 16-word one.
    Mpz p;
    mpz_setbit(p.get(), bits);
    values.push_back(p);
    mpz_sub_ui(p.get(), p.get(), 1);
    values.push_back(p);
  }
  ardeck::test::Gen g(41);
  for (int i = 0; i < 300; ++i) values.push_back(ardeck::test::toMpz(g.bigNat()));
  for (Mpz& v : values) {
    for (bool negative : {false, true}) {
      Mpz x = v;
      if (negative) mpz_neg(x.get(), x.get());
      std::string expected = x.str(10);
      EXPECT_EQ(show(ardeck::test::integerFromMpz(x.get())), expected);
      // A Natural has no negative values, so only the unsigned pass can compare it.
      if (!negative) {
        EXPECT_EQ(show(ardeck::test::naturalFromMpz(x.get())), expected);
      }
    }
  }
}

TEST(IntegerFromWord64, NormalisesAtTwoPow63) {
  EXPECT_EQ(ardeck::integerFromWord64(0x7fffffffffffffffull).form(), Integer::Form::IS);
  Integer big = ardeck::integerFromWord64(Word{1} << 63);
  // The form and size checks are fatal because the last line indexes the magnitude, which needs
  // that word to exist.
  ASSERT_EQ(big.form(), Integer::Form::IP);
  ASSERT_EQ(big.magnitude().size(), 1u);
  EXPECT_EQ(big.magnitude()[0], Word{1} << 63);
}

TEST(IntegerCompare, OrdersFormsAndMagnitudes) {
  Integer minusBig = Integer::IN(ardeck::wordArrayFromWord2(2, 0));
  Integer minusSmaller = Integer::IN(ardeck::wordArrayFromWord2(1, 0));
  Integer small = ardeck::integerFromInt64(-5);
  Integer big = ardeck::integerFromWord64(~Word{0});
  // For negatives the larger magnitude is the smaller number: -2^65 < -2^64 < -5 < 2^64 - 1.
  EXPECT_LT(minusBig, minusSmaller);
  EXPECT_LT(minusSmaller, small);
  EXPECT_LT(small, big);
  EXPECT_EQ(big, ardeck::integerFromWord64(~Word{0}));
  EXPECT_NE(small, big);
  EXPECT_EQ(ardeck::integerCompare(minusSmaller, minusBig), ardeck::Ordering::GT);
}

}  // namespace

#include <optional>
#include <vector>

#include "lumo/show.hpp"

namespace {

// The optional shows its payload as an argument, so -5 gains parentheses, while the list shows -1
// bare.
TEST(IntegerShow, JoinsTheStandardDisplay) {
  std::string s;
  lumo::showsPrec(s, 0, std::optional<Integer>(ardeck::integerFromInt64(-5)));
  EXPECT_EQ(s, "Just (-5)");
  // showsPrec appends, so the text of the previous case has to go first.
  s.clear();
  lumo::showsPrec(s, 0, std::vector<Integer>{ardeck::integerFromWord64(~Word{0}), ardeck::integerFromInt64(-1)});
  EXPECT_EQ(s, "[18446744073709551615,-1]");
  s.clear();
  lumo::showsPrec(s, 11, std::optional<ardeck::Natural>(ardeck::naturalFromWord(7)));
  EXPECT_EQ(s, "(Just 7)");
}

}  // namespace
