#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lumo/exceptions.hpp"
#include "runtime/runtime.hpp"

namespace {

TEST(EraCounter, StoreLoadAdd) {
  rt::eraCounterStore(41);
  EXPECT_EQ(rt::eraCounterLoad(), 41u);
  EXPECT_EQ(rt::eraCounterAdd(1), 42u);
  EXPECT_EQ(rt::eraCounterLoad(), 42u);
}

TEST(EraCounter, ConcurrentIncrementsAreNotLost) {
  rt::eraCounterStore(0);
  constexpr int kThreads = 8, kPerThread = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] { for (int i = 0; i < kPerThread; ++i) rt::eraCounterAdd(1); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(rt::eraCounterLoad(), std::uint64_t{kThreads} * kPerThread);
}

TEST(ExitProgramDeathTest, ExitsWithStatusAfterTheFatalReport) {
  EXPECT_EXIT(
      {
        rt::reportFatalError("bad object %d at %s", 7, "here");
        rt::exitProgram(254);
      },
      testing::ExitedWithCode(254), "bad object 7 at here");
}

TEST(Raise, ThrowsTheArithmeticExceptionOfEachKind) {
  EXPECT_THROW(rt::raiseDivZero(), lumo::DivideByZero);
  EXPECT_THROW(rt::raiseUnderflow(), lumo::Underflow);
  try {
    rt::raiseOverflow();
  } catch (const lumo::ArithException& e) {
    EXPECT_EQ(e.kind(), lumo::ArithError::Overflow);
    EXPECT_STREQ(e.what(), "arithmetic overflow");
    EXPECT_FALSE(e.callSite().has_value());
  }
}

TEST(SafeCall, PassesArgumentsAndResult) {
  EXPECT_EQ(rt::safeCall([](int a, int b) { return a * b; }, 6, 7), 42);
}

}  // namespace
