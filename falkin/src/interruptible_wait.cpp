#include "interruptible_wait.hpp"

#include <time.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <thread>
#include <typeinfo>

namespace falkin {

namespace detail {

namespace {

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

bool waitUnlessInterrupted(sem_t* handle, const std::atomic<bool>& interrupted,
                           std::chrono::nanoseconds slice) {
  for (;;) {
    if (interrupted.load(std::memory_order_acquire)) return false;
    timespec deadline = monotonicAfter(slice);
    if (::sem_clockwait(handle, CLOCK_MONOTONIC, &deadline) == 0) return true;
    int e = errno;
    if (e != ETIMEDOUT && e != EINTR) throw std::system_error(e, std::system_category(), "sem_clockwait");
  }
}

}  // namespace detail

WaitId forkWaitOnSemaphoreInterruptible(const Semaphore& sem, OutcomeHandler k) {
  auto waiter = std::make_shared<detail::Waiter>(sem, std::move(k));
  std::thread t([waiter] {
    detail::runWaiter(*waiter, [](detail::Waiter& w) {
      return detail::waitUnlessInterrupted(w.sem.semaphore().get(), w.interruptRequested);
    });
  });
  std::thread::id id = t.get_id();
  t.detach();
  return WaitId(id, std::move(waiter));
}

void interruptWaitOnSemaphore(const WaitId& id) {
  detail::Waiter* w = id.waiter_.get();
  if (w == nullptr) return;
  w->interruptRequested.store(true, std::memory_order_release);
  // A handler that interrupts its own wait finds it settled already; never
  // wait for oneself.
  if (std::this_thread::get_id() == id.thread_) return;
  std::unique_lock lock(w->mutex);
  w->settledChanged.wait(lock, [w] { return w->settled; });
}

}  // namespace falkin
