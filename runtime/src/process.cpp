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
  std::fflush(nullptr);
  std::_Exit(status);
}

namespace {
std::atomic<std::uint64_t> userEra{0};
}

void eraCounterStore(std::uint64_t era) noexcept { userEra.store(era, std::memory_order_seq_cst); }
std::uint64_t eraCounterLoad() noexcept { return userEra.load(std::memory_order_seq_cst); }
std::uint64_t eraCounterAdd(std::uint64_t delta) noexcept {
  return userEra.fetch_add(delta, std::memory_order_seq_cst) + delta;
}

void raiseDivZero() { throw lumo::DivideByZero(); }
void raiseUnderflow() { throw lumo::Underflow(); }
void raiseOverflow() { throw lumo::Overflow(); }

}  // namespace rt
