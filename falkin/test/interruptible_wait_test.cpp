#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "falkin/semaphore.hpp"
#include "interruptible_wait.hpp"
#include "test_support.hpp"

namespace {

using namespace falkin;
using namespace std::chrono_literals;
using falkin::test_support::NameGuard;
using falkin::test_support::uniqueName;

// Generous: the machine may be loaded; only a hang should fail.
constexpr auto kPatience = 20s;

// Collects the outcomes that handlers report.
class Outcomes {
 public:
  OutcomeHandler handler() {
    return [this](WaitOutcome o) {
      std::lock_guard lock(mutex_);
      got_.push_back(std::move(o));
      changed_.notify_all();
    };
  }
  // Waits until `n` outcomes arrived; false on running out of patience.
  bool awaitCount(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return got_.size() >= n; });
  }
  std::vector<WaitOutcome> all() {
    std::lock_guard lock(mutex_);
    return got_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<WaitOutcome> got_;
};

bool isBool(const WaitOutcome& o, bool b) {
  auto* v = std::get_if<bool>(&o);
  return v != nullptr && *v == b;
}

struct Fixture : ::testing::Test {
  NameGuard guard{uniqueName("w")};
  Semaphore sem = createSemaphore(SemaphoreName(guard.name()), 0);
};

using InterruptibleWait = Fixture;

TEST_F(InterruptibleWait, ReleaseGivesTrue) {
  Outcomes outcomes;
  WaitId id = forkWaitOnSemaphoreInterruptible(sem, outcomes.handler());
  EXPECT_NE(id.waitingThreadId(), std::this_thread::get_id());
  releaseSemaphore(sem, 1);
  ASSERT_TRUE(outcomes.awaitCount(1));
  EXPECT_TRUE(isBool(outcomes.all()[0], true));
  EXPECT_EQ(getSemaphoreValue(sem), 0) << "the waiter took the unit";
}

TEST_F(InterruptibleWait, AvailableUnitIsTakenAtOnce) {
  releaseSemaphore(sem, 2);
  Outcomes outcomes;
  (void)forkWaitOnSemaphoreInterruptible(sem, outcomes.handler());
  ASSERT_TRUE(outcomes.awaitCount(1));
  EXPECT_TRUE(isBool(outcomes.all()[0], true));
  EXPECT_EQ(getSemaphoreValue(sem), 1);
}

TEST_F(InterruptibleWait, InterruptGivesFalsePromptly) {
  Outcomes outcomes;
  WaitId id = forkWaitOnSemaphoreInterruptible(sem, outcomes.handler());
  std::this_thread::sleep_for(20ms);  // let it block; not needed for correctness
  auto start = std::chrono::steady_clock::now();
  interruptWaitOnSemaphore(id);
  ASSERT_TRUE(outcomes.awaitCount(1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "an interrupt is not a timeout";
  EXPECT_TRUE(isBool(outcomes.all()[0], false));
  releaseSemaphore(sem, 1);
  EXPECT_EQ(getSemaphoreValue(sem), 1) << "an interrupted waiter takes nothing later";
}

TEST_F(InterruptibleWait, InterruptRightAfterTheStartStillRunsTheHandlerOnce) {
  Outcomes outcomes;
  constexpr int kWaiters = 20;
  for (int i = 0; i < kWaiters; ++i)
    interruptWaitOnSemaphore(forkWaitOnSemaphoreInterruptible(sem, outcomes.handler()));
  ASSERT_TRUE(outcomes.awaitCount(kWaiters));
  std::this_thread::sleep_for(10ms);
  EXPECT_EQ(outcomes.all().size(), std::size_t{kWaiters});
  for (const WaitOutcome& o : outcomes.all()) EXPECT_TRUE(isBool(o, false));
}

TEST_F(InterruptibleWait, InterruptingAFinishedWaitDoesNothing) {
  Outcomes outcomes;
  WaitId id = forkWaitOnSemaphoreInterruptible(sem, outcomes.handler());
  releaseSemaphore(sem, 1);
  ASSERT_TRUE(outcomes.awaitCount(1));
  releaseSemaphore(sem, 1);
  interruptWaitOnSemaphore(id);
  interruptWaitOnSemaphore(id);
  EXPECT_EQ(outcomes.all().size(), 1u);
  EXPECT_TRUE(isBool(outcomes.all()[0], true));
  EXPECT_EQ(getSemaphoreValue(sem), 1);
}

TEST_F(InterruptibleWait, HandlerMayInterruptItsOwnWait) {
  Outcomes outcomes;
  std::shared_ptr<std::optional<WaitId>> self = std::make_shared<std::optional<WaitId>>();
  std::mutex m;
  std::unique_lock lock(m);
  auto handler = outcomes.handler();
  *self = forkWaitOnSemaphoreInterruptible(sem, [&, self, handler](WaitOutcome o) {
    std::lock_guard l(m);  // until `self` is set
    interruptWaitOnSemaphore(**self);
    handler(std::move(o));
  });
  lock.unlock();
  releaseSemaphore(sem, 1);
  ASSERT_TRUE(outcomes.awaitCount(1));
  EXPECT_TRUE(isBool(outcomes.all()[0], true));
}

TEST_F(InterruptibleWait, ThrowingHandlerIsSurvived) {
  ::testing::internal::CaptureStderr();
  Outcomes after;
  std::atomic<bool> ran{false};
  (void)forkWaitOnSemaphoreInterruptible(sem, [&](WaitOutcome) {
    ran = true;
    throw std::runtime_error("handler gave up");
  });
  releaseSemaphore(sem, 1);
  // A second waiter runs after the first one's handler threw.
  (void)forkWaitOnSemaphoreInterruptible(sem, after.handler());
  releaseSemaphore(sem, 1);
  ASSERT_TRUE(after.awaitCount(1));
  for (auto start = std::chrono::steady_clock::now(); !ran && std::chrono::steady_clock::now() - start < kPatience;)
    std::this_thread::sleep_for(1ms);
  std::this_thread::sleep_for(50ms);  // let the report be written
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ran);
  EXPECT_NE(err.find("handler gave up"), std::string::npos) << err;
  EXPECT_EQ(getSemaphoreValue(sem), 0);
}

TEST_F(InterruptibleWait, WaiterKeepsTheSemaphoreOpen) {
  Outcomes outcomes;
  {
    Semaphore local = openSemaphore(sem.semaphoreName());
    (void)forkWaitOnSemaphoreInterruptible(local, outcomes.handler());
  }
  destroySemaphore(sem);
  sem = Semaphore(SemaphoreName("gone"), sem.semaphore());
  std::this_thread::sleep_for(10ms);
  releaseSemaphore(sem, 1);
  ASSERT_TRUE(outcomes.awaitCount(1));
  EXPECT_TRUE(isBool(outcomes.all()[0], true));
}

// Interrupts and releases race; every unit ends either taken by a waiter that
// said true, or still in the semaphore.
TEST_F(InterruptibleWait, InterruptRacingReleaseLosesNoUnit) {
  constexpr int kRounds = 300;
  Outcomes outcomes;
  for (int i = 0; i < kRounds; ++i) {
    WaitId id = forkWaitOnSemaphoreInterruptible(sem, outcomes.handler());
    std::thread releaser([&] { releaseSemaphore(sem, 1); });
    if (i % 3 == 0) std::this_thread::yield();
    interruptWaitOnSemaphore(id);
    releaser.join();
  }
  ASSERT_TRUE(outcomes.awaitCount(kRounds));
  int taken = 0;
  for (const WaitOutcome& o : outcomes.all()) {
    ASSERT_TRUE(std::holds_alternative<bool>(o));
    taken += std::get<bool>(o);
  }
  EXPECT_EQ(taken + getSemaphoreValue(sem), kRounds);
}

TEST(WaiterBody, FailedWaitHandsTheExceptionToTheHandlerOnce) {
  test_support::NameGuard g(uniqueName());
  int calls = 0;
  std::exception_ptr got;
  detail::Waiter w(createSemaphore(SemaphoreName(g.name()), 0), [&](WaitOutcome o) {
    ++calls;
    got = std::get<std::exception_ptr>(o);
  });
  detail::runWaiter(w, [](detail::Waiter&) -> bool {
    throw std::system_error(EINVAL, std::system_category(), "sem_clockwait");
  });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(w.settled);
  EXPECT_FALSE(w.handler) << "the handler's captures are dropped after its one run";
  try {
    std::rethrow_exception(got);
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), EINVAL);
  }
}

TEST(WaiterBody, HandlerFailureGoesToStandardError) {
  test_support::NameGuard g(uniqueName());
  detail::Waiter w(createSemaphore(SemaphoreName(g.name()), 0),
                   [](WaitOutcome) { throw 7; });
  ::testing::internal::CaptureStderr();
  detail::runWaiter(w, [](detail::Waiter&) { return true; });
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("unknown type"), std::string::npos);
}

TEST(WaitUnlessInterrupted, SeesTheRequestBetweenSlices) {
  NameGuard g(uniqueName());
  Semaphore s = createSemaphore(SemaphoreName(g.name()), 0);
  std::atomic<bool> stop{false};
  std::thread t([&] {
    std::this_thread::sleep_for(10ms);
    stop = true;
  });
  EXPECT_FALSE(detail::waitUnlessInterrupted(s.semaphore().get(), stop, 1ms));
  t.join();
  releaseSemaphore(s, 1);
  EXPECT_FALSE(detail::waitUnlessInterrupted(s.semaphore().get(), stop))
      << "a request made before the wait wins over an available unit";
  EXPECT_EQ(getSemaphoreValue(s), 1);
  stop = false;
  EXPECT_TRUE(detail::waitUnlessInterrupted(s.semaphore().get(), stop));
  EXPECT_EQ(getSemaphoreValue(s), 0);
}

}  // namespace
