#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <time.h>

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

// Waits until `n` threads sleep on the semaphore, so that what follows meets a
// waiter that is blocked, not one that is starting.
void awaitSleepers(const Semaphore& s, std::uint32_t n) {
  for (auto start = std::chrono::steady_clock::now(); detail::sleepingWaiters(s.semaphore().get()) < n;) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, kPatience) << "the waiters never went to sleep";
    std::this_thread::sleep_for(100us);
  }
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

// Only a hang or a fall back to timed waiting should fail here; the latency
// itself is measured by the benchmarks.
TEST_F(InterruptibleWait, InterruptGivesFalsePromptly) {
  Outcomes outcomes;
  WaitId id = forkWaitOnSemaphoreInterruptible(sem, outcomes.handler());
  awaitSleepers(sem, 1);
  auto start = std::chrono::steady_clock::now();
  interruptWaitOnSemaphore(id);
  ASSERT_TRUE(outcomes.awaitCount(1));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "an interrupt is not a timeout";
  EXPECT_TRUE(isBool(outcomes.all()[0], false));
  EXPECT_EQ(detail::sleepingWaiters(sem.semaphore().get()), 0u) << "the waiter left the sleepers";
  releaseSemaphore(sem, 1);
  EXPECT_EQ(getSemaphoreValue(sem), 1) << "an interrupted waiter takes nothing later";
}

// A release made right after the interrupt returns finds the waiter gone: the
// interrupt waits until the outcome is settled, not just until it is asked for.
TEST_F(InterruptibleWait, NoUnitIsTakenAfterTheInterruptReturns) {
  constexpr int kRounds = 100;
  Outcomes outcomes;
  for (int i = 0; i < kRounds; ++i) {
    WaitId id = forkWaitOnSemaphoreInterruptible(sem, outcomes.handler());
    awaitSleepers(sem, 1);
    interruptWaitOnSemaphore(id);
    releaseSemaphore(sem, 1);
    ASSERT_TRUE(outcomes.awaitCount(static_cast<std::size_t>(i) + 1));
    ASSERT_TRUE(isBool(outcomes.all().back(), false)) << "round " << i;
    ASSERT_EQ(getSemaphoreValue(sem), 1) << "round " << i;
    ASSERT_TRUE(tryWaitOnSemaphore(sem));
  }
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
  // Shared with the handler, which may still run when the test has its outcome.
  struct Self {
    std::mutex m;  // held until `id` is set
    std::optional<WaitId> id;
  };
  auto self = std::make_shared<Self>();
  std::unique_lock lock(self->m);
  self->id = forkWaitOnSemaphoreInterruptible(sem, [self, handler = outcomes.handler()](WaitOutcome o) {
    {
      std::lock_guard l(self->m);
      interruptWaitOnSemaphore(*self->id);
    }
    handler(std::move(o));
  });
  lock.unlock();
  releaseSemaphore(sem, 1);
  ASSERT_TRUE(outcomes.awaitCount(1));
  EXPECT_TRUE(isBool(outcomes.all()[0], true));
}

TEST_F(InterruptibleWait, AWaitIdMadeFromTheThreadIdInterruptsThatWaiter) {
  Outcomes outcomes;
  WaitId started = forkWaitOnSemaphoreInterruptible(sem, outcomes.handler());
  awaitSleepers(sem, 1);
  interruptWaitOnSemaphore(WaitId(started.waitingThreadId()));
  ASSERT_TRUE(outcomes.awaitCount(1));
  EXPECT_TRUE(isBool(outcomes.all()[0], false));
}

TEST_F(InterruptibleWait, AWaitIdThatNamesNoLiveWaiterDoesNothing) {
  Outcomes finished, alive;
  WaitId done = forkWaitOnSemaphoreInterruptible(sem, finished.handler());
  releaseSemaphore(sem, 1);
  ASSERT_TRUE(finished.awaitCount(1));
  WaitId live = forkWaitOnSemaphoreInterruptible(sem, alive.handler());
  awaitSleepers(sem, 1);
  std::thread other([] {});
  std::thread::id gone = other.get_id();
  other.join();
  for (const WaitId& id : {WaitId(std::thread::id()), WaitId(std::this_thread::get_id()), WaitId(gone)}) {
    interruptWaitOnSemaphore(id);
  }
  if (done.waitingThreadId() != live.waitingThreadId()) interruptWaitOnSemaphore(WaitId(done.waitingThreadId()));
  EXPECT_EQ(detail::sleepingWaiters(sem.semaphore().get()), 1u) << "the live waiter still waits";
  releaseSemaphore(sem, 1);
  ASSERT_TRUE(alive.awaitCount(1));
  EXPECT_TRUE(isBool(alive.all()[0], true));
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

// A release wakes one sleeper.  When it wakes an interruptible waiter that is
// being interrupted, that waiter must take the unit or leave it for the other
// sleepers with their wake-up: here a plain waiter that sleeps beside it.
TEST_F(InterruptibleWait, AnInterruptedWaiterPassesNoWakeUpBy) {
  constexpr int kRounds = 200;
  Outcomes outcomes;
  for (int i = 0; i < kRounds; ++i) {
    bool plainWoke = false;
    std::thread plain([&] {
      timespec deadline{};
      ::clock_gettime(CLOCK_MONOTONIC, &deadline);
      deadline.tv_sec += std::chrono::duration_cast<std::chrono::seconds>(kPatience).count();
      plainWoke = ::sem_clockwait(sem.semaphore().get(), CLOCK_MONOTONIC, &deadline) == 0;
    });
    WaitId id = forkWaitOnSemaphoreInterruptible(sem, outcomes.handler());
    awaitSleepers(sem, 2);
    std::thread releaser([&] { releaseSemaphore(sem, 1); });
    if (i % 2 == 0) std::this_thread::yield();
    interruptWaitOnSemaphore(id);
    releaser.join();
    ASSERT_TRUE(outcomes.awaitCount(static_cast<std::size_t>(i) + 1));
    if (isBool(outcomes.all().back(), true)) releaseSemaphore(sem, 1);
    plain.join();
    ASSERT_TRUE(plainWoke) << "round " << i << ": the plain waiter's wake-up was used up";
    ASSERT_EQ(getSemaphoreValue(sem), 0);
  }
}

// The waiter wakes through the C library's own releases on every kind of
// semaphore it makes: named, unnamed and shared, unnamed and private.
TEST(InterruptibleWaitOnAnySemaphore, ReleasesOfTheCLibraryWakeIt) {
  NameGuard g(uniqueName());
  Semaphore named = createSemaphore(SemaphoreName(g.name()), 0);
  for (int pshared : {-1, 1, 0}) {
    Semaphore s = named;
    if (pshared >= 0) {
      auto raw = std::make_shared<sem_t>();
      ASSERT_EQ(::sem_init(raw.get(), pshared, 0), 0);
      s = Semaphore(SemaphoreName("unnamed"), SemaphoreHandle(raw.get(), [raw](sem_t* h) { ::sem_destroy(h); }));
    }
    Outcomes outcomes;
    (void)forkWaitOnSemaphoreInterruptible(s, outcomes.handler());
    awaitSleepers(s, 1);
    ASSERT_EQ(::sem_post(s.semaphore().get()), 0);
    ASSERT_TRUE(outcomes.awaitCount(1)) << "pshared " << pshared;
    EXPECT_TRUE(isBool(outcomes.all()[0], true));
    EXPECT_EQ(getSemaphoreValue(s), 0);
    EXPECT_EQ(detail::sleepingWaiters(s.semaphore().get()), 0u);
  }
}

// The waiter counts itself where the C library counts its own sleepers.
TEST(InterruptibleWaitOnAnySemaphore, SleepersAreCountedAsTheCLibraryCountsThem) {
  NameGuard g(uniqueName());
  Semaphore s = createSemaphore(SemaphoreName(g.name()), 0);
  std::thread plain([&] { ASSERT_EQ(::sem_wait(s.semaphore().get()), 0); });
  awaitSleepers(s, 1);
  ::sem_post(s.semaphore().get());
  plain.join();
  EXPECT_EQ(detail::sleepingWaiters(s.semaphore().get()), 0u);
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
  EXPECT_TRUE(w.settled.load());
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

// A waiter that ends before the call that started it has entered it among the
// live waiters must not be entered afterwards: the entry would keep the
// waiter, and with it the semaphore, for good.
TEST_F(InterruptibleWait, EndedWaitersLetGoOfTheSemaphore) {
  constexpr int kWaiters = 50;
  Outcomes outcomes;
  releaseSemaphore(sem, kWaiters);  // each waiter ends at once
  for (int i = 0; i < kWaiters; ++i) (void)forkWaitOnSemaphoreInterruptible(sem, outcomes.handler());
  ASSERT_TRUE(outcomes.awaitCount(kWaiters));
  for (auto start = std::chrono::steady_clock::now(); sem.semaphore().use_count() > 1;) {
    ASSERT_LT(std::chrono::steady_clock::now() - start, kPatience)
        << sem.semaphore().use_count() - 1 << " ended waiters still hold the semaphore";
    std::this_thread::sleep_for(1ms);
  }
}

// Older kernels lack the two-word wait; a process where it fails as it would
// there still waits, wakes for releases and ends on interrupts.
void withoutTheTwoWordWait() {
  ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
  sock_filter filter[] = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_futex_waitv, 0, 1),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
  if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) std::_Exit(2);
}

[[noreturn]] void waitWithoutTheTwoWordWait() {
  withoutTheTwoWordWait();
  Semaphore s = createSemaphore(SemaphoreName(uniqueName()), 0);
  destroySemaphore(s);  // the handle is all that is needed
  Outcomes released, interrupted;
  (void)forkWaitOnSemaphoreInterruptible(s, released.handler());
  std::this_thread::sleep_for(20ms);
  releaseSemaphore(s, 1);
  if (!released.awaitCount(1) || !isBool(released.all()[0], true)) std::_Exit(1);
  WaitId id = forkWaitOnSemaphoreInterruptible(s, interrupted.handler());
  std::this_thread::sleep_for(20ms);
  interruptWaitOnSemaphore(id);
  bool ok = interrupted.awaitCount(1) && isBool(interrupted.all()[0], false) && getSemaphoreValue(s) == 0;
  std::_Exit(ok ? 0 : 3);
}

TEST(InterruptibleWaitDeathTest, FallsBackToTimedSlicesWhereTheKernelCannotWaitOnTwoWords) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(waitWithoutTheTwoWordWait(), ::testing::ExitedWithCode(0), "");
}

// Both waits: the sleeping one and the timed slices of older kernels.
TEST(WaitUnlessInterrupted, EndsOnTheRequestAndTakesUnitsOtherwise) {
  using Wait = bool (*)(sem_t*, const std::atomic<std::uint32_t>&);
  const Wait waits[] = {
      [](sem_t* h, const std::atomic<std::uint32_t>& i) { return detail::waitUnlessInterrupted(h, i); },
      [](sem_t* h, const std::atomic<std::uint32_t>& i) { return detail::pollUnlessInterrupted(h, i, 1ms); },
  };
  for (Wait wait : waits) {
    NameGuard g(uniqueName());
    Semaphore s = createSemaphore(SemaphoreName(g.name()), 0);
    std::atomic<std::uint32_t> stop{0};
    std::thread t([&] {
      std::this_thread::sleep_for(10ms);
      detail::requestInterrupt(stop);
    });
    EXPECT_FALSE(wait(s.semaphore().get(), stop));
    t.join();
    releaseSemaphore(s, 1);
    EXPECT_FALSE(wait(s.semaphore().get(), stop)) << "a request made before the wait wins over an available unit";
    EXPECT_EQ(getSemaphoreValue(s), 1);
    stop = 0;
    EXPECT_TRUE(wait(s.semaphore().get(), stop));
    EXPECT_EQ(getSemaphoreValue(s), 0);
    std::thread releaser([&] {
      std::this_thread::sleep_for(10ms);
      releaseSemaphore(s, 1);
    });
    EXPECT_TRUE(wait(s.semaphore().get(), stop));
    releaser.join();
    EXPECT_EQ(getSemaphoreValue(s), 0);
    EXPECT_EQ(detail::sleepingWaiters(s.semaphore().get()), 0u);
  }
}

}  // namespace
