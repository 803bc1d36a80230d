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

TEST(Interface, EveryNameTheOtherLibrariesCall) {
  Integer w = integerFromWord64(~Word{0});
  Integer i = integerFromInt64(-5);
  Integer s = Integer::IS(3);
  BigNat box = BN(bigNatFromWord(7));
  WordArray z = box.unBigNat;
  BigNat zero = bigNatZero(), one = bigNatOne();
  Int check = bigNatCheckHash(z);
  bool isZero = bigNatIsZero(zero.unBigNat);
  WordArray a = bigNatFromWord(5), b = bigNatFromWord2(1, 2);
  WordArray fromArray = bigNatFromWordArrayHash(b, 2);
  Word low = bigNatToWord(b);
  Int lowInt = bigNatToInt(b);
  WordArray bit = bigNatBit(70);
  WordArray sum = bigNatAdd(a, b), prod = bigNatMul(a, b), conj = bigNatAnd(a, b), disj = bigNatOr(a, b),
            ex = bigNatXor(a, b), sq = bigNatSqr(b);
  WordArray sumW = bigNatAddWord(a, 3), prodW = bigNatMulWord(a, 3);
  std::optional<WordArray> diff = bigNatSub(b, a), diffW = bigNatSubWord(a, 3);
  BigNatQuotRem qr = bigNatQuotRem(b, a);
  WordArray q = bigNatQuot(b, a), r = bigNatRem(b, a);
  BigNatQuotRemWord qrw = bigNatQuotRemWord(b, 3);
  WordArray qw = bigNatQuotWord(b, 3);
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
  WordArray fa = bigNatFromAddrLE(3, buf), fb = bigNatFromAddrBE(3, buf);
  rt::MutableByteArray mba = rt::allocateByteArray(32);
  std::memset(mba.data(), 0, 32);
  Word t1 = bigNatToAddrLE(b, buf), t2 = bigNatToAddrBE(b, buf);
  Word t3 = bigNatToMutableByteArrayLE(b, mba, 0), t4 = bigNatToMutableByteArrayBE(b, mba, 16);
  rt::ByteArray frozen = std::move(mba).freeze();
  WordArray fba = bigNatFromByteArrayLE(9, frozen, 0), fbb = bigNatFromByteArrayBE(9, frozen, 16);
  Int ic = integerCheckHash(w);
  Integer ip = integerFromBigNat(b), in = integerFromBigNatNeg(b), wn = integerFromWordNeg(5);
  Integer gcd = integerGcd(i, s), lcm = integerLcm(i, s), sqr = integerSqr(i);
  IntegerGcde gcde = integerGcdeHash(i, s);
  Natural n = integerToNatural(i);
  Integer back = integerFromNatural(n);
  std::optional<Natural> pm = integerPowMod(i, s, n), rm = integerRecipMod(s, n);
  Word digits = integerSizeInBase(10, w);
  Integer fromAddr = integerFromAddr(3, buf, 1);
  Word wrote = integerToAddr(w, buf, 0);
  rt::MutableByteArray mba2 = rt::allocateByteArray(16);
  Word wrote2 = integerToMutableByteArray(w, mba2, 0, 1);
  Integer ipForm = Integer::IP(b), inForm = Integer::IN(b);

  EXPECT_EQ(show(w), "18446744073709551615");
  EXPECT_EQ(show(i), "-5");
  EXPECT_EQ(show(s), "3");
  EXPECT_EQ(check, 1);
  EXPECT_FALSE(isZero == false);
  EXPECT_TRUE(fromArray.sameArray(b));
  EXPECT_EQ(low, 2u);
  EXPECT_EQ(lowInt, 2);
  EXPECT_EQ(bit.size(), 2u);
  EXPECT_TRUE(one.unBigNat.size() == 1 && sum.size() == 2 && prod.size() == 2 && conj.size() == 0 &&
              disj.size() == 2 && ex.size() == 2 && sq.size() == 3 && sumW.size() == 1 && prodW.size() == 1);
  EXPECT_TRUE(diff && diffW && qr.quot.size() == 1 && q.size() == 1 && r.size() == 1 && qrw.quot.size() == 1 &&
              qw.size() == 1 && rw == 0 && g.size() == 1 && gw == 2);
  EXPECT_TRUE(shl.size() == 2 && shr.size() == 1 && setb.size() == 2 && clrb.size() == 1 && comb.size() == 1);
  EXPECT_TRUE(c == Ordering::LT && cw == Ordering::EQ && !eq && eqh == 0 && eqw == 1 && gtw == 1);
  EXPECT_TRUE(lb == 19 && lw == 3 && fa.size() == 1 && fb.size() == 1);
  EXPECT_TRUE(t1 == 9 && t2 == 9 && t3 == 9 && t4 == 9 && fba.size() == 2 && fbb.size() == 2);
  EXPECT_TRUE(ic == 1 && ip.form() == Integer::Form::IP && in.form() == Integer::Form::IN && wn == integerFromInt64(-5));
  EXPECT_TRUE(gcd == integerOne() && lcm == integerFromInt64(15) && sqr == integerFromInt64(25));
  EXPECT_TRUE(gcde.g == integerOne() && back == integerFromInt64(5) && pm && rm);
  EXPECT_TRUE(digits == 20 && fromAddr.form() == Integer::Form::IS && wrote == 8 && wrote2 == 8);
  EXPECT_TRUE(integerCheck(ipForm) && integerCheck(inForm));
}

}  // namespace
