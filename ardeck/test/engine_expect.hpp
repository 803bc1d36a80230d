#pragma once
// Expectations that depend on the engine the library was built with.  The
// engines agree on every result except the lowest bits of a large value's
// Double: the GMP engine converts the whole value and truncates, the portable
// engine adds one rounded term per word, least significant first.
#include <cmath>

#include "ardeck/word_array.hpp"

namespace ardeck::test {

inline constexpr bool kNativeEngine =
#if ARDECK_ENGINE_NATIVE
    true;
#else
    false;
#endif

// The portable engine's Double of magnitude * 2^e.
inline double wordSumDouble(const WordArray& magnitude, Int e) {
  double sum = 0.0;
  for (std::size_t i = 0; i < magnitude.size(); ++i)
    sum = std::ldexp(static_cast<double>(magnitude[i]), static_cast<int>(e + 64 * static_cast<Int>(i))) + sum;
  return sum;
}

// The Double that the selected engine gives for magnitude * 2^e, given what
// GMP's conversion gives for it.
inline double engineDouble(const WordArray& magnitude, Int e, double gmpResult) {
  return kNativeEngine ? wordSumDouble(magnitude, e) : gmpResult;
}

}  // namespace ardeck::test
