#pragma once
// Word arrays: the storage of every large number.  A WordArray is an immutable
// run of 64-bit words, least significant first, held in one runtime byte array
// and shared by reference count; a MutableWordArray is the same storage while
// its producer fills it.  Results are made by allocating an upper bound,
// filling, shrinking and freezing, without copying:
//
//   ardeck::WordArray r = ardeck::withNewWordArrayTrimmed(3, [&](ardeck::MutableWordArray& m) {
//     m[0] = 5; m[1] = 0; m[2] = 0;
//   });                                      // r is [5]: the zero top words trimmed
//
// A default WordArray is the shared empty array.  Zero may also come in an
// array of the caller's (a block of no bytes, or of fewer than 8, or one shrunk
// to no words), so nothing here reads a word of an empty array: every reader
// tests the size first, and GMP sees a zero operand only as a size of 0.
//
//   wordArrayCompareMSWords([1,5], [9])  -> LT   (tops 5 and 9; sizes ignored)
//   wordArrayCompareMSWords([7,5], [5])  -> EQ   (tops equal, then [5] runs out)
//   mwaInitArrayPlusWord(r, [2^64-1], 1) -> r = [0, 1]
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "ardeck/export.hpp"
#include "ardeck/primitives.hpp"
#include "runtime/byte_array.hpp"

namespace ardeck {

namespace detail {
// The shared immortal arrays: [], [1], [2^63], [0, 1].
extern ARDECK_API rt::StaticByteArray<0> zeroArray;
extern ARDECK_API rt::StaticByteArray<1> oneArray;
extern ARDECK_API rt::StaticByteArray<1> twoPow63Array;
extern ARDECK_API rt::StaticByteArray<2> twoPow64Array;
}  // namespace detail

class MutableWordArray;
class Natural;
class Integer;

class WordArray {
 public:
  WordArray() noexcept : a_(rt::ByteArray::share(&detail::zeroArray.header)) {}
  // An empty byte array handle stands for the shared empty array.
  explicit WordArray(rt::ByteArray a) noexcept
      : a_(a.header() != nullptr ? std::move(a) : rt::ByteArray::share(&detail::zeroArray.header)) {}

  // Word count: the byte length divided by 8, rounded down.
  std::size_t size() const noexcept { return a_.size() / 8; }
  std::size_t byteLength() const noexcept { return a_.size(); }
  bool empty() const noexcept { return a_.size() < 8; }
  const Word* data() const noexcept { return reinterpret_cast<const Word*>(a_.data()); }
  Word operator[](std::size_t i) const noexcept { return data()[i]; }
  Word last() const noexcept { return data()[size() - 1]; }
  const Word* begin() const noexcept { return data(); }
  const Word* end() const noexcept { return data() + size(); }

  const rt::ByteArray& byteArray() const noexcept { return a_; }
  rt::ByteArrayHeader* header() const noexcept { return a_.header(); }
  bool sameArray(const WordArray& o) const noexcept { return a_.sameArray(o.a_); }

  static WordArray share(rt::ByteArrayHeader* h) noexcept { return WordArray(rt::ByteArray::share(h)); }
  static WordArray adopt(rt::ByteArrayHeader* h) noexcept { return WordArray(rt::ByteArray::adopt(h)); }
 private:
  friend class Natural;
  friend class Integer;
  // The empty state that Natural and Integer use to mark their one-word forms;
  // never visible outside them.
  struct NoArray {};
  explicit WordArray(NoArray) noexcept {}
  rt::ByteArray a_;
};

// The array while it is filled: one owner, shrinks only, frozen once.
class MutableWordArray {
 public:
  MutableWordArray() noexcept = default;
  explicit MutableWordArray(rt::MutableByteArray m) noexcept : m_(std::move(m)) {}

  std::size_t size() const noexcept { return m_.size() / 8; }
  Word* data() noexcept { return reinterpret_cast<Word*>(m_.data()); }
  const Word* data() const noexcept { return reinterpret_cast<const Word*>(m_.header()->data()); }
  Word& operator[](std::size_t i) noexcept { return data()[i]; }
  Word operator[](std::size_t i) const noexcept { return data()[i]; }
  // Shrinks to n words (n not above size()).
  void setSize(std::size_t n) noexcept {
    if (n != size()) m_.shrink(n * 8);
  }
  WordArray freeze() && noexcept { return WordArray(std::move(m_).freeze()); }
  rt::MutableByteArray& byteArray() noexcept { return m_; }

 private:
  rt::MutableByteArray m_;
};

inline constexpr Word wordsToBytes(Word n) noexcept { return n * 8; }
inline constexpr Word bytesToWords(Word n) noexcept { return n / 8; }

// A fresh array of n words, contents undefined.
[[gnu::always_inline]] inline MutableWordArray newWordArray(std::size_t n) {
  return MutableWordArray(rt::allocateByteArray(n * 8));
}

inline std::size_t wordArraySize(const WordArray& a) noexcept { return a.size(); }
inline std::size_t mwaSize(const MutableWordArray& a) noexcept { return a.size(); }
inline Word wordArrayLast(const WordArray& a) noexcept { return a.last(); }
inline Word mwaRead(const MutableWordArray& a, std::size_t i) noexcept { return a[i]; }
inline void mwaWrite(MutableWordArray& a, std::size_t i, Word w) noexcept { a[i] = w; }
inline Word mwaReadOrZero(const MutableWordArray& a, Int i) noexcept {
  return i < 0 || static_cast<std::size_t>(i) >= a.size() ? 0 : a[static_cast<std::size_t>(i)];
}
inline void mwaArrayCopy(MutableWordArray& dst, std::size_t dstOfs, const WordArray& src, std::size_t srcOfs,
                         Int count) noexcept {
  if (count > 0) std::memcpy(dst.data() + dstOfs, src.data() + srcOfs, static_cast<std::size_t>(count) * 8);
}
inline void mwaFill(MutableWordArray& a, Word value, std::size_t ofs, std::size_t count) noexcept {
  Word* p = a.data() + ofs;
  for (std::size_t i = 0; i < count; ++i) p[i] = value;
}
inline void mwaSetSize(MutableWordArray& a, std::size_t n) noexcept { a.setSize(n); }
inline void mwaShrink(MutableWordArray& a, std::size_t k) noexcept {
  if (k != 0) a.setSize(a.size() - k);
}
// Consecutive zero words from word i downward.
inline std::size_t mwaClzAt(const MutableWordArray& a, Int i) noexcept {
  std::size_t n = 0;
  for (; i >= 0 && a[static_cast<std::size_t>(i)] == 0; --i) ++n;
  return n;
}
inline std::size_t waClzAt(const WordArray& a, Int i) noexcept {
  std::size_t n = 0;
  for (; i >= 0 && a[static_cast<std::size_t>(i)] == 0; --i) ++n;
  return n;
}
inline std::size_t mwaClz(const MutableWordArray& a) noexcept {
  return mwaClzAt(a, static_cast<Int>(a.size()) - 1);
}
inline void mwaTrimZeroes(MutableWordArray& a) noexcept {
  std::size_t n = a.size();
  const Word* p = a.data();
  while (n > 0 && p[n - 1] == 0) --n;
  a.setSize(n);
}
inline void mwaWriteOrShrink(MutableWordArray& a, Word w, std::size_t i) noexcept {
  if (w != 0) a[i] = w;
  else mwaShrink(a, 1);
}
inline void mwaWriteMostSignificant(MutableWordArray& a, Word w) noexcept {
  if (w != 0) a[a.size() - 1] = w;
  else mwaShrink(a, 1);
}
inline void mwaInitCopyShrink(MutableWordArray& a, const WordArray& wa) noexcept {
  mwaArrayCopy(a, 0, wa, 0, static_cast<Int>(wa.size()));
  a.setSize(wa.size());
}

// Producers: allocate, run the initialiser, (trim,) freeze exactly once.
template <class F>
WordArray withNewWordArray(std::size_t n, F&& init) {
  MutableWordArray m = newWordArray(n);
  std::forward<F>(init)(m);
  return std::move(m).freeze();
}
template <class F>
std::pair<WordArray, WordArray> withNewWordArray2(std::size_t m, std::size_t n, F&& init) {
  MutableWordArray a = newWordArray(m);
  MutableWordArray b = newWordArray(n);
  std::forward<F>(init)(a, b);
  return {std::move(a).freeze(), std::move(b).freeze()};
}
namespace detail {
// A trimmed result of no words is the shared empty array; its buffer goes.
ARDECK_API WordArray freezeTrimmedSlow(MutableWordArray&& m) noexcept;
// Most results already end in a non-zero word: that test stays inline and
// the trimming loop out of line.
inline WordArray freezeTrimmed(MutableWordArray&& m) noexcept {
  std::size_t n = m.size();
  if (n != 0 && m.data()[n - 1] != 0) [[likely]]
    return std::move(m).freeze();
  // A product's top word, or a difference's: often just the one.
  if (n >= 2 && m.data()[n - 2] != 0) {
    m.setSize(n - 1);
    return std::move(m).freeze();
  }
  return freezeTrimmedSlow(std::move(m));
}
}  // namespace detail

template <class F>
WordArray withNewWordArrayTrimmed(std::size_t n, F&& init) {
  MutableWordArray m = newWordArray(n);
  std::forward<F>(init)(m);
  return detail::freezeTrimmed(std::move(m));
}
template <class F>
std::pair<WordArray, WordArray> withNewWordArray2Trimmed(std::size_t m, std::size_t n, F&& init) {
  MutableWordArray a = newWordArray(m);
  MutableWordArray b = newWordArray(n);
  std::forward<F>(init)(a, b);
  return {detail::freezeTrimmed(std::move(a)), detail::freezeTrimmed(std::move(b))};
}
// The initialiser gives a flag: 0 drops the buffer and gives nothing.
template <class F>
[[nodiscard]] std::optional<WordArray> withNewWordArrayTrimmedMaybe(std::size_t n, F&& init) {
  MutableWordArray m = newWordArray(n);
  if (std::forward<F>(init)(m) == 0) return std::nullopt;
  return detail::freezeTrimmed(std::move(m));
}

// Inline: the one-word results of the small-value overflow paths.
inline WordArray wordArrayFromWord(Word w) {
  MutableWordArray m = newWordArray(1);
  m[0] = w;
  return std::move(m).freeze();
}
inline WordArray wordArrayFromWord2(Word h, Word l) {
  MutableWordArray m = newWordArray(2);
  m[0] = l;
  m[1] = h;
  return std::move(m).freeze();
}
// Ordering of the most significant words only (see the table above).
ARDECK_API Ordering wordArrayCompareMSWords(const WordArray& a, const WordArray& b) noexcept;
// The value held in a from word k upward, against the normalised b.
ARDECK_API Ordering mwaTrimCompare(std::size_t k, const MutableWordArray& a, const WordArray& b) noexcept;
template <class F>
void mwaInitArrayBinOp(MutableWordArray& r, const WordArray& a, const WordArray& b, F&& f) {
  std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) r[i] = f(a[i], b[i]);
}
// r (size(a) + 1 words) = a + w; the top word is removed when nothing carries into it.
ARDECK_API void mwaInitArrayPlusWord(MutableWordArray& r, const WordArray& a, Word w) noexcept;
// Adds w at word i, carrying upward; the caller guarantees the carry stops inside.
ARDECK_API void mwaAddInplaceWord(MutableWordArray& a, std::size_t i, Word w) noexcept;
ARDECK_API void mwaAddInplaceArray(MutableWordArray& a, std::size_t k, const WordArray& b) noexcept;
// Subtractions in place: 1 on success, 0 when a borrow leaves the top (the
// array is then left partly changed).
ARDECK_API Int mwaSubInplaceWord(MutableWordArray& a, std::size_t i, Word w) noexcept;
ARDECK_API Int mwaSubInplaceArray(MutableWordArray& a, std::size_t k, const WordArray& b) noexcept;
ARDECK_API Int mwaSubInplaceMutableArray(MutableWordArray& a, std::size_t k, const MutableWordArray& b) noexcept;
ARDECK_API void mwaSubInplaceArrayTrim(MutableWordArray& a, std::size_t k, const WordArray& b) noexcept;

}  // namespace ardeck
