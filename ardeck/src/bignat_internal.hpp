#pragma once
// Helpers shared by the number types' sources.
#include "ardeck/word_array.hpp"
#include "backend/engine.hpp"
#include "small_limbs.hpp"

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

// x + y for normalised x, y with size(x) >= size(y) >= 1.  The engine's sum
// is normalised already (without a carry its top word is at least x's), so
// it is frozen as it comes, and the number types reach the engine in one
// call instead of through bigNatAdd's tests of what they know.
[[gnu::always_inline]] inline WordArray addMagnitudes(const WordArray& x, const WordArray& y) {
  if (x.size() <= kInlineLimbs) return addSmallMagnitudes(x, y);
  MutableWordArray r = newWordArray(x.size() + 1);
  backend::bignat_add(r, x, y);
  return std::move(r).freeze();
}

// x - y for normalised x >= y with size(y) >= 1, normalised.
[[gnu::always_inline]] inline WordArray subMagnitudes(const WordArray& x, const WordArray& y) {
  MutableWordArray r = newWordArray(x.size());
  if (x.size() <= kInlineLimbs) (void)subLimbs(r.data(), x.data(), x.size(), y.data(), y.size());
  else (void)backend::bignat_sub(r, x, y);
  return freezeTrimmed(std::move(r));
}

// a << n for normalised a of at least one word, n >= 1.  A few words are
// shifted into an array of the result's own size, known from a's top word.
[[gnu::always_inline]] inline WordArray shiftLeftMagnitude(const WordArray& a, Word n) {
  const std::size_t na = a.size();
  const std::size_t words = na + n / 64 + (shiftLeftTop(a.data(), na, n) != 0);
  if (na <= kInlineLimbs && n < 64 * kInlineLimbs) {
    MutableWordArray r = newWordArray(words);
    shiftLeftLimbs(r.data(), a.data(), na, n);
    return std::move(r).freeze();
  }
  // The engine writes the word of the top bits even when they are zero.
  MutableWordArray r = newWordArray(na + n / 64 + (n % 64 != 0));
  backend::bignat_shiftl(r, a, n);
  r.setSize(words);
  return std::move(r).freeze();
}

// ceil(a / 2^n) for normalised a, n >= 1 and n / 64 < size(a).
[[gnu::always_inline]] inline WordArray shiftRightNegMagnitude(const WordArray& a, Word n) {
  const std::size_t words = a.size() - (n - 1) / 64;
  MutableWordArray r = newWordArray(words);
  if (a.size() <= kInlineLimbs) {
    r.setSize(shiftRightCeilLimbs(r.data(), a.data(), a.size(), n));
    return std::move(r).freeze();
  }
  backend::bignat_shiftr_neg(r, a, n);
  // Only the top word can be zero, as shiftRightCeilLimbs tells.
  if (r[words - 1] == 0) r.setSize(words - 1);
  return std::move(r).freeze();
}

}  // namespace ardeck::detail
