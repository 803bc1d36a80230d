#include "interruptible_wait.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#if !defined(__GLIBC__) || !defined(__x86_64__)
#error "the interruptible wait knows the semaphore layout of glibc on x86-64 only"
#endif

namespace falkin {

namespace detail {

namespace {

constexpr std::uint64_t kCountMask = kOneWaiter - 1;
constexpr int kSharedSemaphore = FUTEX_PRIVATE_FLAG;

std::uint32_t countFutexFlags(sem_t* s) {
  int shared = reinterpret_cast<const int*>(s)[2];
  return FUTEX_32 | ((shared & kSharedSemaphore) != 0 ? 0u : std::uint32_t{FUTEX_PRIVATE_FLAG});
}

// Cleared once the kernel turns out to lack the two-word wait.
std::atomic<bool> twoWordWait{true};

timespec monotonicAfter(std::chrono::nanoseconds d) {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  auto ns = static_cast<long long>(t.tv_nsec) + d.count();
  t.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
  t.tv_nsec = static_cast<long>(ns % 1'000'000'000);
  return t;
}

}  // namespace

// The waiter thread has no caller to throw to: what escapes the handler is
// written to standard error, as for any thread whose exception nobody takes.
void reportEscaped(std::exception_ptr e) noexcept {
  try {
    std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "semaphore waiter: uncaught exception: %s\n", ex.what());
  } catch (...) {
    std::fprintf(stderr, "semaphore waiter: uncaught exception of unknown type\n");
  }
  std::fflush(stderr);
}

bool pollUnlessInterrupted(sem_t* handle, const std::atomic<std::uint32_t>& interrupted,
                           std::chrono::nanoseconds slice) {
  for (;;) {
    if (interrupted.load(std::memory_order_acquire) != 0) return false;
    timespec deadline = monotonicAfter(slice);
    if (::sem_clockwait(handle, CLOCK_MONOTONIC, &deadline) == 0) return true;
    int e = errno;
    if (e != ETIMEDOUT && e != EINTR) throw std::system_error(e, std::system_category(), "sem_clockwait");
  }
}

bool waitUnlessInterrupted(sem_t* handle, const std::atomic<std::uint32_t>& interrupted) {
  if (interrupted.load(std::memory_order_acquire) != 0) return false;
  if (!twoWordWait.load(std::memory_order_relaxed)) return pollUnlessInterrupted(handle, interrupted);
  auto word = semaphoreWord(handle);
  // Counted among the sleepers, this waiter may be the one that the next
  // release wakes.  Both are changes of the one word, so either the release
  // comes first and its unit shows in `d`, or it sees this waiter counted.
  std::uint64_t d = word.fetch_add(kOneWaiter, std::memory_order_relaxed);
  futex_waitv on[2] = {
      {0, reinterpret_cast<std::uintptr_t>(handle), countFutexFlags(handle), 0},
      {0, reinterpret_cast<std::uintptr_t>(&interrupted), FUTEX_32 | FUTEX_PRIVATE_FLAG, 0},
  };
  auto leave = [&] { word.fetch_sub(kOneWaiter, std::memory_order_relaxed); };
  for (;;) {
    if ((d & kCountMask) != 0) {
      // Taking the unit and leaving the sleepers is one change: a wake-up
      // that came for this unit was ours to use.
      if (word.compare_exchange_weak(d, d - 1 - kOneWaiter, std::memory_order_acquire,
                                     std::memory_order_relaxed))
        return true;
      continue;
    }
    // Leaving with the count at 0 passes no wake-up by: a release made from
    // now on wakes another sleeper.
    if (interrupted.load(std::memory_order_acquire) != 0) {
      leave();
      return false;
    }
    // Sleeps unless the count or the interrupt word has changed already.
    if (::syscall(SYS_futex_waitv, on, 2, 0, nullptr, CLOCK_MONOTONIC) < 0) {
      int e = errno;
      if (e == ENOSYS) {
        leave();
        twoWordWait.store(false, std::memory_order_relaxed);
        return pollUnlessInterrupted(handle, interrupted);
      }
      if (e != EAGAIN && e != EINTR) {
        leave();
        throw std::system_error(e, std::system_category(), "futex_waitv");
      }
    }
    d = word.load(std::memory_order_relaxed);
  }
}

namespace {

void setAndWakeAll(std::atomic<std::uint32_t>& word) noexcept {
  word.store(1, std::memory_order_release);
  ::syscall(SYS_futex, &word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Sleeps until `word` is non-zero; no spinning, which only delays the thread
// that is to set it on a busy machine.
void awaitSet(const std::atomic<std::uint32_t>& word) noexcept {
  while (word.load(std::memory_order_acquire) == 0)
    ::syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
}

}  // namespace

void requestInterrupt(std::atomic<std::uint32_t>& interrupted) noexcept { setAndWakeAll(interrupted); }

void settle(Waiter& w) noexcept { setAndWakeAll(w.settled); }

namespace {

// The live waiters by thread, for WaitIds made from a thread id.  A waiter is
// entered by the call that starts it, under the lock held from before the
// thread exists, and removes itself under the lock when it ends: so always
// after it was entered.
struct LiveWaiters {
  std::mutex mutex;
  std::unordered_map<std::thread::id, std::shared_ptr<Waiter>> byThread;
};

// Never destroyed: detached waiters may still end while the program exits.
LiveWaiters& liveWaiters() {
  static LiveWaiters* live = new LiveWaiters;
  return *live;
}

}  // namespace

}  // namespace detail

WaitId forkWaitOnSemaphoreInterruptible(const Semaphore& sem, OutcomeHandler k) {
  auto waiter = std::make_shared<detail::Waiter>(sem, std::move(k));
  detail::LiveWaiters& live = detail::liveWaiters();
  std::lock_guard lock(live.mutex);
  std::thread t([waiter, &live] {
    detail::runWaiter(*waiter, [](detail::Waiter& w) {
      return detail::waitUnlessInterrupted(w.sem.semaphore().get(), w.interruptRequested);
    });
    std::lock_guard lock(live.mutex);
    live.byThread.erase(std::this_thread::get_id());
  });
  std::thread::id id = t.get_id();
  t.detach();
  live.byThread[id] = waiter;
  return WaitId(id, std::move(waiter));
}

void interruptWaitOnSemaphore(const WaitId& id) {
  std::shared_ptr<detail::Waiter> w = id.waiter_;
  if (w == nullptr) {
    detail::LiveWaiters& live = detail::liveWaiters();
    std::lock_guard lock(live.mutex);
    auto it = live.byThread.find(id.thread_);
    if (it != live.byThread.end()) w = it->second;
  }
  if (w == nullptr) return;
  detail::requestInterrupt(w->interruptRequested);
  // A handler that interrupts its own wait finds it settled already; never
  // wait for oneself.
  if (std::this_thread::get_id() == id.thread_) return;
  detail::awaitSet(w->settled);
}

}  // namespace falkin
