#pragma once
// Callers may build a BigNat or an Integer out of normal form (a zero top
// word, a byte length that is not a multiple of 8, an IP around one small
// word, an empty array with no readable word after it).  Ardeck takes its
// operands as normal and may read a word past an empty array, so every
// operation that works on the value hands Ardeck the normal form of its
// operands: the caller's own value when it already is normal (one test of the
// top word, no copy), else a fresh normal copy.
#include <optional>

#include "ardeck/bignat.hpp"
#include "ardeck/integer.hpp"

namespace pellow::detail {

// The value of the whole words of a, in normal form.
ardeck::WordArray normalisedCopy(const ardeck::WordArray& a);
// The value the form and magnitude of a non-normal IP or IN stand for.
ardeck::Integer normalisedCopy(const ardeck::Integer& x);

inline bool isNormal(const ardeck::WordArray& a) noexcept {
  if (a.header() == &ardeck::detail::zeroArray.header) return true;
  std::size_t bytes = a.byteLength();
  return bytes != 0 && bytes % 8 == 0 && a.last() != 0;
}

// The normal form of an operand, valid while the operand lives.
class NormalArray {
 public:
  explicit NormalArray(const ardeck::BigNat& a) : p_(&a.unBigNat) {
    if (!isNormal(a.unBigNat)) p_ = &own_.emplace(normalisedCopy(a.unBigNat));
  }
  NormalArray(const NormalArray&) = delete;
  NormalArray& operator=(const NormalArray&) = delete;
  const ardeck::WordArray& operator*() const noexcept { return *p_; }

 private:
  const ardeck::WordArray* p_;
  std::optional<ardeck::WordArray> own_;  // left empty on the common path: no reference taken
};

class NormalInteger {
 public:
  explicit NormalInteger(const ardeck::Integer& x) : p_(&x) {
    if (!x.isSmall() && ardeck::integerCheckHash(x) == 0) p_ = &own_.emplace(normalisedCopy(x));
  }
  NormalInteger(const NormalInteger&) = delete;
  NormalInteger& operator=(const NormalInteger&) = delete;
  const ardeck::Integer& operator*() const noexcept { return *p_; }

 private:
  const ardeck::Integer* p_;
  std::optional<ardeck::Integer> own_;
};

}  // namespace pellow::detail
