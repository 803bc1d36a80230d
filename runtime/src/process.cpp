/*
 * Provides fatal error output, immediate process exit, arithmetic throws and a process-wide atomic
 * counter. Counter operations touch the atomic first, then pass the outcome to an optional hook
 * that picks the value returned; that value is not written back to the counter.
 */
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "lumo/exceptions.hpp"
#include "runtime/runtime.hpp"

namespace rt {

void reportFatalError(const char* format, ...) noexcept {
  std::va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void exitProgram(int status) noexcept {
  // _Exit runs no atexit handlers or static destructors and need not flush stdio, so buffered
  // output is flushed first.
  std::fflush(nullptr);
  std::_Exit(status);
}

namespace {
std::atomic<std::uint64_t> userEra{0};
std::atomic<EraCounterHook> eraHook{nullptr};

std::uint64_t observed(EraCounterCall call, std::uint64_t argument, std::uint64_t result) noexcept {
  EraCounterHook hook = eraHook.load(std::memory_order_acquire);
  return hook == nullptr ? result : hook(call, argument, result);
}
}  // namespace

void eraCounterStore(std::uint64_t era) noexcept {
  userEra.store(era, std::memory_order_seq_cst);
  observed(EraCounterCall::Store, era, era);
}
std::uint64_t eraCounterLoad() noexcept {
  return observed(EraCounterCall::Load, 0, userEra.load(std::memory_order_seq_cst));
}
std::uint64_t eraCounterAdd(std::uint64_t delta) noexcept {
  // fetch_add returns the old count, so delta is added once more to report the new one: 41 plus 1
  // gives 42.
  return observed(EraCounterCall::Add, delta, userEra.fetch_add(delta, std::memory_order_seq_cst) + delta);
}

EraCounterHook setEraCounterHook(EraCounterHook hook) noexcept {
  return eraHook.exchange(hook, std::memory_order_acq_rel);
}

void raiseDivZero() { throw lumo::DivideByZero(); }
void raiseUnderflow() { throw lumo::Underflow(); }
void raiseOverflow() { throw lumo::Overflow(); }

}  // namespace rt
