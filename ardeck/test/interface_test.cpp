// Compiles and links a use of every operation that the heap-inspection and
// legacy big-integer libraries call, with the argument and result types they
// rely on.
#include <gtest/gtest.h>

#include <cstring>

#include "ardeck/bignat.hpp"
#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "lumo/exceptions.hpp"

namespace {

using namespace ardeck;

// Results are stored in explicitly typed variables instead of auto, so a return type that no
// longer converts to the one callers use stops the build. The calls come first and the value
// checks after them, with inputs picked so that the results have known sizes.
TEST(Interface, EveryNameTheOtherLibrariesCall) {
  Integer w = integerFromWord64(~Word{0});
  Integer i = integerFromInt64(-5);
  Integer s = Integer::IS(3);
  BigNat box = BN(bigNatFromWord(7));
  WordArray z = box.unBigNat;
  BigNat zero = bigNatZero(), one = bigNatOne();
  Int check = bigNatCheckHash(z);
  bool isZero = bigNatIsZero(zero.unBigNat);
  // The high word comes first, so b is 2^64 + 2. Its two words make results that shrink or grow
  // easy to tell by size.
  WordArray a = bigNatFromWord(5), b = bigNatFromWord2(1, 2);
  WordArray fromArray = bigNatFromWordArrayHash(b, 2);
  Word low = bigNatToWord(b);
  Int lowInt = bigNatToInt(b);
  WordArray bit = bigNatBit(70);
  // The low word 2 shares no bit with 5, so the bitwise and is empty, while the square passes
  // 2^128 and needs three words.
  WordArray sum = bigNatAdd(a, b), prod = bigNatMul(a, b), conj = bigNatAnd(a, b), disj = bigNatOr(a, b),
            ex = bigNatXor(a, b), sq = bigNatSqr(b);
  WordArray sumW = bigNatAddWord(a, 3), prodW = bigNatMulWord(a, 3);
  // Subtraction returns an optional because a natural result cannot go below zero; both calls here
  // subtract the smaller number.
  std::optional<WordArray> diff = bigNatSub(b, a), diffW = bigNatSubWord(a, 3);
  BigNatQuotRem qr = bigNatQuotRem(b, a);
  WordArray q = bigNatQuot(b, a), r = bigNatRem(b, a);
  BigNatQuotRemWord qrw = bigNatQuotRemWord(b, 3);
  WordArray qw = bigNatQuotWord(b, 3);
  // 2^64 leaves 1 when divided by 3, so 2^64 + 2 divides evenly and the remainder is 0.
  Word rw = bigNatRemWord(b, 3);
  WordArray g = bigNatGcd(a, b);
  Word gw = bigNatGcdWord(b, 10);
  WordArray shl = bigNatShiftL(a, 70), shr = bigNatShiftR(b, 3);
  WordArray setb = bigNatSetBit(a, 100), clrb = bigNatClearBit(a, 0), comb = bigNatComplementBit(a, 1);
  Ordering c = bigNatCompare(a, b), cw = bigNatCompareWord(a, 5);
  bool eq = bigNatEq(a, b);
  Int eqh = bigNatEqHash(a, b), eqw = bigNatEqWord(a, 5), gtw = bigNatGtWordHash(a, 4);
  Word lb = bigNatLogBaseWord(10, b), lw = wordLogBase(10, 1000);
  EXPECT_THROW(unexpectedValue(), lumo::Overflow);
  unsigned char buf[32] = {1, 2, 3};
  // These read the bytes 1, 2, 3 and must run before the export calls below reuse the buffer.
  WordArray fa = bigNatFromAddrLE(3, buf), fb = bigNatFromAddrBE(3, buf);
  rt::MutableByteArray mba = rt::allocateByteArray(32);
  std::memset(mba.data(), 0, 32);
  // Both calls write from the start of the buffer, so the second image replaces the first; only
  // the returned counts are checked.
  Word t1 = bigNatToAddrLE(b, buf), t2 = bigNatToAddrBE(b, buf);
  // Each image is nine bytes long, so offsets 0 and 16 keep the two apart within the 32 bytes.
  // They are read back from the frozen array at the same offsets.
  Word t3 = bigNatToMutableByteArrayLE(b, mba, 0), t4 = bigNatToMutableByteArrayBE(b, mba, 16);
  rt::ByteArray frozen = std::move(mba).freeze();
  WordArray fba = bigNatFromByteArrayLE(9, frozen, 0), fbb = bigNatFromByteArrayBE(9, frozen, 16);
  Int ic = integerCheckHash(w);
  Integer ip = integerFromBigNat(b), in = integerFromBigNatNeg(b), wn = integerFromWordNeg(5);
  Integer gcd = integerGcd(i, s), lcm = integerLcm(i, s), sqr = integerSqr(i);
  IntegerGcde gcde = integerGcdeHash(i, s);
  Natural n = integerToNatural(i);
  Integer back = integerFromNatural(n);
  // The modulus n is 5, the absolute value of i. The power (-5)^3 leaves 0, and 3 has the inverse
  // 2 because 3 * 2 = 6, so both optionals hold a value.
  std::optional<Natural> pm = integerPowMod(i, s, n), rm = integerRecipMod(s, n);
  Word digits = integerSizeInBase(10, w);
  // By now the buffer holds the big-endian image of b, which starts 1, 0, 0, so this reads 65536
  // and stays in the small form.
  Integer fromAddr = integerFromAddr(3, buf, 1);
  Word wrote = integerToAddr(w, buf, 0);
  rt::MutableByteArray mba2 = rt::allocateByteArray(16);
  Word wrote2 = integerToMutableByteArray(w, mba2, 0, 1);
  // These wrap the words directly, without a normalising constructor. The checks at the end pass
  // because two words with a nonzero top word are already canonical.
  Integer ipForm = Integer::IP(b), inForm = Integer::IN(b);

  EXPECT_EQ(show(w), "18446744073709551615");
  EXPECT_EQ(show(i), "-5");
  EXPECT_EQ(show(s), "3");
  EXPECT_EQ(check, 1);
  EXPECT_TRUE(isZero);
  // The top word is nonzero, so nothing needs trimming and the same array is expected back.
  EXPECT_TRUE(fromArray.sameArray(b));
  EXPECT_EQ(low, 2u);
  EXPECT_EQ(lowInt, 2);
  // One check per result, so that a failure names the operation.
  const struct {
    const char* what;
    std::size_t size, expected;
  } sizes[] = {
      {"bigNatBit", bit.size(), 2},      {"bigNatOne", one.unBigNat.size(), 1},
      {"bigNatAdd", sum.size(), 2},      {"bigNatMul", prod.size(), 2},
      {"bigNatAnd", conj.size(), 0},     {"bigNatOr", disj.size(), 2},
      {"bigNatXor", ex.size(), 2},       {"bigNatSqr", sq.size(), 3},
      {"bigNatAddWord", sumW.size(), 1}, {"bigNatMulWord", prodW.size(), 1},
      {"bigNatQuotRem", qr.quot.size(), 1}, {"bigNatQuot", q.size(), 1},
      {"bigNatRem", r.size(), 1},        {"bigNatQuotRemWord", qrw.quot.size(), 1},
      {"bigNatQuotWord", qw.size(), 1},  {"bigNatGcd", g.size(), 1},
      {"bigNatShiftL", shl.size(), 2},   {"bigNatShiftR", shr.size(), 1},
      {"bigNatSetBit", setb.size(), 2},  {"bigNatClearBit", clrb.size(), 1},
      {"bigNatComplementBit", comb.size(), 1}, {"bigNatFromAddrLE", fa.size(), 1},
      {"bigNatFromAddrBE", fb.size(), 1}, {"bigNatFromByteArrayLE", fba.size(), 2},
      {"bigNatFromByteArrayBE", fbb.size(), 2},
  };
  for (const auto& e : sizes) EXPECT_EQ(e.size, e.expected) << e.what;
  EXPECT_TRUE(diff.has_value());
  EXPECT_TRUE(diffW.has_value());
  EXPECT_EQ(rw, 0u);
  // 2^64 + 2 is even but leaves 3 when divided by 5, so it shares only the factor 2 with 10.
  EXPECT_EQ(gw, 2u);
  EXPECT_EQ(c, Ordering::LT);
  EXPECT_EQ(cw, Ordering::EQ);
  EXPECT_FALSE(eq);
  EXPECT_EQ(eqh, 0);
  EXPECT_EQ(eqw, 1);
  EXPECT_EQ(gtw, 1);
  // 2^64 + 2 lies between 10^19 and 10^20, so its whole logarithm is 19.
  EXPECT_EQ(lb, 19u);
  EXPECT_EQ(lw, 3u);
  const Word wrote4[] = {t1, t2, t3, t4};
  // Eight bytes for the low word and one for the high word make nine, whatever the byte order or
  // the destination.
  for (Word n : wrote4) EXPECT_EQ(n, 9u);
  EXPECT_EQ(ic, 1);
  EXPECT_EQ(ip.form(), Integer::Form::IP);
  EXPECT_EQ(in.form(), Integer::Form::IN);
  EXPECT_EQ(wn, integerFromInt64(-5));
  EXPECT_EQ(gcd, integerOne());
  EXPECT_EQ(lcm, integerFromInt64(15));
  EXPECT_EQ(sqr, integerFromInt64(25));
  EXPECT_EQ(gcde.g, integerOne());
  EXPECT_EQ(back, integerFromInt64(5));
  EXPECT_TRUE(pm.has_value());
  EXPECT_TRUE(rm.has_value());
  EXPECT_EQ(digits, 20u);
  EXPECT_EQ(fromAddr.form(), Integer::Form::IS);
  EXPECT_EQ(wrote, 8u);
  EXPECT_EQ(wrote2, 8u);
  EXPECT_TRUE(integerCheck(ipForm));
  EXPECT_TRUE(integerCheck(inForm));
}

}  // namespace
