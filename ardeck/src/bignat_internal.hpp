#pragma once
// Helpers shared by the number types' sources.
#include "ardeck/word_array.hpp"

namespace ardeck::detail {

// Sign of a - b for normalised magnitudes: more words is larger.
inline Int compareMagnitudes(const WordArray& a, const WordArray& b) noexcept {
  std::size_t na = a.size(), nb = b.size();
  if (na != nb) return na > nb ? 1 : -1;
  for (std::size_t i = na; i-- > 0;) {
    if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
  }
  return 0;
}

}  // namespace ardeck::detail
