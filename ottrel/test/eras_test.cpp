#include "ottrel/eras.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <thread>
#include <vector>

#include "runtime/runtime.hpp"

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(UserEra, SetThenGetGivesTheWordBack) {
  for (std::uint64_t era : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{1} << 63, kMax - 1, kMax}) {
    ottrel::setUserEra(era);
    EXPECT_EQ(ottrel::getUserEra(), era);
    EXPECT_EQ(rt::eraCounterLoad(), era) << "the era lives in the runtime, not in a copy";
  }
}

TEST(UserEra, IncrementGivesTheRuntimeWordUnchanged) {
  struct Case {
    std::uint64_t start, step, expected;
  };
  const Case cases[] = {
      {5, 0, 5},                                 // a step of 0 still reaches the runtime
      {5, 3, 8},
      {(std::uint64_t{1} << 63) - 1, 1, std::uint64_t{1} << 63},
      {kMax, 1, 0},                              // wraps at 2^64
      {kMax - 1, kMax, kMax - 2},
  };
  for (const Case& c : cases) {
    ottrel::setUserEra(c.start);
    EXPECT_EQ(ottrel::incrementUserEra(c.step), c.expected) << c.start << " + " << c.step;
    EXPECT_EQ(ottrel::getUserEra(), c.expected);
  }
}

TEST(UserEra, ConcurrentIncrementsSumExactly) {
  constexpr int kThreads = 8;
  constexpr int kSteps = 20000;
  ottrel::setUserEra(kMax - 100);  // crosses the wrap on the way
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kSteps; ++i) ottrel::incrementUserEra(static_cast<std::uint64_t>(t + 1));
    });
  }
  for (auto& th : threads) th.join();
  std::uint64_t added = 0;
  for (int t = 0; t < kThreads; ++t) added += static_cast<std::uint64_t>(t + 1) * kSteps;
  EXPECT_EQ(ottrel::getUserEra(), kMax - 100 + added);
}

}  // namespace
