/*
 * Pins down how withAbstractSem orders acquire, action and release, and what reaches the caller
 * when one of them throws. Most cases need no real semaphore: the callbacks append letters to a
 * log, and the log's order is the assertion. The last case runs the same pattern over a named
 * semaphore.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "falkin/semaphore.hpp"
#include "test_support.hpp"

namespace {

using namespace falkin;

struct Recorder {
  std::string log;
  AbstractSem sem() {
    // Both callbacks capture this, so the Recorder must stay in place and outlive the AbstractSem.
    return {[this] { log += "a"; }, [this] { log += "r"; }};
  }
};

TEST(WithAbstractSem, AcquireActionReleaseAndTheResult) {
  Recorder rec;
  int got = withAbstractSem(rec.sem(), [&] {
    rec.log += "x";
    return 7;
  });
  EXPECT_EQ(got, 7);
  EXPECT_EQ(rec.log, "axr");
  // An action returning void takes the same path; its letters follow the first run's.
  withAbstractSem(rec.sem(), [&] { rec.log += "v"; });
  EXPECT_EQ(rec.log, "axravr");
}

TEST(WithAbstractSem, ReferenceResultsStayReferences) {
  Recorder rec;
  int target = 1;
  int& ref = withAbstractSem(rec.sem(), [&]() -> int& { return target; });
  EXPECT_EQ(&ref, &target);
}

TEST(WithAbstractSem, FailingActionIsReleasedThenRethrown) {
  Recorder rec;
  EXPECT_THROW(withAbstractSem(rec.sem(), [&]() -> int { throw std::out_of_range("x"); }), std::out_of_range);
  EXPECT_EQ(rec.log, "ar");
}

TEST(WithAbstractSem, FailingAcquireRunsNothingElse) {
  Recorder rec;
  // The release would log "r", so an empty log shows that neither it nor the action ran.
  AbstractSem sem{[] { throw std::runtime_error("busy"); }, [&] { rec.log += "r"; }};
  EXPECT_THROW(withAbstractSem(sem, [&] { rec.log += "x"; }), std::runtime_error);
  EXPECT_EQ(rec.log, "");
}

TEST(WithAbstractSem, FailingReleaseReplacesTheActionsFailure) {
  AbstractSem sem{[] {}, [] { throw std::logic_error("release"); }};
  EXPECT_THROW(withAbstractSem(sem, []() { throw std::out_of_range("action"); }), std::logic_error);
}

TEST(WithAbstractSem, OverANamedSemaphore) {
  test_support::NameGuard g(test_support::uniqueName());
  Semaphore s = createSemaphore(SemaphoreName(g.name()), 1);
  AbstractSem guard{[&] { waitOnSemaphore(s); }, [&] { releaseSemaphore(s, 1); }};
  std::int64_t inside = withAbstractSem(guard, [&] { return getSemaphoreValue(s); });
  // The count starts at 1, acquire takes it to 0, and release restores 1.
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(getSemaphoreValue(s), 1);
}

}  // namespace
