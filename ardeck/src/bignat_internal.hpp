#pragma once
// Helpers shared by the number types' sources.

#include <cstring>

#include "ardeck/word_array.hpp"
#include "backend/engine.hpp"
#include "small_limbs.hpp"

#if !ARDECK_ENGINE_NATIVE
#include "backend/gmp_bindings.hpp"
#endif

namespace ardeck::detail {

// The engine's word kernels for operands above kInlineLimbs, called with the
// sizes the caller has read: GMP's own on the GMP engine, the portable
// engine's otherwise.  Same words either way.
namespace words {
#if ARDECK_ENGINE_NATIVE
using kernel::add_1;
using kernel::add_n;
using kernel::mul_1;
using kernel::sub_1;
using kernel::sub_n;
#else
inline Word add_n(Word* r, const Word* x, const Word* y, std::size_t n) noexcept {
  return mpn_add_n(r, x, y, static_cast<mp_size_t>(n));
}
inline Word sub_n(Word* r, const Word* x, const Word* y, std::size_t n) noexcept {
  return mpn_sub_n(r, x, y, static_cast<mp_size_t>(n));
}
inline Word add_1(Word* r, const Word* x, std::size_t n, Word c) noexcept {
  return mpn_add_1(r, x, static_cast<mp_size_t>(n), c);
}
inline Word sub_1(Word* r, const Word* x, std::size_t n, Word c) noexcept {
  return mpn_sub_1(r, x, static_cast<mp_size_t>(n), c);
}
inline Word mul_1(Word* r, const Word* x, std::size_t n, Word w) noexcept {
  return mpn_mul_1(r, x, static_cast<mp_size_t>(n), w);
}
// The nx + ny words of x * y, nx >= ny >= 1, as the engine's bignat_mul.
inline void mul(Word* r, const Word* x, std::size_t nx, const Word* y, std::size_t ny) noexcept {
  backend::gmp::mul_limbs(r, x, static_cast<mp_size_t>(nx), y, static_cast<mp_size_t>(ny));
}
#endif
}  // namespace words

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
//
// The sizes come in read (nx, ny).  Above kInlineLimbs the engine's kernels
// are called from here: the engine's own entry would read the sizes again and
// test what the caller knows.
[[gnu::always_inline]] inline WordArray addMagnitudes(const WordArray& x, std::size_t nx, const WordArray& y,
                                                      std::size_t ny) {
  if (nx <= kInlineLimbs) return addSmallMagnitudes(wordsOf(x), nx, wordsOf(y), ny);
  MutableWordArray r = newWordArray(nx + 1);
  Word* p = r.data();
  const Word* a = wordsOf(x);
  Word c = words::add_n(p, a, wordsOf(y), ny);
  if (nx > ny) c = words::add_1(p + ny, a + ny, nx - ny, c);
  p[nx] = c;
  r.byteArray().shrink((nx + c) * 8);
  return std::move(r).freeze();
}

[[gnu::always_inline]] inline WordArray addMagnitudes(const WordArray& x, const WordArray& y) {
  return addMagnitudes(x, x.size(), y, y.size());
}

// x + w for normalised x of n >= 1 words and w != 0, in its final size: the
// carry stops in the low words nearly always, and the rest is copied.
[[gnu::always_inline]] inline WordArray addWordMagnitude(const Word* x, std::size_t n, Word w) {
  MutableWordArray r = newWordArray(n + 1);
  Word* p = r.data();
  const Word c = kernel::add_1(p, x, n, w);
  p[n] = c;
  r.byteArray().shrink((n + c) * 8);
  return std::move(r).freeze();
}

// x - w for normalised x of n words, x >= w, normalised: the borrow stops in
// the low words nearly always, and the rest is copied.
[[gnu::always_inline]] inline WordArray subWordMagnitude(const Word* x, std::size_t n, Word w) {
  MutableWordArray r = newWordArray(n);
  (void)kernel::sub_1(r.data(), x, n, w);
  return freezeTrimmed(std::move(r));
}

// x * w for normalised x of n >= 1 words and w >= 2: n + 1 words, or n.
[[gnu::always_inline]] inline WordArray mulWordMagnitude(const Word* x, std::size_t n, Word w) {
  MutableWordArray r = newWordArray(n + 1);
  Word* p = r.data();
  Word top = words::mul_1(p, x, n, w);
  p[n] = top;
  r.byteArray().shrink((n + (top != 0)) * 8);
  return std::move(r).freeze();
}

// r = x - y over n >= 1 words, x >= y: inline up to kInlineLimbs, else the
// engine's kernel.
inline void subOneLength(Word* r, const Word* x, const Word* y, std::size_t n) noexcept {
  if (n <= kInlineLimbs) {
    (void)subLimbs(r, x, n, y, n);
    return;
  }
  (void)words::sub_n(r, x, y, n);
}

// x - y for normalised x >= y with size(y) >= 1, normalised.
[[gnu::always_inline]] inline WordArray subMagnitudes(const WordArray& x, const WordArray& y) {
  const std::size_t nx = x.size(), ny = y.size();
  MutableWordArray r = newWordArray(nx);
  if (nx <= kInlineLimbs) {
    (void)subLimbs(r.data(), x.data(), nx, y.data(), ny);
  } else {
    // As in addMagnitudes: the kernels with the sizes read once.
    Word* p = r.data();
    const Word* a = x.data();
    Word c = words::sub_n(p, a, y.data(), ny);
    if (nx > ny) (void)words::sub_1(p + ny, a + ny, nx - ny, c);
  }
  return freezeTrimmed(std::move(r));
}

// a << n for normalised a of at least one word, n >= 1, into an array of
// the result's own size, known from a's top word.  At every size the inline
// loops, two words a step, outrun the engine's kernel.
[[gnu::always_inline]] inline WordArray shiftLeftMagnitude(const WordArray& a, Word n) {
  const std::size_t na = a.size();
  MutableWordArray r = newWordArray(na + n / 64 + (shiftLeftTop(a.data(), na, n) != 0));
  shiftLeftLimbs(r.data(), a.data(), na, n);
  return std::move(r).freeze();
}

// ceil(a / 2^n) for normalised a, n >= 1 and n / 64 < size(a).
[[gnu::always_inline]] inline WordArray shiftRightNegMagnitude(const WordArray& a, Word n) {
  MutableWordArray r = newWordArray(a.size() - (n - 1) / 64);
  r.setSize(shiftRightCeilLimbs(r.data(), a.data(), a.size(), n));
  return std::move(r).freeze();
}

}  // namespace ardeck::detail
