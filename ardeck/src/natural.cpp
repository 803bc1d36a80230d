/*
 * Computes with natural numbers held in one of two forms: a single word (NS) or a word array (NB),
 * the latter kept for values that need at least two words. Most functions first test which form
 * each operand has, answer one-word cases directly in registers, and hand the rest to the bigNat
 * or backend routines. Array results come back through one of two wrappers, depending on whether
 * the result can have shrunk to one word. Comparisons and the shortcuts between mixed forms rely
 * on that split: an NB value is taken to be larger than any NS value.
 */
#include "ardeck/natural.hpp"

#include <bit>
#include <ostream>

#include "backend/engine.hpp"
#include "display.hpp"

namespace ardeck {

namespace {

// Wraps without looking at the size, so it fits only results sure to keep two or more words, such
// as a sum with an NB operand. Anything that can shrink must go through norm.
inline Natural nb(WordArray a) noexcept { return Natural::NB(std::move(a)); }
// For results that may have lost words: an array of zero or one words becomes NS again.
inline Natural norm(WordArray a) { return naturalFromBigNat(std::move(a)); }

}  // namespace

namespace detail {

// There is no test of hi here: it must be nonzero, or a one-word value would end up as NB.
Natural naturalTwoWords(Word hi, Word lo) { return Natural::NB(wordArrayFromWord2(hi, lo)); }

// At least one operand must be NB: with x small, y is read as an array without a test. The sum is
// no smaller than the NB operand, so it needs no normalising.
Natural naturalAddBig(const Natural& x, const Natural& y) {
  if (x.isSmall()) return nb(bigNatAddWord(y.bigNat(), x.word()));
  if (y.isSmall()) return nb(bigNatAddWord(x.bigNat(), y.word()));
  return nb(bigNatAdd(x.bigNat(), y.bigNat()));
}

Natural naturalMulBig(const Natural& x, const Natural& y) {
  if (x.isSmall()) {
    // Zero has to be caught before nb, since the product would not fill two words. A factor of one
    // just hands back the other operand.
    if (x.word() == 0) return naturalZero();
    if (x.word() == 1) return y;
    return nb(bigNatMulWord(y.bigNat(), x.word()));
  }
  if (y.isSmall()) {
    if (y.word() == 0) return naturalZero();
    if (y.word() == 1) return x;
    return nb(bigNatMulWord(x.bigNat(), y.word()));
  }
  return nb(bigNatMul(x.bigNat(), y.bigNat()));
}

// Needs at least one NB operand: a small x is reported as less without looking at y.
Ordering naturalCompareBig(const Natural& x, const Natural& y) noexcept {
  if (x.isSmall()) return Ordering::LT;
  if (y.isSmall()) return Ordering::GT;
  return bigNatCompare(x.bigNat(), y.bigNat());
}

}  // namespace detail

// ---- Construction, checks, conversion ----

Int naturalCheckHash(const Natural& n) noexcept {
  if (n.isSmall()) return 1;
  // An NB of zero or one words is invalid even if the array itself is well formed.
  return bigNatCheckHash(n.bigNat()) && n.bigNat().size() > 1;
}

Natural naturalFromBigNat(const WordArray& v) {
  // Decides by word count alone and strips nothing, so v must already be without zero top words.
  if (v.size() == 0) return naturalZero();
  if (v.size() == 1) return Natural::NS(v[0]);
  return Natural::NB(v);
}

Natural naturalFromBigNat(WordArray&& v) {
  if (v.size() == 0) return naturalZero();
  if (v.size() == 1) return Natural::NS(v[0]);
  return Natural::NB(std::move(v));
}

WordArray naturalToBigNat(const Natural& n) {
  if (n.isSmall()) return bigNatFromWord(n.word());
  return n.bigNat();
}

Natural naturalFromWordList(std::span<const Word> ws) { return norm(bigNatFromWordList(ws)); }

std::optional<Word> naturalIsPowerOf2(const Natural& n) noexcept {
  if (n.isSmall()) return wordIsPowerOf2(n.word());
  return bigNatIsPowerOf2(n.bigNat());
}

Natural naturalNegate(const Natural& n) {
  // Zero is the only natural whose negation is a natural; everything else raises underflow.
  if (naturalIsZero(n)) return naturalZero();
  rt::raiseUnderflow();
}

// ---- Subtraction and division ----

std::optional<Natural> naturalSub(const Natural& x, const Natural& y) {
  if (x.isSmall()) {
    // A big y exceeds any one-word x, so the difference would be negative.
    if (!y.isSmall() || x.word() < y.word()) return std::nullopt;
    return Natural::NS(x.word() - y.word());
  }
  // The unchecked word subtraction cannot underflow, as x is at least 2^64 and y is below it. The
  // result can drop to one word: 2^64 - 1 comes back as NS.
  if (y.isSmall()) return norm(bigNatSubWordUnsafe(x.bigNat(), y.word()));
  std::optional<WordArray> d = bigNatSub(x.bigNat(), y.bigNat());
  if (!d) return std::nullopt;
  return norm(std::move(*d));
}

Natural naturalSubThrow(const Natural& x, const Natural& y) {
  if (x.isSmall()) {
    if (!y.isSmall() || x.word() < y.word()) rt::raiseUnderflow();
    return Natural::NS(x.word() - y.word());
  }
  if (y.isSmall()) return norm(bigNatSubWordUnsafe(x.bigNat(), y.word()));
  std::optional<WordArray> d = bigNatSub(x.bigNat(), y.bigNat());
  if (!d) rt::raiseUnderflow();
  return norm(std::move(*d));
}

Natural naturalSubUnsafe(const Natural& x, const Natural& y) {
  if (x.isSmall()) {
    // When y exceeds x nothing is raised: a big y gives zero, while two small operands wrap modulo
    // 2^64, so 3 - 5 gives 2^64 - 2.
    if (!y.isSmall()) return naturalZero();
    return Natural::NS(x.word() - y.word());
  }
  if (y.isSmall()) return norm(bigNatSubWordUnsafe(x.bigNat(), y.word()));
  std::optional<WordArray> d = bigNatSub(x.bigNat(), y.bigNat());
  if (!d) return naturalZero();
  return norm(std::move(*d));
}

NaturalQuotRem naturalQuotRemHash(const Natural& n, const Natural& d) {
  if (n.isSmall() && d.isSmall()) {
    // Tested before the built-in division, which is undefined for a zero divisor.
    if (d.word() == 0) rt::raiseDivZero();
    return {Natural::NS(n.word() / d.word()), Natural::NS(n.word() % d.word())};
  }
  if (d.isSmall()) {
    BigNatQuotRemWord qr = bigNatQuotRemWord(n.bigNat(), d.word());
    // The remainder is below the one-word divisor, so it is NS at once; only the quotient can be
    // long.
    return {norm(std::move(qr.quot)), Natural::NS(qr.rem)};
  }
  // An NB divisor is never zero; an NS dividend is below it.
  BigNatQuotRem qr = bigNatQuotRem(naturalToBigNat(n), d.bigNat());
  return {norm(std::move(qr.quot)), norm(std::move(qr.rem))};
}

Natural naturalQuot(const Natural& n, const Natural& d) {
  if (n.isSmall() && d.isSmall()) {
    if (d.word() == 0) rt::raiseDivZero();
    return Natural::NS(n.word() / d.word());
  }
  if (d.isSmall()) return norm(bigNatQuotWord(n.bigNat(), d.word()));
  return norm(bigNatQuot(naturalToBigNat(n), d.bigNat()));
}

Natural naturalRem(const Natural& n, const Natural& d) {
  if (n.isSmall() && d.isSmall()) {
    if (d.word() == 0) rt::raiseDivZero();
    return Natural::NS(n.word() % d.word());
  }
  if (d.isSmall()) return Natural::NS(bigNatRemWord(n.bigNat(), d.word()));
  // A one-word dividend is below any NB divisor and is its own remainder.
  if (n.isSmall()) return n;
  return norm(bigNatRem(n.bigNat(), d.bigNat()));
}

// ---- Number theory ----

Natural naturalGcd(const Natural& x, const Natural& y) {
  // gcd(0, y) is y, which also makes gcd(0, 0) zero.
  if (naturalIsZero(x)) return y;
  if (naturalIsZero(y)) return x;
  if (naturalIsOne(x) || naturalIsOne(y)) return naturalOne();
  if (x.isSmall() && y.isSmall()) return Natural::NS(backend::bignat_gcd_word_word(x.word(), y.word()));
  // The gcd divides the one-word operand, so it fits a word however long the other is.
  if (x.isSmall()) return Natural::NS(bigNatGcdWord(y.bigNat(), x.word()));
  if (y.isSmall()) return Natural::NS(bigNatGcdWord(x.bigNat(), y.word()));
  return norm(bigNatGcd(x.bigNat(), y.bigNat()));
}

Natural naturalLcm(const Natural& x, const Natural& y) {
  if (naturalIsZero(x) || naturalIsZero(y)) return naturalZero();
  if (naturalIsOne(x)) return y;
  if (naturalIsOne(y)) return x;
  if (x.isSmall() && y.isSmall()) {
    // The value of bigNatLcmWordWord, built without an intermediate array.
    Word g = backend::bignat_gcd_word_word(x.word(), y.word());
    // Dividing by g first and widening before the multiplication keeps the product within 128
    // bits. For 12 and 18, g is 6, 12 / 6 = 2, and 2 * 18 = 36.
    unsigned __int128 p = static_cast<unsigned __int128>(x.word() / g) * y.word();
    return naturalFromWord2(static_cast<Word>(p >> 64), static_cast<Word>(p));
  }
  if (x.isSmall()) return norm(bigNatLcmWord(y.bigNat(), x.word()));
  if (y.isSmall()) return norm(bigNatLcmWord(x.bigNat(), y.word()));
  return norm(bigNatLcm(x.bigNat(), y.bigNat()));
}

Natural naturalPowMod(const Natural& b, const Natural& e, const Natural& m) {
  if (naturalIsZero(m)) rt::raiseDivZero();
  // The order of these tests matters: modulo 1 everything is 0, even b^0, so this precedes the
  // exponent test; that one precedes the zero base, so 0^0 gives 1.
  if (naturalIsOne(m)) return naturalZero();
  if (naturalIsZero(e)) return naturalOne();
  if (naturalIsZero(b)) return naturalZero();
  if (naturalIsOne(b)) return naturalOne();
  if (b.isSmall() && e.isSmall() && m.isSmall())
    return Natural::NS(backend::bignat_powmod_words(b.word(), e.word(), m.word()));
  // The result is below m, so a one-word modulus gives an NS whatever the size of b and e.
  if (m.isSmall()) return Natural::NS(bigNatPowModWord(naturalToBigNat(b), naturalToBigNat(e), m.word()));
  return norm(bigNatPowMod(naturalToBigNat(b), naturalToBigNat(e), m.bigNat()));
}

// ---- Bits ----

Natural naturalAnd(const Natural& x, const Natural& y) {
  // A one-word operand masks off everything above the lowest word, so the other's upper words
  // never matter.
  if (x.isSmall()) return Natural::NS(x.word() & naturalToWord(y));
  if (y.isSmall()) return Natural::NS(x.bigNat()[0] & y.word());
  return norm(bigNatAnd(x.bigNat(), y.bigNat()));
}

Natural naturalAndNot(const Natural& x, const Natural& y) {
  if (x.isSmall()) return Natural::NS(x.word() & ~naturalToWord(y));
  // Only the lowest word can change, so the upper words keep the result an NB.
  if (y.isSmall()) return nb(bigNatAndNotWord(x.bigNat(), y.word()));
  return norm(bigNatAndNot(x.bigNat(), y.bigNat()));
}

Natural naturalOr(const Natural& x, const Natural& y) {
  if (x.isSmall() && y.isSmall()) return Natural::NS(x.word() | y.word());
  if (x.isSmall()) return nb(bigNatOrWord(y.bigNat(), x.word()));
  if (y.isSmall()) return nb(bigNatOrWord(x.bigNat(), y.word()));
  return nb(bigNatOr(x.bigNat(), y.bigNat()));
}

Natural naturalXor(const Natural& x, const Natural& y) {
  if (x.isSmall() && y.isSmall()) return Natural::NS(x.word() ^ y.word());
  if (x.isSmall()) return nb(bigNatXorWord(y.bigNat(), x.word()));
  if (y.isSmall()) return nb(bigNatXorWord(x.bigNat(), y.word()));
  // Equal upper words cancel: a number XORed with itself comes down to zero. With a one-word
  // operand they stay, so nb is enough above.
  return norm(bigNatXor(x.bigNat(), y.bigNat()));
}

Natural naturalBit(Word i) {
  // Bit 63 is the last that fits a word; shifting a word by 64 or more is undefined.
  if (i <= 63) return Natural::NS(Word{1} << i);
  return nb(bigNatBit(i));
}

Natural naturalSetBit(const Natural& n, Word i) {
  if (n.isSmall()) {
    if (i < 64) return Natural::NS(n.word() | (Word{1} << i));
    return nb(bigNatSetBit(bigNatFromWord(n.word()), i));
  }
  return nb(bigNatSetBit(n.bigNat(), i));
}

Natural naturalClearBit(const Natural& n, Word i) {
  if (n.isSmall()) {
    // Bits from 64 up are already clear in a one-word number.
    if (i >= 64) return n;
    return Natural::NS(n.word() & ~(Word{1} << i));
  }
  // Clearing the top bit can shorten the number: 2^64 without bit 64 is zero.
  return norm(bigNatClearBit(n.bigNat(), i));
}

Natural naturalComplementBit(const Natural& n, Word i) {
  if (n.isSmall()) {
    if (i < 64) return Natural::NS(n.word() ^ (Word{1} << i));
    // The bit lies above the word and is therefore clear, so flipping it is setting it.
    return nb(bigNatSetBit(bigNatFromWord(n.word()), i));
  }
  return norm(bigNatComplementBit(n.bigNat(), i));
}

Word naturalPopCount(const Natural& n) noexcept {
  if (n.isSmall()) return rt::popCount64(n.word());
  return bigNatPopCount(n.bigNat());
}

Natural naturalShiftL(const Natural& n, Word s) {
  if (n.isSmall()) {
    Word w = n.word();
    // Zero must leave here: its 64 leading zeros would let a shift by 64 through the next test,
    // and a larger shift would wrap zero as NB.
    if (w == 0) return n;
    // Shifts in place while no set bit is lost. For w = 1 there are 63 leading zeros, so s = 63
    // stays NS and s = 64 takes the array path.
    if (s <= static_cast<Word>(std::countl_zero(w))) return Natural::NS(w << s);
    return nb(bigNatShiftL(bigNatFromWord(w), s));
  }
  return nb(bigNatShiftL(n.bigNat(), s));
}

Natural naturalShiftR(const Natural& n, Word s) {
  // Shifting a word by 64 or more is undefined in C++, so the zero result is given explicitly.
  if (n.isSmall()) return Natural::NS(s >= 64 ? 0 : n.word() >> s);
  return norm(bigNatShiftR(n.bigNat(), s));
}

// ---- Logarithms and sizes ----

Word naturalLog2(const Natural& n) noexcept {
  if (n.isSmall()) return wordLog2(n.word());
  return bigNatLog2(n.bigNat());
}

Word naturalLogBaseWord(Word base, const Natural& n) {
  if (n.isSmall()) return wordLogBase(base, n.word());
  return bigNatLogBaseWord(base, n.bigNat());
}

Word naturalLogBase(const Natural& base, const Natural& n) {
  if (base.isSmall()) return naturalLogBaseWord(base.word(), n);
  // Here the base is NB and n is one word, so n is below the base and the logarithm is 0.
  if (n.isSmall()) return 0;
  return bigNatLogBase(base.bigNat(), n.bigNat());
}

Word naturalSizeInBase(Word base, const Natural& n) {
  if (n.isSmall()) return wordSizeInBase(base, n.word());
  return bigNatSizeInBase(base, n.bigNat());
}

// ---- Doubles ----

double naturalEncodeDouble(const Natural& n, Int e) noexcept {
  if (n.isSmall()) return e == 0 ? rt::wordToDouble(n.word()) : rt::encodeDoubleFromWord(n.word(), e);
  return bigNatEncodeDouble(n.bigNat(), e);
}

float naturalEncodeFloat(const Natural& n, Int e) noexcept {
  return static_cast<float>(naturalEncodeDouble(n, e));
}

// ---- Byte images ----

Word naturalToAddr(const Natural& n, void* addr, Int bigEndian) noexcept {
  if (n.isSmall()) return wordToAddr(n.word(), addr, bigEndian);
  return bigNatToAddr(n.bigNat(), addr, bigEndian);
}

Word naturalToMutableByteArray(const Natural& n, rt::MutableByteArray& a, Word offset, Int bigEndian) {
  // Checked first, because naturalToAddr gets a bare pointer and cannot know where the array ends.
  detail::checkByteRange(a.size(), offset, n.isSmall() ? wordByteCount(n.word()) : bigNatByteCount(n.bigNat()));
  return naturalToAddr(n, a.data() + offset, bigEndian);
}

Natural naturalFromAddr(Word count, const void* addr, Int bigEndian) {
  // Even a long run of bytes can hold a small value, so the array is normalised.
  return norm(bigNatFromAddr(count, addr, bigEndian));
}

Natural naturalFromByteArray(Word count, const rt::ByteArray& a, Word offset, Int bigEndian) {
  return norm(bigNatFromByteArray(count, a, offset, bigEndian));
}

// ---- Display ----

void showsPrec(std::string& out, int /*prec*/, const Natural& n) {
  // The precedence goes unused: a natural has no minus sign that would call for parentheses.
  if (n.isSmall()) detail::appendDecimal(out, n.word());
  else detail::appendDecimal(out, n.bigNat(), false);
}

std::ostream& operator<<(std::ostream& os, const Natural& n) { return os << show(n); }

}  // namespace ardeck
