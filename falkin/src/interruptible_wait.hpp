#pragma once
// The waiter thread's state and its wait.
//
// The waiter sleeps in the kernel on two words at once: the semaphore's count
// and its own interrupt word.  A release wakes it through the first, an
// interrupt through the second, and nothing else does.  It takes units the way
// the C library's own waiters do, so that it and they, in any process, share
// the semaphore's wake-ups without losing one.
#include <semaphore.h>

#include <atomic>
#include <chrono>
#include <cstdint>

#include "falkin/semaphore.hpp"

namespace falkin::detail {

struct Waiter {
  Waiter(Semaphore s, OutcomeHandler h) : sem(std::move(s)), handler(std::move(h)) {}

  Semaphore sem;
  OutcomeHandler handler;
  // Non-zero once an interrupt is asked for; the interrupter wakes the waiter
  // through this word.
  std::atomic<std::uint32_t> interruptRequested{0};
  std::atomic<std::uint32_t> settled{0};  // non-zero once the outcome is decided
};

// Takes one unit of `handle` (true) unless `interrupted` is seen non-zero
// first (false); other failures of the system throw std::system_error.  A
// request made before the call wins over an available unit; once the wait has
// started, a unit that is there when it wakes is taken, whatever woke it.
bool waitUnlessInterrupted(sem_t* handle, const std::atomic<std::uint32_t>& interrupted);

// The same in timed slices, looking at `interrupted` between them: for
// kernels that cannot wait on two words at once.
inline constexpr std::chrono::milliseconds kWaitSlice{4};
bool pollUnlessInterrupted(sem_t* handle, const std::atomic<std::uint32_t>& interrupted,
                           std::chrono::nanoseconds slice = kWaitSlice);

// Sets the interrupt word and wakes the waiter sleeping on it.
void requestInterrupt(std::atomic<std::uint32_t>& interrupted) noexcept;

// Marks the outcome decided and wakes the interrupters waiting for that.
void settle(Waiter& w) noexcept;

// A process-shared semaphore lives in memory that every process using it maps,
// so its layout is fixed across processes and C library versions: one 64-bit
// word with the count in its low half (also the futex word that releases wake)
// and the number of sleeping waiters in its high half, then an int that tells
// a process-private semaphore (0) from a shared one.
inline constexpr std::uint64_t kOneWaiter = std::uint64_t{1} << 32;
static_assert(sizeof(sem_t) >= 16 && alignof(sem_t) >= std::atomic_ref<std::uint64_t>::required_alignment);

inline std::atomic_ref<std::uint64_t> semaphoreWord(sem_t* s) {
  return std::atomic_ref<std::uint64_t>(*reinterpret_cast<std::uint64_t*>(s));
}

// The number of threads, of any process, registered as sleeping on `handle`
// (the C library's waiters and ours).
inline std::uint32_t sleepingWaiters(sem_t* handle) noexcept {
  return static_cast<std::uint32_t>(semaphoreWord(handle).load(std::memory_order_relaxed) / kOneWaiter);
}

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
  settle(w);
  try {
    w.handler(std::move(outcome));
  } catch (...) {
    reportEscaped(std::current_exception());
  }
  // The handler's captures go now, not whenever the last WaitId does.
  w.handler = nullptr;
}

}  // namespace falkin::detail
