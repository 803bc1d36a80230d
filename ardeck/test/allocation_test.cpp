// Single-word operations that do not overflow allocate nothing; a result that
// needs a second word is one allocation.  The runtime counts every array it
// hands out, whether fresh from the C library or reused from its caches.
#include <gtest/gtest.h>

#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "runtime/byte_array.hpp"

namespace {

using namespace ardeck;

template <class F>
long countAllocations(F&& f) {
  std::uint64_t before = rt::byteArraysAllocatedOnThisThread();
  f();
  return static_cast<long>(rt::byteArraysAllocatedOnThisThread() - before);
}

TEST(Allocation, SingleWordOperationsAllocateNothing) {
  Natural a = naturalFromWord(1234567), b = naturalFromWord(89);
  Integer x = integerFromInt64(-1234567), y = integerFromInt64(89);
  volatile bool sink = false;
  long n = countAllocations([&] {
    for (int i = 0; i < 100; ++i) {
      Natural r = naturalAdd(a, b);
      r = naturalMul(r, b);
      r = naturalSubThrow(r, b);
      r = naturalQuot(r, b);
      r = naturalRem(r, b) | naturalAnd(a, b) | naturalXor(a, b);
      r = naturalGcd(a, b);
      r = naturalLcm(a, b);
      r = naturalPowMod(a, b, naturalFromWord(1000003));
      r = naturalShiftL(b, 10) >> 3;
      sink = sink ^ (r < a) ^ (a == b);
      Integer s = integerAdd(x, y);
      s = integerSub(s, y);
      s = integerMul(s, y);
      s = integerQuot(s, y) + integerRem(s, y);
      s = integerDiv(x, y) + integerMod(x, y);
      s = integerNegate(s);
      s = integerAnd(x, y) | integerOr(x, y);
      s = integerXor(s, x);
      s = integerShiftL(x, 20) >> 5;
      s = integerGcd(x, y);
      s = integerLcm(x, y);
      s = integerAbs(x);
      sink = sink ^ (s < x) ^ integerTestBit(x, 3);
    }
  });
  EXPECT_EQ(n, 0);
}

TEST(Allocation, AOneWordImageIsReadWithoutAnArray) {
  const unsigned char image[8] = {0x70, 1, 2, 3, 4, 5, 6, 7};
  for (int be : {0, 1}) {
    for (Word count = 0; count <= 8; ++count) {
      Integer r;
      EXPECT_EQ(countAllocations([&] { r = integerFromAddr(count, image, be); }), 0) << count << " bytes";
      EXPECT_EQ(r, integerFromWord(wordFromAddr(count, image, be)));
    }
  }
}

TEST(Allocation, AWideResultIsOneAllocation) {
  Natural a = naturalFromWord(~Word{0});
  Integer x = integerFromInt64(INT64_MIN);
  EXPECT_EQ(countAllocations([&] { Natural r = naturalAdd(a, a); }), 1);
  EXPECT_EQ(countAllocations([&] { Natural r = naturalMul(a, a); }), 1);
  EXPECT_EQ(countAllocations([&] { Integer r = integerMul(x, x); }), 1);
  EXPECT_EQ(countAllocations([&] { Integer r = integerSub(x, integerOne()); }), 1);
  // The shared constants: -(-2^63) and -2^63 + -2^63 take no fresh array.
  EXPECT_EQ(countAllocations([&] { Integer r = integerNegate(x); }), 0);
  EXPECT_EQ(countAllocations([&] { Integer r = integerAdd(x, x); }), 0);
  Natural big = naturalShiftL(naturalOne(), 1000);
  EXPECT_EQ(countAllocations([&] { Natural r = naturalAdd(big, big); }), 1);
  EXPECT_EQ(countAllocations([&] { Natural r = naturalMul(big, naturalOne()); }), 0);
  EXPECT_EQ(countAllocations([&] { Natural r = big; }), 0);
  // A large Integer times 1 or -1 is the operand, or its negation, on its own array.
  Integer large = integerFromNatural(big);
  // Plus 0 it is the operand itself, of either sign.
  for (const Integer& v : {large, integerNegate(large)}) {
    EXPECT_EQ(countAllocations([&] { Integer r = integerAdd(v, integerZero()); }), 0);
    EXPECT_EQ(countAllocations([&] { Integer r = integerAdd(integerZero(), v); }), 0);
  }
  for (const Integer& one : {integerOne(), integerFromInt64(-1)}) {
    EXPECT_EQ(countAllocations([&] { Integer r = integerMul(large, one); }), 0);
    EXPECT_EQ(countAllocations([&] { Integer r = integerMul(one, large); }), 0);
  }
}

}  // namespace
