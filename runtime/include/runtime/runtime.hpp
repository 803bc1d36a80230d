#pragma once
// The runtime operations that the libraries call: double encoding and
// decoding, pop count, the fatal path, safe calls into C, the profiler's user
// era counter and the three raises of the arithmetic exception.
//
//   auto [m, e] = rt::decodeDouble(0.75);   // m = 3 << 51, e = -53
//   rt::encodeDoubleFromInt(m, e);          // 0.75
#include <cstdarg>
#include <cstdint>
#include <utility>

#include "runtime/byte_array.hpp"
#include "runtime/export.hpp"

namespace rt {

// d = mantissa * 2^exponent.  A finite non-zero d has 2^52 <= |mantissa| < 2^53
// (subnormals included); zero of either sign gives (0, 0).  Infinities and NaNs
// decode their raw fields as if the exponent were ordinary: (±2^52 | fraction, 972).
struct DecodedDouble {
  std::int64_t mantissa;
  std::int64_t exponent;
  friend bool operator==(const DecodedDouble&, const DecodedDouble&) = default;
};
RT_API DecodedDouble decodeDouble(double d) noexcept;

// m * 2^e, with m converted to the nearest double first.  Exponents far out of
// range give infinity or zero, never a narrowed exponent.
RT_API double encodeDoubleFromInt(std::int64_t m, std::int64_t e) noexcept;
RT_API double encodeDoubleFromWord(std::uint64_t m, std::int64_t e) noexcept;
RT_API double wordToDouble(std::uint64_t w) noexcept;
inline std::uint64_t popCount64(std::uint64_t w) noexcept {
  return static_cast<std::uint64_t>(__builtin_popcountll(w));
}

// Writes the printf-style message and a line feed to standard error.
RT_API void reportFatalError(const char* format, ...) noexcept __attribute__((format(printf, 1, 2)));
// Ends the process with the status; standard streams are flushed first.
[[noreturn]] RT_API void exitProgram(int status) noexcept;

// Runs one call of a plain C function so that the program's other threads keep
// running during it.  Threads here are operating-system threads, which already
// run independently, so the call is made directly.
template <class F, class... Args>
decltype(auto) safeCall(F&& f, Args&&... args) {
  return std::forward<F>(f)(std::forward<Args>(args)...);
}

// The profiler's global user era: one 64-bit counter shared by the process.
RT_API void eraCounterStore(std::uint64_t era) noexcept;
RT_API std::uint64_t eraCounterLoad() noexcept;
// Adds `delta` and gives the counter's new value.
RT_API std::uint64_t eraCounterAdd(std::uint64_t delta) noexcept;

// A way for tests of the counter's callers to see each call and the word it
// gives back.  The hook runs after the counter has acted, with the call, its
// argument (0 for a load) and the counter's word (for a store, the word
// stored); what it returns is what a load or an add gives back.
enum class EraCounterCall { Store, Load, Add };
using EraCounterHook = std::uint64_t (*)(EraCounterCall call, std::uint64_t argument,
                                         std::uint64_t result) noexcept;
// Installs `hook` (null: none, the default) and gives the one it replaces.
RT_API EraCounterHook setEraCounterHook(EraCounterHook hook) noexcept;

// The three raises of the arithmetic exception (lumo::DivideByZero,
// lumo::Underflow, lumo::Overflow).
[[noreturn]] RT_API void raiseDivZero();
[[noreturn]] RT_API void raiseUnderflow();
[[noreturn]] RT_API void raiseOverflow();

}  // namespace rt
