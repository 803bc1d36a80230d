/*
 * Tests the era counter and its hook, process exit, the arithmetic throws and safeCall. The
 * counter and the hook are global to the process, so each counter test stores its own starting
 * value, and the test that installs a hook removes it again.
 */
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

// An add made of a separate load and store would lose updates here and end below 8 * 20000 =
// 160000.
TEST(EraCounter, ConcurrentIncrementsAreNotLost) {
  rt::eraCounterStore(0);
  constexpr int kThreads = 8, kPerThread = 20000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] { for (int i = 0; i < kPerThread; ++i) rt::eraCounterAdd(1); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(rt::eraCounterLoad(), std::uint64_t{kThreads} * kPerThread);
}

// What the hook saw, for the tests below (one test at a time uses it).
struct SeenCall {
  rt::EraCounterCall call;
  std::uint64_t argument, result;
  // Needed to compare the whole vector of calls at the end of the hook test.
  friend bool operator==(const SeenCall&, const SeenCall&) = default;
};
std::vector<SeenCall> seen;

TEST(EraCounter, TheHookSeesEachCallAndChoosesTheWordGivenBack) {
  // Stored before the hook is installed, so this call is missing from the expected list.
  rt::eraCounterStore(10);
  rt::EraCounterHook before = rt::setEraCounterHook([](rt::EraCounterCall c, std::uint64_t a, std::uint64_t r) noexcept {
    seen.push_back({c, a, r});
    // Gives back a word that differs from the count, which shows whether callers get the hook's
    // value or the counter's.
    return r ^ 0xF0;
  });
  EXPECT_EQ(before, nullptr);
  rt::eraCounterStore(20);
  EXPECT_EQ(rt::eraCounterLoad(), 20u ^ 0xF0);
  EXPECT_EQ(rt::eraCounterAdd(0), 20u ^ 0xF0);
  EXPECT_EQ(rt::eraCounterAdd(5), 25u ^ 0xF0);
  // Removing the hook lets the next load show the real count and keeps later tests unaffected.
  EXPECT_NE(rt::setEraCounterHook(nullptr), nullptr);
  EXPECT_EQ(rt::eraCounterLoad(), 25u) << "the counter itself never took the hook's word";
  using C = rt::EraCounterCall;
  // For Add the hook gets the count after the addition: 20 + 0, then 20 + 5.
  const std::vector<SeenCall> expected = {{C::Store, 20, 20}, {C::Load, 0, 20}, {C::Add, 0, 20}, {C::Add, 5, 25}};
  EXPECT_EQ(seen, expected);
}

TEST(ExitProgramDeathTest, ExitsWithStatusAfterTheFatalReport) {
  // The statement runs in a child process, whose exit code and stderr are both checked.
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
