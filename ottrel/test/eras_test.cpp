/*
 * Checks that the user-era functions pass their words to the runtime and back unchanged. Three
 * tests use the real counter, also from several threads; one puts a hook in its place to record
 * the calls. The counter is shared by the whole process, so each test on the real one sets its
 * starting value first.
 */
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
      {5, 0, 5},
      {5, 3, 8},
      {(std::uint64_t{1} << 63) - 1, 1, std::uint64_t{1} << 63},
      {kMax, 1, 0},                              // wraps at 2^64
      {kMax - 1, kMax, kMax - 2},
  };
  // In the last row, adding 2^64-1 is the same as subtracting 1 modulo 2^64, so kMax - 1 becomes
  // kMax - 2.
  for (const Case& c : cases) {
    ottrel::setUserEra(c.start);
    EXPECT_EQ(ottrel::incrementUserEra(c.step), c.expected) << c.start << " + " << c.step;
    EXPECT_EQ(ottrel::getUserEra(), c.expected);
  }
}

// The runtime's calls as its hook sees them; the hook gives back a word of
// its own, which only a pass-through returns.
struct RuntimeCall {
  rt::EraCounterCall call;
  std::uint64_t argument;
  friend bool operator==(const RuntimeCall&, const RuntimeCall&) = default;
};
// At namespace scope so that the hook, a lambda without captures, can append to it.
std::vector<RuntimeCall> calls;
constexpr std::uint64_t kHookWord = 0x5eed'0000'0000'0001;

TEST(UserEra, EachOperationIsOneRuntimeCallWithItsWordsUnchanged) {
  rt::setEraCounterHook([](rt::EraCounterCall c, std::uint64_t a, std::uint64_t) noexcept {
    calls.push_back({c, a});
    return kHookWord + a;
  });
  ottrel::setUserEra(7);
  std::uint64_t got = ottrel::getUserEra();
  std::uint64_t afterZero = ottrel::incrementUserEra(0);
  std::uint64_t afterMax = ottrel::incrementUserEra(kMax);
  // Removed so that later tests reach the real counter again.
  rt::setEraCounterHook(nullptr);

  EXPECT_EQ(got, kHookWord);
  EXPECT_EQ(afterZero, kHookWord) << "a step of 0 is a call like any other";
  // The unsigned sum wraps to kHookWord - 1.
  EXPECT_EQ(afterMax, kHookWord + kMax);
  using C = rt::EraCounterCall;
  // The order matters as well as the words, and the load is expected to report 0 as its argument.
  const std::vector<RuntimeCall> expected = {{C::Store, 7}, {C::Load, 0}, {C::Add, 0}, {C::Add, kMax}};
  EXPECT_EQ(calls, expected);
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
  // The steps 1 to 8 sum to 36, so 36 * 20000 = 720000 is added; from kMax - 100 the counter wraps
  // and ends at 719899.
  for (int t = 0; t < kThreads; ++t) added += static_cast<std::uint64_t>(t + 1) * kSteps;
  EXPECT_EQ(ottrel::getUserEra(), kMax - 100 + added);
}

}  // namespace
