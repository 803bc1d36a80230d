#pragma once
// The fresh-name scheme: prefix, "_" and the base-62 digits of seed + k for
// attempt k, at most 33 attempts, any failure moving on to the next suffix.
#include <cstdint>
#include <string>
#include <string_view>

#include "falkin/semaphore.hpp"

namespace falkin::detail {

inline constexpr int kFreshAttempts = 33;

// The digits of |x|, most significant first; -2^63, whose magnitude has no
// 64-bit form, gives the digits of 2^63-1.
//
//   0 -> "0"   61 -> "Z"   62 -> "10"   3844 -> "100"   -2^63 -> "aZl8N0y58M7"
inline std::string iToBase62(std::int64_t x) {
  std::uint64_t v = x == INT64_MIN  ? static_cast<std::uint64_t>(INT64_MAX)
                    : x < 0         ? static_cast<std::uint64_t>(-x)
                                    : static_cast<std::uint64_t>(x);
  char buf[11];  // 62^11 > 2^64
  char* p = buf + sizeof buf;
  do {
    *--p = base62Digits[v % 62];
    v /= 62;
  } while (v != 0);
  return std::string(p, buf + sizeof buf);
}

// The name of attempt k; seed + k wraps in 64-bit two's complement.
inline SemaphoreName freshName(std::string_view prefix, std::int64_t seed, int k) {
  auto s = static_cast<std::int64_t>(static_cast<std::uint64_t>(seed) + static_cast<std::uint64_t>(k));
  std::string name(prefix);
  name += separator;
  name += iToBase62(s);
  return SemaphoreName(std::move(name));
}

// Runs `create(name)` for the names of attempts 0, 1, ... and gives the first
// semaphore made; the exception of the last attempt propagates unchanged.
template <class Create>
Semaphore createFresh(std::string_view prefix, std::int64_t seed, Create&& create) {
  for (int k = 0;; ++k) {
    try {
      return create(freshName(prefix, seed, k));
    } catch (...) {
      if (k + 1 == kFreshAttempts) throw;
    }
  }
}

}  // namespace falkin::detail
