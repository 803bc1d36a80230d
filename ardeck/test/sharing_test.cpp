// Values are shared between threads by reference count: copies and releases
// from many threads at once leave every value intact and free it once.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ardeck/integer.hpp"

namespace {

using namespace ardeck;

TEST(Sharing, CopiesAcrossThreadsKeepTheValue) {
  Integer big = integerShiftL(integerFromInt64(-3), 500);
  Natural nat = naturalShiftL(naturalOne(), 300);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        Integer c = big;
        Natural n = nat;
        Integer d = std::move(c);
        if (integerPopCount(d) != -2 || naturalPopCount(n) != 1) std::abort();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(big.magnitude().header()->refs.load(), 1u);
  EXPECT_EQ(nat.bigNat().header()->refs.load(), 1u);
  EXPECT_EQ(integerSizeInBase(2, big), 502u);
}

TEST(Sharing, AnEmptyHandleIsTheSharedEmptyArray) {
  WordArray a{rt::ByteArray()};
  EXPECT_EQ(a.size(), 0u);
  EXPECT_EQ(a.data()[0], 0u);
  EXPECT_TRUE(a.sameArray(WordArray()));
  EXPECT_EQ(Natural::NB(a).form(), Natural::Form::NB);
}

}  // namespace
