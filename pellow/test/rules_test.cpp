// The operations with rules of their own: the underflow with its call site,
// bit tests and counts in place, word access, digit counts and their base
// rules, the modular failure value and the extended gcd.
#include <gtest/gtest.h>

#include <stdexcept>

#include "lumo/exceptions.hpp"
#include "oracle.hpp"

namespace pellow::test {
namespace {

// Pins edge results with small tables of operands and expected answers. The Minus tests lean on
// two helpers: caughtUnderflow runs a failing subtraction and hands back the address of the
// exception, whose call site is compared with one built by site, where only the line varies.
// Subtraction, division, word access and digit counts fail by throwing, while powModInteger and
// recipModInteger return 0. For powModInteger that 0 can also be a genuine result, so the value
// alone does not tell a caller which it was.
lumo::CallSite site(std::int64_t line) {
  return {"throw", "pellow-0.1.0", "OLVEX.Pellow.Internals", "src/OLVEX/Pellow/Internals",
          line, 23, line, 28};
}

// Gives null when f throws nothing; other exceptions pass through. The pointer is read after the
// handler has ended, so the callers need the raised object to be a lasting one shared between
// throws, not a fresh one per throw.
template <class F>
const lumo::Underflow* caughtUnderflow(F&& f) {
  try {
    f();
  } catch (const lumo::Underflow& e) {
    return &e;
  }
  return nullptr;
}

TEST(Minus, UnderflowCarriesTheCallSiteOfItsOperation) {
  const lumo::Underflow* big = caughtUnderflow([] { (void)minusBigNat(wordToBigNat(5), wordToBigNat(7)); });
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->kind(), lumo::ArithError::Underflow);
  EXPECT_EQ(big->callSite(), site(247));

  const lumo::Underflow* word = caughtUnderflow([] { (void)minusBigNatWord(wordToBigNat(5), 7); });
  ASSERT_NE(word, nullptr);
  EXPECT_EQ(word->callSite(), site(253));

  // A borrow out of the top of a long operand is an underflow too.
  EXPECT_THROW((void)minusBigNat(wordToBigNat2(1, 0), wordToBigNat2(1, 1)), lumo::Underflow);
  EXPECT_THROW((void)minusBigNatWord(zeroBigNat(), 1), lumo::Underflow);
}

// Addresses are compared, not contents: two failures of minusBigNat must raise the very same
// object, and minusBigNatWord has its own, since its call site differs.
TEST(Minus, EveryFailureRaisesTheSameExceptionValue) {
  auto fail = [] { (void)minusBigNat(wordToBigNat(1), wordToBigNat(2)); };
  const lumo::Underflow* first = caughtUnderflow(fail);
  const lumo::Underflow* second = caughtUnderflow(fail);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  EXPECT_NE(first, caughtUnderflow([] { (void)minusBigNatWord(wordToBigNat(1), 2); }));
}

TEST(Minus, EqualOperandsGiveTheEmptyArray) {
  EXPECT_TRUE(words(minusBigNat(wordToBigNat(7), wordToBigNat(7))).empty());
  EXPECT_TRUE(words(minusBigNat(wordToBigNat2(3, 4), wordToBigNat2(3, 4))).empty());
  EXPECT_TRUE(words(minusBigNatWord(wordToBigNat(7), 7)).empty());
  // 2^64 - 1 borrows from the top word and leaves it 0; that word has to be dropped, giving one
  // word of ones.
  EXPECT_EQ(words(minusBigNat(wordToBigNat2(1, 0), wordToBigNat(1))), std::vector<Word>{kOnes});
  EXPECT_EQ(words(minusBigNatWord(wordToBigNat2(1, 0), 1)), std::vector<Word>{kOnes});
}

TEST(Division, AZeroDivisorThrowsDivideByZero) {
  BigNat a = wordToBigNat2(5, 6);
  EXPECT_THROW((void)quotBigNat(a, zeroBigNat()), lumo::DivideByZero);
  EXPECT_THROW((void)remBigNat(a, zeroBigNat()), lumo::DivideByZero);
  EXPECT_THROW((void)quotRemBigNat(a, zeroBigNat()), lumo::DivideByZero);
  EXPECT_THROW((void)quotBigNatWord(a, 0), lumo::DivideByZero);
  EXPECT_THROW((void)remBigNatWord(a, 0), lumo::DivideByZero);
  EXPECT_THROW((void)quotRemBigNatWord(a, 0), lumo::DivideByZero);
}

// A zero operand gives 0, not the other operand: programs of the older
// interface rely on it.
TEST(Division, GcdWithAWordOfAZeroOperandIsZero) {
  // 96 is 2^5 * 3 and 2^64 has no factor 3, so their gcd is 32. gcdExtInteger, tested below,
  // treats zero the usual way instead: 0 and -5 give 5.
  struct Case {
    BigNat a;
    Word w, expected;
  } cases[] = {
      {zeroBigNat(), 7, 0}, {wordToBigNat(12), 0, 0}, {zeroBigNat(), 0, 0},
      {wordToBigNat(12), 18, 6}, {wordToBigNat2(1, 0), 96, 32}, {wordToBigNat(1), kOnes, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(gcdBigNatWord(c.a, c.w), c.expected) << c.w;
}

TEST(Bits, TestBitReadsTheWordInPlace) {
  BigNat twoPow64 = wordToBigNat2(1, 0);
  // Index i names bit i % 64 of word i / 64, so 64 is the lowest bit of the second word. The index
  // -64 becomes 2^64 - 64, a multiple of 64: on an operand of all ones, an index reduced without a
  // range check would find a set bit.
  struct Case {
    BigNat a;
    Word i;
    bool expected;
  } cases[] = {
      {zeroBigNat(), 0, false},   {zeroBigNat(), 63, false},       {zeroBigNat(), kOnes, false},
      {twoPow64, 64, true},       {twoPow64, 63, false},           {twoPow64, 0, false},
      {twoPow64, 128, false},     {twoPow64, 65, false},           {wordToBigNat(kTop), 63, true},
      {wordToBigNat(5), 2, true}, {wordToBigNat(5), 1, false},     {wordToBigNat(5), static_cast<Word>(-1), false},
      // A negative index passed as a Word lies far above any array.
      {wordToBigNat(kOnes), static_cast<Word>(Int{-64}), false},
  };
  for (const Case& c : cases) EXPECT_EQ(testBitBigNat(c.a, c.i), c.expected) << words(c.a).size() << " bit " << c.i;
}

TEST(Bits, PopCountCountsEveryWord) {
  struct Case {
    BigNat a;
    Int expected;
  } cases[] = {
      {zeroBigNat(), 0},
      {wordToBigNat(kOnes), 64},
      {wordToBigNat2(1, 0), 1},
      {bn({kOnes, kOnes, 1}), 129},
      {bn({0x0f0f, 0, 0x3}), 10},
  };
  for (const Case& c : cases) EXPECT_EQ(popCountBigNat(c.a), c.expected);
}

TEST(Words, SizeofAndIndexReadTheWholeWords) {
  BigNat a = bn({11, 22, 33});
  EXPECT_EQ(sizeofBigNat(a), 3);
  EXPECT_EQ(sizeofBigNat(zeroBigNat()), 0);
  for (Int i = 0; i < 3; ++i) EXPECT_EQ(indexBigNat(a, i), static_cast<Word>(11 * (i + 1)));
}

TEST(Words, AnIndexOutsideTheArrayIsAClearError) {
  BigNat a = bn({11, 22});
  // 2 is the first index past the end. INT64_MIN times 8 bytes wraps to 0, so an unchecked read
  // there could land on word 0 and look like a success.
  for (Int i : {Int{-1}, Int{2}, Int{3}, INT64_MIN, INT64_MAX}) {
    try {
      (void)indexBigNat(a, i);
      ADD_FAILURE() << "index " << i;
    } catch (const std::out_of_range& e) {
      EXPECT_NE(std::string(e.what()).find("outside the 2 words"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW((void)indexBigNat(zeroBigNat(), 0), std::out_of_range);
}

TEST(SizeInBase, BaseAndZeroRules) {
  // 999 has 3 digits and 1000 has 4; 2^64 = 16^16 needs 17 in base 16, and in base 2^64-1 it is
  // written 1 1, hence 2. The sign of an Integer is ignored. A zero Word or Integer gives 0
  // whatever the base, so bases 0 and 1 pass there.
  struct Case {
    const char* what;
    Word (*f)();
    Word expected;
  } cases[] = {
      {"BigNat 0 base 10", [] { return sizeInBaseBigNat(zeroBigNat(), 10); }, 0},
      {"BigNat 1000 base 10", [] { return sizeInBaseBigNat(wordToBigNat(1000), 10); }, 4},
      {"BigNat 999 base 10", [] { return sizeInBaseBigNat(wordToBigNat(999), 10); }, 3},
      {"BigNat 2^64 base 2", [] { return sizeInBaseBigNat(wordToBigNat2(1, 0), 2); }, 65},
      {"BigNat 2^64 base 16", [] { return sizeInBaseBigNat(wordToBigNat2(1, 0), 16); }, 17},
      {"BigNat 2^64 base 2^64-1", [] { return sizeInBaseBigNat(wordToBigNat2(1, 0), kOnes); }, 2},
      {"Word 0 base 0", [] { return sizeInBaseWord(0, 0); }, 0},
      {"Word 0 base 1", [] { return sizeInBaseWord(0, 1); }, 0},
      {"Word 255 base 16", [] { return sizeInBaseWord(255, 16); }, 2},
      {"Word 256 base 16", [] { return sizeInBaseWord(256, 16); }, 3},
      {"Word 1 base 2", [] { return sizeInBaseWord(1, 2); }, 1},
      {"Word 2^64-1 base 2", [] { return sizeInBaseWord(kOnes, 2); }, 64},
      {"Integer 0 base 0", [] { return sizeInBaseInteger(S(0), 0); }, 0},
      {"Integer -1000 base 10", [] { return sizeInBaseInteger(S(-1000), 10); }, 4},
      {"Integer -2^64 base 2", [] { return sizeInBaseInteger(bigNatToNegInteger(wordToBigNat2(1, 0)), 2); }, 65},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(), c.expected) << c.what;
}

// For a BigNat the base rule comes before the zero rule, so even 0 overflows in base 1, unlike the
// zero Word above.
TEST(SizeInBase, ABaseBelowTwoOverflows) {
  EXPECT_THROW((void)sizeInBaseBigNat(zeroBigNat(), 1), lumo::Overflow);
  EXPECT_THROW((void)sizeInBaseBigNat(zeroBigNat(), 0), lumo::Overflow);
  EXPECT_THROW((void)sizeInBaseBigNat(wordToBigNat(7), 1), lumo::Overflow);
  EXPECT_THROW((void)sizeInBaseWord(7, 1), lumo::Overflow);
  EXPECT_THROW((void)sizeInBaseWord(7, 0), lumo::Overflow);
  EXPECT_THROW((void)sizeInBaseInteger(S(-7), 1), lumo::Overflow);
  EXPECT_THROW((void)sizeInBaseInteger(bigNatToInteger(wordToBigNat2(1, 0)), 0), lumo::Overflow);
}

TEST(Modular, PowModTable) {
  // The sign of the modulus is dropped and results lie from 0 to |m|-1: 2^10 = 1024 leaves 24, and
  // (-2)^3 = -8 becomes 6 modulo 7. A negative exponent uses the inverse: 3 * 5 = 15 leaves 1, so
  // 3^-1 is 5 and 3^-2 is 25 mod 7 = 4.
  struct Case {
    Int b, e, m, expected;
  } cases[] = {
      {2, 10, 1000, 24},  {2, 10, -1000, 24},  // |m|
      {2, 10, 0, 0},                           // failure: no modulus
      {3, -1, 7, 5},      {3, -1, -7, 5},      // the inverse of 3
      {3, -2, 7, 4},                           // 5^2 mod 7
      {2, -1, 4, 0},                           // failure: no inverse
      {5, 3, 1, 0},       {5, 0, 1, 0},        // modulus 1 before exponent 0
      {5, 0, 7, 1},       {0, 0, 7, 1},        // exponent 0 before base 0
      {0, 5, 7, 0},       {0, -1, 7, 0},       // base 0, also for a negative exponent
      {1, -5, 4, 1},      {-2, 3, 7, 6},       // -8 mod 7
      {-3, 2, 7, 2},
  };
  for (const Case& c : cases) {
    Integer r = powModInteger(S(c.b), S(c.e), S(c.m));
    EXPECT_EQ(mpz(r), Mpz(c.expected)) << c.b << " ^ " << c.e << " mod " << c.m;
    EXPECT_EQ(isValidInteger(r), 1);
  }
}

TEST(Modular, RecipModTable) {
  struct Case {
    Int x, m, expected;
  } cases[] = {
      {0, 7, 0}, {3, 1, 0}, {3, 0, 0}, {3, -1, 0},  // failures
      {3, 7, 5}, {3, -7, 5}, {-3, 7, 2}, {10, 7, 5}, {2, 4, 0}, {6, 9, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mpz(recipModInteger(S(c.x), S(c.m))), Mpz(c.expected)) << c.x << " mod " << c.m;

  // Beyond one word: 2^64 + 1 is odd, so 2 has an inverse modulo it.
  Integer m = bigNatToInteger(wordToBigNat2(1, 1));
  Integer inv = recipModInteger(S(2), m);
  // 2 * (2^63 + 1) = 2^64 + 2, which is one more than the modulus.
  EXPECT_EQ(mpz(inv), mpz(bigNatToInteger(wordToBigNat2(0, kTop + 1))));
  EXPECT_EQ(mpz(recipModInteger(S(2), bigNatToInteger(wordToBigNat2(1, 0)))), Mpz(0));
}

TEST(GcdExt, GivesTheGcdAndTheFirstCofactor) {
  auto [g, x] = gcdExtInteger(S(12), S(18));
  EXPECT_EQ(mpz(g), Mpz(6));
  auto [g2, x2, y2] = ardeck::integerGcde(S(12), S(18));
  EXPECT_EQ(mpz(x), mpz(x2));
  // The second cofactor is not returned by gcdExtInteger, so the test asks whether one exists: 6 -
  // 12x must be a multiple of 18, as with x = -1, where it is 18.
  Mpz rest(6 - 12 * ardeck::integerToInt(x));
  EXPECT_TRUE(mpz_divisible_ui_p(rest.get(), 18));

  struct Case {
    Int a, b, g;
  } cases[] = {{0, 0, 0}, {0, -5, 5}, {-5, 0, 5}, {6, -6, 6}, {-4, 6, 2}, {7, 3, 1}};
  for (const Case& c : cases) {
    auto [cg, cx] = gcdExtInteger(S(c.a), S(c.b));
    EXPECT_EQ(mpz(cg), Mpz(c.g)) << c.a << " " << c.b;
    // A zero b would make % undefined, so those rows check the gcd alone.
    if (c.b != 0) {
      EXPECT_EQ((c.g - c.a * ardeck::integerToInt(cx)) % c.b, 0) << c.a << " " << c.b;
    }
  }
}

}  // namespace
}  // namespace pellow::test
