#pragma once
// Counting semaphores that several processes share through a system-wide
// name, over the operating system's named semaphores.
//
//   auto jobs = falkin::freshSemaphore("jobs", 0);        // e.g. "jobs_3kTq9..."
//   spawn_worker(jobs.semaphoreName().getSemaphoreName());
//   ... in the worker process:
//   auto jobs = falkin::openSemaphore(falkin::SemaphoreName(argv[1]));
//   falkin::waitOnSemaphore(jobs);                        // takes one unit
//   ... back in the creator:
//   falkin::releaseSemaphore(jobs, 3);                    // gives back three
//   falkin::destroySemaphore(jobs);                       // removes the name
//
// The name is handed to the system unchanged.  The system's own rules then
// apply (glibc on Linux):
//
//   name                      | create / open fails with
//   --------------------------|---------------------------------------------
//   "", "/", "a/b"            | EINVAL
//   longer than 251 bytes     | ENAMETOOLONG or EINVAL
//   holding a NUL byte        | EINVAL (refused here: the system would see a
//                             | shorter, different name)
//   existing name, create     | EEXIST
//   missing name, open        | ENOENT
//   "/x" and "x"              | the same semaphore, though the names differ
//
// Every failure of the system is a std::system_error carrying its errno.
// Initial counts outside 0 .. SEM_VALUE_MAX fail with EINVAL instead of
// wrapping.  A release past SEM_VALUE_MAX fails with EOVERFLOW; the units
// given back before it stay given.
//
// The interruptible wait runs in a thread of its own and reports to a handler:
//
//   auto id = falkin::forkWaitOnSemaphoreInterruptible(sem, [](falkin::WaitOutcome o) {
//     if (auto* got = std::get_if<bool>(&o); got && *got) use_the_unit();
//   });
//   ...
//   falkin::interruptWaitOnSemaphore(id);   // the waiter gives up promptly
//
// C++ has no asynchronous exceptions, so an interrupt is a request that the
// waiter sees while it waits, and only there.  What holds:
//
//   - The handler runs exactly once per started waiter, in the waiter thread,
//     with `true` (a unit was taken), `false` (interrupted before a unit was
//     taken) or the exception that ended the wait.  No interrupt, early or
//     late, skips it.
//   - No unit is lost: a waiter that took a unit always reports `true`, even
//     when an interrupt raced the release; an interrupted waiter that reports
//     `false` took nothing, and a release meant for another waiter of the
//     semaphore (in this process or another) still wakes that one.
//   - `interruptWaitOnSemaphore` returns once the outcome is settled: after it
//     returns the waiter takes no unit any more (its handler may still be
//     running).  On a waiter that has already settled, on a `WaitId` that
//     names no live waiter, and from inside the handler, it returns at once
//     and does nothing.
//   - An idle waiter sleeps: it wakes for a release or an interrupt and never
//     on a timer.  Its sleep is one kernel wait on both the semaphore and its
//     own interrupt word (futex_waitv, Linux 5.16 and later); no signal is
//     taken from the program.  On an older kernel the waiter falls back to
//     waiting in timed slices of a few milliseconds, and an interrupt then
//     takes up to one slice.
//   - An exception escaping the handler ends the waiter thread only: it is
//     written to standard error and never reaches the caller, nor does it
//     terminate the program.
//   - The waiter keeps the semaphore open until it ends, whatever the caller
//     does with its own copies.
//
// A `Semaphore` may be used by several threads at once; each call stands alone.
#include <semaphore.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "falkin/export.hpp"
#include "runtime/runtime.hpp"

namespace falkin {

// The separator between a fresh name's prefix and its suffix, and the digits
// of the suffix (the digit of value v is the character at position v).
inline constexpr std::string_view separator = "_";
inline constexpr std::string_view base62Digits =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Read and write for owner, group and others; the process's file-creation
// mask (umask) filters it, as for files.
inline constexpr mode_t standardFileMode = 0666;

// The name under which the system knows a semaphore.  Equal when the strings
// are equal.
class SemaphoreName {
 public:
  explicit SemaphoreName(std::string name) : name_(std::move(name)) {}
  [[nodiscard]] const std::string& getSemaphoreName() const noexcept { return name_; }
  friend bool operator==(const SemaphoreName&, const SemaphoreName&) = default;

 private:
  std::string name_;
};

// The system's handle of an open semaphore, closed when the last copy goes.
using SemaphoreHandle = std::shared_ptr<sem_t>;

// An open semaphore and the name it was created or opened under.  Copies share
// the one handle.
class FALKIN_API Semaphore {
 public:
  // Throws std::invalid_argument for a null handle.
  Semaphore(SemaphoreName name, SemaphoreHandle handle);

  [[nodiscard]] const SemaphoreName& semaphoreName() const noexcept { return name_; }
  [[nodiscard]] const SemaphoreHandle& semaphore() const noexcept { return handle_; }

 private:
  SemaphoreName name_;
  SemaphoreHandle handle_;
};

// Creates a semaphore under exactly `name` with `count` units; fails with EEXIST
// if the name exists.
[[nodiscard]] FALKIN_API Semaphore createSemaphore(const SemaphoreName& name, std::int64_t count,
                                                   mode_t mode = standardFileMode);

// Creates a semaphore under `prefix`, "_" and a base-62 suffix drawn from the
// system's random source.  On any failure it moves to the next suffix; after
// 33 failed attempts it throws the exception of the last one.
[[nodiscard]] FALKIN_API Semaphore freshSemaphore(std::string_view prefix, std::int64_t count,
                                                  mode_t mode = standardFileMode);

// Opens an existing semaphore; never creates one (ENOENT if it is missing).
[[nodiscard]] FALKIN_API Semaphore openSemaphore(const SemaphoreName& name);

namespace detail {
// Throws the std::system_error of a failed system call.
[[noreturn]] FALKIN_API void throwSystemError(int e, const char* call);

// `post()` returns the system call's result: -1 with errno set on failure.  A
// post interrupted by a signal is repeated; the first real failure ends the
// loop.
template <class Post>
void postTimes(std::int64_t n, Post&& post) {
  for (std::int64_t i = 0; i < n; ++i) {
    while (post() == -1) {
      int e = errno;
      if (e != EINTR) throwSystemError(e, "sem_post");
    }
  }
}
}  // namespace detail

// The calls below are inline: a call into this library would cost as much as
// the system call it makes.  Only their failures leave the caller's code.

// Takes one unit, blocking the calling thread until one is available.
inline void waitOnSemaphore(const Semaphore& sem) {
  sem_t* h = sem.semaphore().get();
  while (rt::safeCall(::sem_wait, h) != 0) {
    int e = errno;
    if (e != EINTR) detail::throwSystemError(e, "sem_wait");
  }
}

// Takes one unit if one is available now; true when it did.
[[nodiscard]] inline bool tryWaitOnSemaphore(const Semaphore& sem) {
  sem_t* h = sem.semaphore().get();
  while (::sem_trywait(h) != 0) {
    int e = errno;
    if (e == EAGAIN) return false;
    if (e != EINTR) detail::throwSystemError(e, "sem_trywait");
  }
  return true;
}

// The current count.
[[nodiscard]] FALKIN_API std::int64_t getSemaphoreValue(const Semaphore& sem);

// Gives back `n` units, one post each; n <= 0 does nothing.  A post interrupted
// by a signal is repeated (it counts once).  A failing post ends the loop with
// its error; the posts made before it stay made.
inline void releaseSemaphore(const Semaphore& sem, std::int64_t n) {
  if (n <= 0) return;
  sem_t* h = sem.semaphore().get();
  detail::postTimes(n, [h] { return rt::safeCall(::sem_post, h); });
}

// Removes the name from the system.  Open handles, this one included, stay
// usable until they are closed.
FALKIN_API void destroySemaphore(const Semaphore& sem);

// What an interruptible wait ends with: the exception that ended it, or true
// when a unit was taken and false when it was interrupted first.
using WaitOutcome = std::variant<std::exception_ptr, bool>;
using OutcomeHandler = std::function<void(WaitOutcome)>;

namespace detail {
struct Waiter;
}

// One started interruptible wait, named by the thread that runs it.  Dropping
// it does not interrupt the wait.  A WaitId made from a thread id names the
// waiter that runs on that thread at the time of the interrupt, if any.
class FALKIN_API WaitId {
 public:
  explicit WaitId(std::thread::id waitingThreadId) noexcept : thread_(waitingThreadId) {}
  [[nodiscard]] std::thread::id waitingThreadId() const noexcept { return thread_; }

 private:
  friend FALKIN_API WaitId forkWaitOnSemaphoreInterruptible(const Semaphore&, OutcomeHandler);
  friend FALKIN_API void interruptWaitOnSemaphore(const WaitId&);
  WaitId(std::thread::id thread, std::shared_ptr<detail::Waiter> waiter)
      : thread_(thread), waiter_(std::move(waiter)) {}

  std::thread::id thread_;
  std::shared_ptr<detail::Waiter> waiter_;  // the started waiter itself, when known
};

// Starts a waiter thread that takes one unit of `sem` and then runs `k` with
// the outcome; returns at once.  Throws std::system_error if no thread can be
// started (the handler then never runs).
FALKIN_API WaitId forkWaitOnSemaphoreInterruptible(const Semaphore& sem, OutcomeHandler k);

// Stops that waiter; see the rules at the top of this header.
FALKIN_API void interruptWaitOnSemaphore(const WaitId& id);

// A pair of actions that callers run around their own work.
struct AbstractSem {
  std::function<void()> acquireSem;
  std::function<void()> releaseSem;
};

// Runs acquireSem, then the action, then releaseSem, also when the action
// throws (its exception then propagates after the release).  If acquireSem
// throws, neither the action nor releaseSem runs.  If releaseSem throws, its
// exception is the one that propagates.
template <class Action>
decltype(auto) withAbstractSem(const AbstractSem& sem, Action&& action) {
  sem.acquireSem();
  if constexpr (std::is_void_v<std::invoke_result_t<Action>>) {
    try {
      std::forward<Action>(action)();
    } catch (...) {
      sem.releaseSem();
      throw;
    }
    sem.releaseSem();
  } else {
    std::invoke_result_t<Action> result = [&]() -> std::invoke_result_t<Action> {
      try {
        return std::forward<Action>(action)();
      } catch (...) {
        sem.releaseSem();
        throw;
      }
    }();
    sem.releaseSem();
    return result;
  }
}

}  // namespace falkin
