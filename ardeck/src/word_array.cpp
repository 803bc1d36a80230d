/*
 * Adds, subtracts and compares numbers held as arrays of 64-bit words, least significant word
 * first. Updates work in place on mutable arrays that the caller has already sized, and a carry or
 * borrow moves up word by word only until it is spent. Subtractions that report an Int give 1 on
 * success and 0 when the result would fall below zero, with the array then partly changed. Zero
 * top words stay after a subtraction unless the trimming variant is used.
 */
#include "ardeck/word_array.hpp"

namespace ardeck {

namespace detail {
// Immortal: never counted, never freed, shared by every value that needs them.
constinit rt::StaticByteArray<0> zeroArray{};
constinit rt::StaticByteArray<1> oneArray{{1}};
constinit rt::StaticByteArray<1> twoPow63Array{{Word{1} << 63}};
constinit rt::StaticByteArray<2> twoPow64Array{{0, 1}};

WordArray freezeTrimmedSlow(MutableWordArray&& m) noexcept {
  mwaTrimZeroes(m);
  if (m.size() == 0) {
    // Taking the buffer into a local ends its life here; zero is returned as the default WordArray
    // instead.
    MutableWordArray drop = std::move(m);
    return WordArray();
  }
  return std::move(m).freeze();
}

}  // namespace detail

// Lines up the top words and ignores the lengths: {9, 1} against {1} is EQ, because the shorter
// array runs out with no difference found.
Ordering wordArrayCompareMSWords(const WordArray& a, const WordArray& b) noexcept {
  std::size_t na = a.size(), nb = b.size();
  if (na == 0) return nb == 0 ? Ordering::EQ : Ordering::LT;
  if (nb == 0) return Ordering::GT;
  for (std::size_t i = na, j = nb; i > 0 && j > 0; --i, --j) {
    if (a[i - 1] != b[j - 1]) return a[i - 1] > b[j - 1] ? Ordering::GT : Ordering::LT;
  }
  return Ordering::EQ;
}

Ordering mwaTrimCompare(std::size_t k, const MutableWordArray& a, const WordArray& b) noexcept {
  std::size_t na = a.size(), nb = b.size();
  // na < k is tested first, since the unsigned na - k would wrap.
  if (na < k || na - k < nb) return Ordering::LT;
  for (std::size_t i = na - k; i-- > 0;) {
    Word x = a[k + i];
    // Zero words above b's top are skipped, so an untrimmed {5, 0} still equals {5}.
    if (i >= nb) {
      if (x != 0) return Ordering::GT;
    } else if (x != b[i]) {
      return x > b[i] ? Ordering::GT : Ordering::LT;
    }
  }
  return Ordering::EQ;
}

// r must arrive with na + 1 words, because its size is left alone when a carry fills the top word.
void mwaInitArrayPlusWord(MutableWordArray& r, const WordArray& a, Word w) noexcept {
  std::size_t na = a.size();
  Word c = w;
  for (std::size_t i = 0; i < na; ++i) {
    if (c == 0) {
      std::memcpy(r.data() + i, a.data() + i, (na - i) * 8);
      r.setSize(na);
      return;
    }
    Word s = a[i] + c;
    c = s < c;
    r[i] = s;
  }
  if (na == 0) {
    // [w], or the empty array for w = 0.
    if (w != 0) r[0] = w;
    else r.setSize(0);
    return;
  }
  if (c != 0) r[na] = c;
  else r.setSize(na);
}

// There is no bound check: a must have room for the carry to end.
void mwaAddInplaceWord(MutableWordArray& a, std::size_t i, Word w) noexcept {
  Word* p = a.data();
  while (w != 0) {
    Word s = p[i] + w;
    w = s < w;
    p[i++] = s;
  }
}

void mwaAddInplaceArray(MutableWordArray& a, std::size_t k, const WordArray& b) noexcept {
  Word c = 0;
  Word* p = a.data() + k;
  for (std::size_t j = 0; j < b.size(); ++j) {
    CarriesLow s = plusWord3(p[j], b[j], c);
    p[j] = s.low;
    c = s.carries;
  }
  mwaAddInplaceWord(a, k + b.size(), c);
}

namespace {
// w subtracted at word i of p[0, n), the borrow carried upward while it
// lasts; false when the borrow runs off the top.
inline bool subWordAt(Word* p, std::size_t n, std::size_t i, Word w) noexcept {
  while (w != 0) {
    if (i >= n) return false;
    Word x = p[i];
    p[i] = x - w;
    w = x < w;
    ++i;
  }
  return true;
}

// b[j] subtracted at word k + j, from the top word of b down.
Int subInplace(MutableWordArray& r, std::size_t k, const Word* b, std::size_t nb) noexcept {
  for (std::size_t j = nb; j-- > 0;)
    if (!subWordAt(r.data(), r.size(), k + j, b[j])) return 0;
  return 1;
}
}  // namespace

Int mwaSubInplaceWord(MutableWordArray& a, std::size_t i, Word w) noexcept {
  return subWordAt(a.data(), a.size(), i, w) ? 1 : 0;
}

Int mwaSubInplaceArray(MutableWordArray& a, std::size_t k, const WordArray& b) noexcept {
  return subInplace(a, k, b.data(), b.size());
}

Int mwaSubInplaceMutableArray(MutableWordArray& a, std::size_t k, const MutableWordArray& b) noexcept {
  return subInplace(a, k, b.data(), b.size());
}

// The borrow flag is dropped, so a must be at least b shifted up by k words.
void mwaSubInplaceArrayTrim(MutableWordArray& a, std::size_t k, const WordArray& b) noexcept {
  (void)subInplace(a, k, b.data(), b.size());
  mwaTrimZeroes(a);
}

}  // namespace ardeck
