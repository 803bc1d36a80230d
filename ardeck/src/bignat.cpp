/*
 * Does arithmetic on natural numbers held as arrays of 64-bit words, least significant word first,
 * where zero is the empty array and a nonzero value has no zero word at its top. The functions
 * settle zero, one and other easy operands first, often by handing back an operand as it is, then
 * pass the rest to helpers for short operands or to the backend engine. Results are allocated at
 * an upper bound of words, filled by a callback, and trimmed where the top word can come out zero.
 * Comparison, logarithms and byte images rely on that trimmed form. No mutable state is shared
 * between calls.
 */
#include "ardeck/bignat.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "backend/engine.hpp"
#include "bignat_internal.hpp"
#include "small_limbs.hpp"

namespace ardeck {

namespace be = backend;

namespace {

inline bool isOne(const WordArray& a) noexcept { return a.size() == 1 && a[0] == 1; }

// A copy of a's words with word 0 replaced, trimmed.
WordArray withLowWord(const WordArray& a, Word low) {
  // Writes word 0 unconditionally, so callers rule out an empty array first. Trimming matters for
  // a one-word number whose new low word is zero: the result must be the empty array.
  return withNewWordArrayTrimmed(a.size(), [&](MutableWordArray& r) {
    std::memcpy(r.data(), a.data(), a.size() * 8);
    r[0] = low;
  });
}

}  // namespace

// ---- Size, construction, conversion ----

Int bigNatCheckHash(const WordArray& a) noexcept {
  std::size_t bytes = a.byteLength();
  if (bytes < 8) return 1;
  // A length that is not a whole number of words is rejected before the last word is read.
  if (bytes % 8 != 0) return 0;
  // The top word must be nonzero, because the size of an array is taken as a measure of its
  // magnitude elsewhere.
  return a.last() != 0;
}

// The list runs from the most significant word down, so its leading zeros are the high words to
// drop. {0, 0, 5, 7} becomes an array with 7 in word 0 and 5 in word 1.
WordArray bigNatFromWordList(std::span<const Word> ws) {
  std::size_t i = 0;
  while (i < ws.size() && ws[i] == 0) ++i;
  return bigNatFromWordListUnsafe(ws.subspan(i));
}

// Reverses the list without looking for leading zeros. The caller must pass a nonzero first word,
// or the array ends in a zero top word and compares as larger than it is.
WordArray bigNatFromWordListUnsafe(std::span<const Word> ws) {
  if (ws.empty()) return WordArray();
  std::size_t n = ws.size();
  return withNewWordArray(n, [&](MutableWordArray& r) {
    for (std::size_t i = 0; i < n; ++i) r[n - 1 - i] = ws[i];
  });
}

WordArray bigNatFromWordArrayHash(const WordArray& wa, Word n) {
  // A count beyond the array means the words present, never the memory after them.
  std::size_t count = std::min<std::size_t>(n, wa.size());
  std::size_t m = count;
  while (m > 0 && wa[m - 1] == 0) --m;
  if (m == 0) return WordArray();
  // The argument can be shared uncopied when nothing was cut off or trimmed and it has no stray
  // bytes after its last whole word; otherwise a copy of exactly m words is made.
  if (m == count && count == wa.size() && wa.byteLength() % 8 == 0) return wa;
  return withNewWordArray(m, [&](MutableWordArray& r) { std::memcpy(r.data(), wa.data(), m * 8); });
}

// Walks the array backwards, giving the most significant word first, the order bigNatFromWordList
// reads.
std::vector<Word> bigNatToWordList(const WordArray& a) {
  return std::vector<Word>(std::make_reverse_iterator(a.end()), std::make_reverse_iterator(a.begin()));
}

// ---- Comparison ----

Ordering bigNatCompare(const WordArray& a, const WordArray& b) noexcept {
  std::size_t na = a.size(), nb = b.size();
  // The longer number is the greater one, which holds because neither has a zero top word. The
  // engine is then called just for equal, nonzero sizes.
  if (na != nb) return na > nb ? Ordering::GT : Ordering::LT;
  if (na == 0) return Ordering::EQ;
  return orderingFromInt(be::bignat_compare(a.data(), b.data(), na));
}

Int bigNatEqHash(const WordArray& a, const WordArray& b) noexcept {
  std::size_t n = a.size();
  if (n != b.size()) return 0;
  // The identity test saves the word-by-word comparison when both handles refer to one array.
  if (n == 0 || a.sameArray(b)) return 1;
  return be::bignat_compare(a.data(), b.data(), n) == 0;
}

// ---- Addition, subtraction, multiplication ----

WordArray bigNatAdd(const WordArray& a, const WordArray& b) {
  if (a.size() == 0) return b;
  if (b.size() == 0) return a;
  // The longer operand goes first, as the helper takes its operands in that order.
  return a.size() >= b.size() ? detail::addMagnitudes(a, b) : detail::addMagnitudes(b, a);
}

WordArray bigNatAddWord(const WordArray& a, Word w) {
  if (w == 0) return a;
  if (a.size() == 0) return wordArrayFromWord(w);
  return detail::addWordMagnitude(a.data(), a.size(), w);
}

std::optional<WordArray> bigNatSub(const WordArray& a, const WordArray& b) {
  if (b.size() == 0) return a;
  // A shorter a is already known to be less than b. With sizes that pass this test the engine can
  // still find a borrow at the end, and its zero result then turns into nullopt.
  if (a.size() < b.size()) return std::nullopt;
  return withNewWordArrayTrimmedMaybe(a.size(), [&](MutableWordArray& r) { return be::bignat_sub(r, a, b); });
}

std::optional<WordArray> bigNatSubWord(const WordArray& a, Word w) {
  if (w == 0) return a;
  if (a.size() == 0) return std::nullopt;
  return withNewWordArrayTrimmedMaybe(a.size(), [&](MutableWordArray& r) { return be::bignat_sub_word(r, a, w); });
}

// Subtracts where the caller expects a >= b, and raises underflow instead of returning an optional
// when that does not hold.
WordArray bigNatSubUnsafe(const WordArray& a, const WordArray& b) {
  if (b.size() == 0) return a;
  if (a.size() < b.size()) rt::raiseUnderflow();
  MutableWordArray r = newWordArray(a.size());
  // The two paths report in opposite senses: subLimbs returns the final borrow, zero on success,
  // while the engine returns nonzero on success. The comparison with 0 brings both to the engine's
  // sense.
  Int ok = a.size() <= detail::kInlineLimbs
               ? detail::subLimbs(r.data(), a.data(), a.size(), b.data(), b.size()) == 0
               : be::bignat_sub(r, a, b);
  if (ok == 0) rt::raiseUnderflow();
  return detail::freezeTrimmed(std::move(r));
}

WordArray bigNatSubWordUnsafe(const WordArray& a, Word w) {
  if (w == 0) return a;
  return detail::subWordMagnitude(a.data(), a.size(), w);
}

WordArray bigNatMul(const WordArray& a0, const WordArray& b0) {
  bool swap = a0.size() < b0.size();
  // From here a is the longer operand, so testing its size alone against kInlineMulLimbs bounds
  // both.
  const WordArray& a = swap ? b0 : a0;
  const WordArray& b = swap ? a0 : b0;
  if (a.size() == 0) return a;
  if (b.size() == 0) return b;
  if (isOne(a)) return b;
  if (isOne(b)) return a;
  if (a.size() <= detail::kInlineMulLimbs) return detail::mulSmallMagnitudes(a, b);
  // The product needs at most the sum of the sizes and may need one word less: 2^64 times 2^64 has
  // two words on each side, but 2^128 fills three of the four allocated.
  return withNewWordArrayTrimmed(a.size() + b.size(), [&](MutableWordArray& r) { be::bignat_mul(r, a, b); });
}

WordArray bigNatMulWord(const WordArray& a, Word w) {
  if (w == 0) return WordArray();
  if (w == 1) return a;
  if (a.size() == 0) return WordArray();
  if (isOne(a)) return wordArrayFromWord(w);
  if (a.size() == 1) {
    // Widening before the multiplication keeps the upper 64 bits, which a plain Word product would
    // lose.
    unsigned __int128 p = static_cast<unsigned __int128>(a[0]) * w;
    return bigNatFromWord2(static_cast<Word>(p >> 64), static_cast<Word>(p));
  }
  return detail::mulWordMagnitude(a.data(), a.size(), w);
}

// ---- Division ----

WordArray bigNatQuot(const WordArray& a, const WordArray& b) {
  // The zero divisor is tested before the zero dividend, so 0 / 0 raises too.
  if (b.size() == 0) rt::raiseDivZero();
  if (a.size() == 0) return WordArray();
  if (isOne(b)) return a;
  // Past this switch a is strictly greater than b, so the size subtraction below cannot wrap and
  // the quotient is at least 1.
  switch (bigNatCompare(a, b)) {
    case Ordering::LT: return WordArray();
    case Ordering::EQ: return bigNatOneHash();
    case Ordering::GT: break;
  }
  if (b.size() == 1) return bigNatQuotWord(a, b[0]);
  // A quotient has at most a.size() - b.size() + 1 words. Three words by two gives up to two, and
  // the upper one is zero when b's top words exceed a's.
  return withNewWordArrayTrimmed(a.size() - b.size() + 1, [&](MutableWordArray& q) { be::bignat_quot(q, a, b); });
}

WordArray bigNatRem(const WordArray& a, const WordArray& b) {
  if (b.size() == 0) rt::raiseDivZero();
  if (a.size() == 0) return WordArray();
  if (isOne(b)) return WordArray();
  switch (bigNatCompare(a, b)) {
    // A smaller dividend is its own remainder and is returned uncopied.
    case Ordering::LT: return a;
    case Ordering::EQ: return WordArray();
    case Ordering::GT: break;
  }
  if (b.size() == 1) return bigNatFromWord(be::bignat_rem_word(a, b[0]));
  // The remainder is less than b, so b's size is enough; it may be far shorter, or zero, hence the
  // trimming.
  return withNewWordArrayTrimmed(b.size(), [&](MutableWordArray& r) { be::bignat_rem(r, a, b); });
}

BigNatQuotRem bigNatQuotRem(const WordArray& a, const WordArray& b) {
  if (b.size() == 0) rt::raiseDivZero();
  if (a.size() == 0) return {WordArray(), WordArray()};
  if (isOne(b)) return {a, WordArray()};
  switch (bigNatCompare(a, b)) {
    case Ordering::LT: return {WordArray(), a};
    case Ordering::EQ: return {bigNatOneHash(), WordArray()};
    case Ordering::GT: break;
  }
  if (b.size() == 1) {
    BigNatQuotRemWord qr = bigNatQuotRemWord(a, b[0]);
    // The remainder may be zero, so it goes through bigNatFromWord. In this code wordArrayFromWord
    // is called where the value is known to be nonzero.
    return {std::move(qr.quot), bigNatFromWord(qr.rem)};
  }
  // One engine call fills both arrays, sized by the bounds that bigNatQuot and bigNatRem use
  // separately.
  auto [q, r] = withNewWordArray2Trimmed(a.size() - b.size() + 1, b.size(),
                                         [&](MutableWordArray& q, MutableWordArray& r) {
                                           be::bignat_quotrem(q, r, a, b);
                                         });
  return {std::move(q), std::move(r)};
}

WordArray bigNatQuotWord(const WordArray& a, Word w) {
  if (w == 0) rt::raiseDivZero();
  if (w == 1) return a;
  if (a.size() == 0) return WordArray();
  // Dividing can empty the top word: 2^64 / 2 is 2^63, one word out of the two allocated.
  return withNewWordArrayTrimmed(a.size(), [&](MutableWordArray& q) { be::bignat_quot_word(q, a, w); });
}

Word bigNatRemWord(const WordArray& a, Word w) {
  if (w == 0) rt::raiseDivZero();
  if (w == 1 || a.size() == 0) return 0;
  return be::bignat_rem_word(a, w);
}

BigNatQuotRemWord bigNatQuotRemWord(const WordArray& a, Word w) {
  if (w == 0) rt::raiseDivZero();
  if (w == 1) return {a, 0};
  if (a.size() == 0) return {WordArray(), 0};
  if (a.size() == 1) {
    Word c = a[0];
    if (c < w) return {WordArray(), c};
    if (c == w) return {bigNatOneHash(), 0};
    return {wordArrayFromWord(c / w), c % w};
  }
  Word rem = 0;
  // The callback sets rem by reference while the quotient is being built, so rem must be read
  // after this statement.
  WordArray q = withNewWordArrayTrimmed(a.size(), [&](MutableWordArray& q) { rem = be::bignat_quotrem_word(q, a, w); });
  return {std::move(q), rem};
}

// ---- Number theory ----

Word gcdWord(Word x, Word y) noexcept { return be::bignat_gcd_word_word(x, y); }

// bigNatGcd and bigNatLcmWord settle zero operands themselves before calling this.
Word bigNatGcdWord(const WordArray& a, Word w) noexcept {
  if (a.size() == 0 || w == 0) return 0;
  if (isOne(a) || w == 1) return 1;
  if (a.size() == 1 && a[0] == w) return w;
  return be::bignat_gcd_word(a, w);
}

WordArray bigNatGcd(const WordArray& a, const WordArray& b) {
  if (a.size() == 0) return b;
  if (b.size() == 0) return a;
  if (isOne(a)) return a;
  if (isOne(b)) return b;
  if (a.size() == 1 && b.size() == 1) return wordArrayFromWord(gcdWord(a[0], b[0]));
  if (a.size() == 1 || b.size() == 1) {
    // Once one operand fits a word the result does too, since a divisor of a nonzero number is no
    // greater than it.
    Word g = a.size() == 1 ? bigNatGcdWord(b, a[0]) : bigNatGcdWord(a, b[0]);
    return bigNatFromWord(g);
  }
  // The ordering is kept beyond the equality test, as the engine call at the end needs the larger
  // operand first.
  Ordering c = bigNatCompare(a, b);
  if (c == Ordering::EQ) return a;
  if (a.size() == 2 && b.size() == 2) {
    // The binary steps on word pairs, inline, on either engine: quicker than
    // the engine's call with its copies of the operands and its result array,
    // and than GMP's own steps on pairs on operands that vary.
    using detail::kernel::u128;
    u128 g = detail::kernel::gcd_22((static_cast<u128>(a[1]) << 64) | a[0], (static_cast<u128>(b[1]) << 64) | b[0]);
    return bigNatFromWord2(static_cast<Word>(g >> 64), static_cast<Word>(g));
  }
  if (a.size() <= 4 && b.size() <= 4 && (a.size() > 2 || b.size() > 2)) {
    // Three and four words, on either engine, by the binary steps on
    // four-word values: quicker than mpn_gcd, whose steps on the top words
    // branch on every quotient, on operands that vary.
    Word x[4] = {}, y[4] = {}, g[4];
    for (std::size_t i = 0; i < a.size(); ++i) x[i] = a[i];
    for (std::size_t i = 0; i < b.size(); ++i) y[i] = b[i];
    detail::kernel::gcd_44(g, x, y);
    // This scan needs no lower bound: both operands are nonzero, so their divisor has a nonzero
    // word to stop at.
    std::size_t n = 4;
    while (g[n - 1] == 0) --n;
    return withNewWordArray(n, [&](MutableWordArray& r) {
      for (std::size_t i = 0; i < n; ++i) r[i] = g[i];
    });
  }
  const WordArray& x = c == Ordering::GT ? a : b;
  const WordArray& y = c == Ordering::GT ? b : a;
  // The divisor is at most the smaller operand y, so y's size is enough.
  return withNewWordArrayTrimmed(y.size(), [&](MutableWordArray& r) { be::bignat_gcd(r, x, y); });
}

WordArray bigNatLcmWordWord(Word x, Word y) {
  if (x == 0 || y == 0) return WordArray();
  if (x == 1) return wordArrayFromWord(y);
  if (y == 1) return wordArrayFromWord(x);
  Word g = gcdWord(x, y);
  // Dividing by g first is exact and stays in 64 bits, leaving one widening product that always
  // fits 128 bits. For 4 and 6, g is 2 and the result is 2 * 6 = 12.
  unsigned __int128 p = static_cast<unsigned __int128>(x / g) * y;
  return bigNatFromWord2(static_cast<Word>(p >> 64), static_cast<Word>(p));
}

WordArray bigNatLcmWord(const WordArray& a, Word w) {
  if (a.size() == 0 || w == 0) return WordArray();
  if (isOne(a)) return wordArrayFromWord(w);
  if (w == 1) return a;
  if (a.size() == 1) return bigNatLcmWordWord(a[0], w);
  // The gcd divides a exactly, so the quotient loses nothing, and dividing first keeps the product
  // no longer than the result. Zero was excluded above, so the divisor is nonzero.
  return bigNatMulWord(bigNatQuotWord(a, bigNatGcdWord(a, w)), w);
}

WordArray bigNatLcm(const WordArray& a, const WordArray& b) {
  if (a.size() == 0 || b.size() == 0) return WordArray();
  if (isOne(a)) return b;
  if (isOne(b)) return a;
  if (a.size() == 1 && b.size() == 1) return bigNatLcmWordWord(a[0], b[0]);
  if (a.size() == 1) return bigNatLcmWord(b, a[0]);
  if (b.size() == 1) return bigNatLcmWord(a, b[0]);
  return bigNatMul(bigNatQuot(a, bigNatGcd(a, b)), b);
}

Word bigNatPowModWord(const WordArray& b, const WordArray& e, Word m) {
  if (m == 0) rt::raiseDivZero();
  // Modulus 1 comes before the exponent test, because even x^0 is 0 modulo 1. The exponent test in
  // turn precedes the base test, making 0^0 equal to 1 for larger moduli.
  if (m == 1) return 0;
  if (e.size() == 0) return 1;
  if (b.size() == 0) return 0;
  if (isOne(b)) return 1;
  return be::bignat_powmod_word(b, e, m);
}

WordArray bigNatPowMod(const WordArray& b, const WordArray& e, const WordArray& m) {
  // Passing modulus 0 on makes the word version raise the division error, so nothing is returned
  // here.
  if (m.size() == 0) return bigNatFromWord(bigNatPowModWord(b, e, 0));
  if (m.size() == 1) return bigNatFromWord(bigNatPowModWord(b, e, m[0]));
  // With two or more words the modulus exceeds 1, so the results 0 and 1 are already reduced.
  if (e.size() == 0) return bigNatOneHash();
  if (b.size() == 0) return WordArray();
  if (isOne(b)) return bigNatOneHash();
  return withNewWordArrayTrimmed(m.size(), [&](MutableWordArray& r) { be::bignat_powmod(r, b, e, m); });
}

Word powModWord(Word b, Word e, Word m) {
  // A zero modulus has no residues; the engine would stop the process on it.
  if (m == 0) rt::raiseDivZero();
  return be::bignat_powmod_words(b, e, m);
}

// ---- Bits ----

Word bigNatPopCount(const WordArray& a) noexcept { return a.size() == 0 ? 0 : be::bignat_popcount(a); }

Word bigNatCtz(const WordArray& a) noexcept {
  std::size_t i = 0;
  while (i < a.size() && a[i] == 0) ++i;
  // Zero has no set bit and yields 0, the same answer as an odd number; callers that must tell
  // them apart need to test for zero.
  if (i == a.size()) return 0;
  // Skipped zero words count 64 bits each: for words {0, 8} the result is 64 + 3 = 67.
  return 64 * i + static_cast<Word>(std::countr_zero(a[i]));
}

Word bigNatCtzWord(const WordArray& a) noexcept {
  std::size_t i = 0;
  while (i < a.size() && a[i] == 0) ++i;
  // An all-zero or empty array gives 0 instead of its length.
  return i == a.size() ? 0 : i;
}

WordArray bigNatBit(Word i) {
  if (i == 0) return bigNatOneHash();
  std::size_t k = i / 64;
  return withNewWordArray(k + 1, [&](MutableWordArray& r) {
    // Fresh array contents must be written before use, so the k words below the bit are cleared
    // explicitly. Bit 130 gives k = 2 and three words {0, 0, 4}.
    mwaFill(r, 0, 0, k);
    r[k] = Word{1} << (i % 64);
  });
}

namespace {
// k + 1 words: a's words, zero words, word k = m (k >= na).
WordArray widenWithBit(const WordArray& a, std::size_t k, Word m) {
  return withNewWordArray(k + 1, [&](MutableWordArray& r) {
    std::memcpy(r.data(), a.data(), a.size() * 8);
    // Clears the gap between a's old top and word k. With one word in a and k = 3, words 1 and 2
    // are filled.
    mwaFill(r, 0, a.size(), k - a.size());
    r[k] = m;
  });
}
// Replaces word k, which must lie inside a. Trimming covers callers that may turn the top word
// into zero.
WordArray withWord(const WordArray& a, std::size_t k, Word value) {
  return withNewWordArrayTrimmed(a.size(), [&](MutableWordArray& r) {
    std::memcpy(r.data(), a.data(), a.size() * 8);
    r[k] = value;
  });
}
}  // namespace

WordArray bigNatSetBit(const WordArray& a, Word i) {
  Word k = i / 64, m = Word{1} << (i % 64);
  if (k < a.size()) {
    if (a[k] & m) return a;
    return withWord(a, k, a[k] | m);
  }
  // The bit lies above a's top word, so it becomes the new top and no trimming is needed.
  return widenWithBit(a, k, m);
}

WordArray bigNatClearBit(const WordArray& a, Word i) {
  Word k = i / 64, m = Word{1} << (i % 64);
  // A bit that is already clear, including one beyond the top, leaves the number unchanged.
  if (k >= a.size() || !(a[k] & m)) return a;
  if (a.size() == 1) return a[0] == m ? WordArray() : wordArrayFromWord(a[0] ^ m);
  // Clearing the last bit of the top word shortens the number, possibly by several words. For {5,
  // 0, 1} and bit 128, the scan passes the zero in word 1 and copies just {5}.
  if (a[k] == m && k == a.size() - 1) {
    std::size_t n = k;
    while (n > 0 && a[n - 1] == 0) --n;
    if (n == 0) return WordArray();
    return withNewWordArray(n, [&](MutableWordArray& r) { std::memcpy(r.data(), a.data(), n * 8); });
  }
  return withWord(a, k, a[k] & ~m);
}

WordArray bigNatComplementBit(const WordArray& a, Word i) {
  Word k = i / 64, m = Word{1} << (i % 64);
  // Flipping can remove the lone bit of the top word, which withWord then trims away.
  if (k < a.size()) return withWord(a, k, a[k] ^ m);
  // Bits above the top read as zero, so flipping one is the same as setting it.
  return widenWithBit(a, k, m);
}

std::optional<Word> bigNatIsPowerOf2(const WordArray& a) noexcept {
  std::size_t n = a.size();
  if (n == 0) return std::nullopt;
  Word top = a[n - 1];
  // The top word is nonzero, so the single bit has to be there and the words below must be zero.
  // {0, 0, 4} gives 128 + 2 = 130.
  if (std::popcount(top) != 1) return std::nullopt;
  for (std::size_t i = 0; i + 1 < n; ++i)
    if (a[i] != 0) return std::nullopt;
  return 64 * (n - 1) + static_cast<Word>(std::countr_zero(top));
}

WordArray bigNatAnd(const WordArray& a, const WordArray& b) {
  if (a.size() == 0 || b.size() == 0) return WordArray();
  // Words beyond the shorter operand are ANDed with implied zeros, so they cannot contribute.
  return withNewWordArrayTrimmed(std::min(a.size(), b.size()), [&](MutableWordArray& r) { be::bignat_and(r, a, b); });
}

WordArray bigNatAndNot(const WordArray& a, const WordArray& b) {
  if (a.size() == 0 || b.size() == 0) return a;
  // The result keeps a's size even when b is longer, since bits b has above a clear nothing.
  return withNewWordArrayTrimmed(a.size(), [&](MutableWordArray& r) { be::bignat_and_not(r, a, b); });
}

WordArray bigNatOr(const WordArray& a, const WordArray& b) {
  if (a.size() == 0) return b;
  if (b.size() == 0) return a;
  // No trimming: the longer operand's nonzero top word stays nonzero under OR.
  return withNewWordArray(std::max(a.size(), b.size()), [&](MutableWordArray& r) { be::bignat_or(r, a, b); });
}

WordArray bigNatXor(const WordArray& a, const WordArray& b) {
  if (a.size() == 0) return b;
  if (b.size() == 0) return a;
  // Equal top words cancel under XOR, down to the empty array when a equals b, so this result does
  // need trimming.
  return withNewWordArrayTrimmed(std::max(a.size(), b.size()), [&](MutableWordArray& r) { be::bignat_xor(r, a, b); });
}

WordArray bigNatAndWord(const WordArray& a, Word w) {
  if (a.size() == 0) return WordArray();
  // The word counts as having zeros above it, so a's higher words drop out.
  return bigNatFromWord(a[0] & w);
}

WordArray bigNatAndInt(const WordArray& a, Int i) {
  if (a.size() == 0) return WordArray();
  if (i >= 0) return bigNatAndWord(a, static_cast<Word>(i));
  // A negative i stands for its two's complement with ones in the words above, so a's higher words
  // pass through unchanged. With i = -4 just the lowest two bits of a are cleared.
  return withLowWord(a, a[0] & static_cast<Word>(i));
}

WordArray bigNatAndNotWord(const WordArray& a, Word w) {
  if (a.size() == 0) return WordArray();
  // The higher words are kept, because the complement of the word's implied upper zeros is all
  // ones.
  return withLowWord(a, a[0] & ~w);
}

WordArray bigNatOrWord(const WordArray& a, Word w) {
  if (a.size() == 0) return bigNatFromWord(w);
  if (w == 0) return a;
  return withNewWordArray(a.size(), [&](MutableWordArray& r) {
    std::memcpy(r.data(), a.data(), a.size() * 8);
    // OR cannot clear bits, so the top word stays nonzero even when word 0 is the top.
    r[0] = a[0] | w;
  });
}

WordArray bigNatXorWord(const WordArray& a, Word w) {
  if (a.size() == 0) return bigNatFromWord(w);
  if (w == 0) return a;
  return withLowWord(a, a[0] ^ w);
}

// ---- Shifts ----

WordArray bigNatShiftL(const WordArray& a, Word n) {
  if (n == 0 || a.size() == 0) return a;
  return detail::shiftLeftMagnitude(a, n);
}

WordArray bigNatShiftR(const WordArray& a, Word n) {
  if (n == 0 || a.size() == 0) return a;
  // Shifting out every word leaves zero. This test also keeps the size subtraction below from
  // wrapping.
  if (n / 64 >= a.size()) return WordArray();
  // The remaining bit shift may still empty the top word: 2^64 shifted right by 1 leaves one word
  // of the two allocated.
  return withNewWordArrayTrimmed(a.size() - n / 64, [&](MutableWordArray& r) { be::bignat_shiftr(r, a, n); });
}

WordArray bigNatShiftRNeg(const WordArray& a, Word n) {
  if (n == 0 || a.size() == 0) return a;
  if (n / 64 >= a.size()) return WordArray();
  return detail::shiftRightNegMagnitude(a, n);
}

// ---- Logarithms, digit counts, Double ----

Word bigNatLog2(const WordArray& a) noexcept {
  if (a.size() == 0) return 0;
  // The position of the highest set bit. For words {0, 8} this is 64 + 63 - 60 = 67.
  return 64 * (a.size() - 1) + 63 - static_cast<Word>(std::countl_zero(a.last()));
}

namespace {
// (floor log_b a, the remainder of a after dividing out b^q): the squares of b
// grow without bound until they pass a.
std::pair<Word, WordArray> logBaseGo(const WordArray& a, const WordArray& b) {
  // For a = 1000 and b = 10 the recursion tries 100, then 10000, which is too large and returns
  // {0, 1000}. Back at 100 that becomes {1, 10}, and at 10 it becomes {2 * 1 + 1, 1}, so the
  // logarithm is 3. The base must be at least 2, or squaring never passes a.
  if (bigNatCompare(a, b) == Ordering::LT) return {0, a};
  auto [q, r] = logBaseGo(a, bigNatMul(b, b));
  // The inner call counted powers of b squared, so its count doubles. What it left is below b
  // squared, so at most one more factor of b fits.
  if (bigNatCompare(r, b) == Ordering::LT) return {2 * q, std::move(r)};
  return {2 * q + 1, bigNatQuot(r, b)};
}
}  // namespace

Word bigNatLogBase(const WordArray& base, const WordArray& a) {
  // Bases 0 and 1 do not grow when squared, and the recursion would not end.
  if (base.size() == 0 || isOne(base)) unexpectedValue();
  if (base.size() == 1 && base[0] == 2) return bigNatLog2(a);
  return logBaseGo(a, base).first;
}

Word bigNatLogBaseWord(Word base, const WordArray& a) {
  if (base < 2) rt::raiseOverflow();
  if (base == 2) return bigNatLog2(a);
  return bigNatLogBase(wordArrayFromWord(base), a);
}

Word bigNatSizeInBase(Word base, const WordArray& a) {
  if (base < 2) rt::raiseOverflow();
  if (a.size() == 0) return 0;
  // A number with logarithm k has k + 1 digits: 999 in base 10 gives 2 + 1, and 1000 gives 3 + 1.
  // Zero was answered above as having no digits.
  return bigNatLogBaseWord(base, a) + 1;
}

double bigNatEncodeDouble(const WordArray& a, Int e) noexcept {
  if (a.size() == 0) return rt::wordToDouble(0);
  return be::bignat_encode_double(a, e);
}

// ---- Byte images ----

namespace {

// dst[0, 8n) = src[0, 8n) in reverse byte order.  Read as words, least
// significant first, against a big-endian image: the writer turns words into
// the image's bytes and the reader the image's bytes into words, in one pass.
void reverseBytesScalar(unsigned char* dst, const unsigned char* src, std::size_t n) noexcept {
  std::size_t i = n;
  // Four words a step: the byte swaps of a step are independent.
  for (; i >= 4; i -= 4, dst += 32) {
    // The source is read from its top word down while dst moves up, so the two ranges must not
    // overlap.
    wordWriteAddrBE(wordFromAddrLE(8, src + 8 * (i - 1)), dst);
    wordWriteAddrBE(wordFromAddrLE(8, src + 8 * (i - 2)), dst + 8);
    wordWriteAddrBE(wordFromAddrLE(8, src + 8 * (i - 3)), dst + 16);
    wordWriteAddrBE(wordFromAddrLE(8, src + 8 * (i - 4)), dst + 24);
  }
  // Finishes the zero to three lowest words left over by the unrolled loop.
  for (; i-- > 0; dst += 8) wordWriteAddrBE(wordFromAddrLE(8, src + 8 * i), dst);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four words reversed byte by byte in one shuffle and one lane swap.
__attribute__((target("avx2"))) void reverseBytesAvx2(unsigned char* dst, const unsigned char* src,
                                                      std::size_t n) noexcept {
  // The byte shuffle works within each 128-bit half and cannot cross between them, which is why
  // the halves are exchanged in a separate step afterwards.
  const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,  //
                                           15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  std::size_t i = n;
  for (; i >= 8; i -= 8, dst += 64) {
    // The upper four words are loaded first and stored first. Unaligned loads and stores are
    // required, since the byte images may start at any address.
    __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * (i - 4)));
    __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 8 * (i - 8)));
    hi = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(hi, reverse), 0x4e);
    lo = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(lo, reverse), 0x4e);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), hi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), lo);
  }
  // The compiler leaves the upper register halves dirty before its tail call:
  // cleared here, or the SSE code that runs next (GMP's, the C library's) pays
  // for the mixed state.
  _mm256_zeroupper();
  // The i words still to do are the lowest ones at the start of src, and dst has already moved to
  // where they belong.
  reverseBytesScalar(dst, src, i);
}

// False until initialised, so that a caller during static initialisation
// takes the portable loop.
const bool hasAvx2 = [] {
  // Makes the feature query valid even this early, during static initialisation.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}();
#endif

void reverseBytes(unsigned char* dst, const unsigned char* src, std::size_t n) noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
  // Below eight words the vector loop would not run a single step.
  if (n >= 8 && hasAvx2) return reverseBytesAvx2(dst, src, n);
#endif
  reverseBytesScalar(dst, src, n);
}

}  // namespace

Word bigNatToAddrLE(const WordArray& a, void* addr) noexcept {
  std::size_t n = a.size();
  if (n == 0) return 0;
  auto* p = static_cast<unsigned char*>(addr);
  if (n == 1) return wordToAddrLE(a[0], p);
  // The top word's bytes end the image: one 8-byte store that ends there
  // (its low bytes land on word n - 2's place, which the copy then fills).
  const Word top = a[n - 1];
  const Word bytes = wordByteCount(top);
  const std::size_t total = 8 * (n - 1) + bytes;
  // The store must come before the copy, which repairs the bytes it spills over. With two words
  // and top 0x0102, bytes is 2 and total 10: the store covers bytes 2 to 9, and the copy rewrites
  // 0 to 7. A nonzero top keeps the shift below 64, and n >= 2 keeps the store inside the image.
  wordWriteAddrLE(top << (8 * (8 - bytes)), p + total - 8);
  // A plain copy yields the little-endian image because the words lie in memory low byte first.
  std::memcpy(p, a.data(), 8 * (n - 1));
  return total;
}

Word bigNatToAddrBE(const WordArray& a, void* addr) noexcept {
  std::size_t n = a.size();
  if (n == 0) return 0;
  auto* p = static_cast<unsigned char*>(addr);
  if (n == 1) return wordToAddrBE(a[0], p);
  // The top word's bytes begin the image: one 8-byte store whose spare bytes
  // land on word n - 2's place, which the words below then overwrite.
  const Word top = a[n - 1];
  const Word bytes = wordByteCount(top);
  // Shifting puts the significant bytes at the high end, so a big-endian store writes them first.
  // Top 0x0102 gives 01 02 and six spare zeros, and the lower words start at p + 2.
  wordWriteAddrBE(top << (8 * (8 - bytes)), p);
  reverseBytes(p + bytes, reinterpret_cast<const unsigned char*>(a.data()), n - 1);
  return 8 * (n - 1) + bytes;
}

WordArray bigNatFromAddrLE(Word n, const void* addr) {
  if (n == 0) return WordArray();
  const auto* p = static_cast<const unsigned char*>(addr);
  std::size_t full = n / 8, part = n % 8;
  // Leading zero bytes in the image can leave high words empty, hence the trimming. For n = 11,
  // full is 1 and part is 3: word 0 takes bytes 0 to 7 and word 1 bytes 8 to 10.
  return withNewWordArrayTrimmed(full + (part != 0), [&](MutableWordArray& r) {
    std::memcpy(r.data(), p, 8 * full);
    if (part != 0) r[full] = wordFromAddrLE(part, p + 8 * full);
  });
}

WordArray bigNatFromAddrBE(Word n, const void* addr) {
  if (n == 0) return WordArray();
  const auto* p = static_cast<const unsigned char*>(addr);
  std::size_t full = n / 8, part = n % 8;
  return withNewWordArrayTrimmed(full + (part != 0), [&](MutableWordArray& r) {
    // In a big-endian image the incomplete word comes first and is the most significant. For n =
    // 11, bytes 0 to 2 form word 1 and bytes 3 to 10 form word 0.
    if (part != 0) r[full] = wordFromAddrBE(part, p);
    // Reversing the bytes is its own inverse, so the routine that writes the image also reads it
    // back.
    reverseBytes(reinterpret_cast<unsigned char*>(r.data()), p + part, full);
  });
}

}  // namespace ardeck
