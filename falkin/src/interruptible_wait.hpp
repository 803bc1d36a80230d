#pragma once
// The waiter thread's state and its wait.
//
// The wait is made in short timed slices on a monotonic clock; between them
// the waiter looks at the interrupt request.  A slice that takes a unit
// always reports it, so an interrupt can cost promptness but never a unit.
#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "falkin/semaphore.hpp"

namespace falkin::detail {

inline constexpr std::chrono::milliseconds kWaitSlice{4};

struct Waiter {
  Waiter(Semaphore s, OutcomeHandler h) : sem(std::move(s)), handler(std::move(h)) {}

  Semaphore sem;
  OutcomeHandler handler;
  std::atomic<bool> interruptRequested{false};
  std::mutex mutex;
  std::condition_variable settledChanged;
  bool settled = false;  // the outcome is decided; guarded by mutex
};

// Takes one unit of `handle` (true) unless `interrupted` is seen set first
// (false); other failures of the system throw std::system_error.
bool waitUnlessInterrupted(sem_t* handle, const std::atomic<bool>& interrupted,
                           std::chrono::nanoseconds slice = kWaitSlice);

// Writes what escaped a handler to standard error.
void reportEscaped(std::exception_ptr e) noexcept;

// The waiter thread's body: the wait (`wait(waiter)` gives the bool or
// throws), the outcome settled for interrupters, then the handler, once.
template <class Wait>
void runWaiter(Waiter& w, Wait&& wait) noexcept {
  WaitOutcome outcome = false;
  try {
    outcome = wait(w);
  } catch (...) {
    outcome = std::current_exception();
  }
  {
    std::lock_guard lock(w.mutex);
    w.settled = true;
  }
  w.settledChanged.notify_all();
  try {
    w.handler(std::move(outcome));
  } catch (...) {
    reportEscaped(std::current_exception());
  }
  // The handler's captures go now, not whenever the last WaitId does.
  w.handler = nullptr;
}

}  // namespace falkin::detail
