#include "ardeck/integer.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "backend/engine.hpp"
#include "bignat_internal.hpp"
#include "lehmer_gcdext.hpp"
#include "small_division.hpp"
#include "small_limbs.hpp"

namespace ardeck {

namespace {

using Form = Integer::Form;
using detail::kInlineLimbs;
using detail::subLimbs;

constexpr Word kTwoPow63 = Word{1} << 63;

inline WordArray sharedTwoPow63() noexcept { return WordArray::share(&detail::twoPow63Array.header); }
inline WordArray sharedTwoPow64() noexcept { return WordArray::share(&detail::twoPow64Array.header); }

inline Integer pos(WordArray v) { return integerFromBigNat(std::move(v)); }
inline Integer neg(WordArray v) { return integerFromBigNatNeg(std::move(v)); }

// m and -m for the magnitude m of at most one word in the block h, whose
// reference they take: out of line and handed the block alone, so that
// nothing stays live on the caller's side of the call.
[[gnu::noinline]] Integer posOfAdopted(rt::ByteArrayHeader* h) { return pos(WordArray::adopt(h)); }
[[gnu::noinline]] Integer negOfAdopted(rt::ByteArrayHeader* h) { return neg(WordArray::adopt(h)); }
// The magnitude of an IS value, as a word (|-2^63| = 2^63).
inline Word absWord(const Integer& x) noexcept { return wordFromAbsInt(x.smallValue()); }
inline bool isSmallValue(const Integer& x, Int v) noexcept { return x.isSmall() && x.smallValue() == v; }
inline WordArray minus1(const WordArray& m) { return bigNatSubWordUnsafe(m, 1); }
inline WordArray plus1(const WordArray& r) { return bigNatAddWord(r, 1); }
}  // namespace

// ---- Normalising constructors ----

Integer integerFromBigNat(const WordArray& v) {
  if (v.size() == 0) return integerZero();
  if (v.size() == 1 && v[0] < kTwoPow63) return Integer::IS(static_cast<Int>(v[0]));
  return Integer::IP(v);
}

Integer integerFromBigNatNeg(const WordArray& v) {
  if (v.size() == 0) return integerZero();
  if (v.size() == 1 && v[0] <= kTwoPow63) return Integer::IS(static_cast<Int>(Word{0} - v[0]));
  return Integer::IN(v);
}

Integer integerFromBigNat(WordArray&& v) {
  if (v.size() == 0) return integerZero();
  if (v.size() == 1 && v[0] < kTwoPow63) return Integer::IS(static_cast<Int>(v[0]));
  return Integer::IP(std::move(v));
}

Integer integerFromBigNatNeg(WordArray&& v) {
  if (v.size() == 0) return integerZero();
  if (v.size() == 1 && v[0] <= kTwoPow63) return Integer::IS(static_cast<Int>(Word{0} - v[0]));
  return Integer::IN(std::move(v));
}

Integer integerFromWordList(bool negative, std::span<const Word> ws) {
  WordArray m = bigNatFromWordList(ws);
  return negative ? integerFromBigNatNeg(m) : integerFromBigNat(m);
}

Integer integerFromWord(Word w) {
  if (w < kTwoPow63) return Integer::IS(static_cast<Int>(w));
  return Integer::IP(wordArrayFromWord(w));
}

Integer integerFromWordNeg(Word w) {
  if (w <= kTwoPow63) return Integer::IS(static_cast<Int>(Word{0} - w));
  return Integer::IN(wordArrayFromWord(w));
}

Integer integerFromNatural(const Natural& n) {
  if (n.isSmall()) return integerFromWord(n.word());
  return Integer::IP(n.bigNat());
}

// ---- Conversions ----

Natural integerToNatural(const Integer& x) {
  if (x.isSmall()) return Natural::NS(absWord(x));
  return naturalFromBigNat(x.magnitude());
}

Natural integerToNaturalClamp(const Integer& x) {
  if (integerIsNegative(x)) return naturalZero();
  if (x.isSmall()) return Natural::NS(static_cast<Word>(x.smallValue()));
  return naturalFromBigNat(x.magnitude());
}

Natural integerToNaturalThrow(const Integer& x) {
  if (integerIsNegative(x)) rt::raiseUnderflow();
  return integerToNaturalClamp(x);
}

SignMagnitude integerToBigNatSign(const Integer& x) {
  switch (x.form()) {
    case Form::IS: return {x.smallValue() < 0, bigNatFromWord(absWord(x))};
    case Form::IP: return {0, x.magnitude()};
    case Form::IN: break;
  }
  return {1, x.magnitude()};
}

WordArray integerToBigNatClamp(const Integer& x) {
  if (x.form() == Form::IP) return x.magnitude();
  if (x.isSmall() && x.smallValue() > 0) return wordArrayFromWord(static_cast<Word>(x.smallValue()));
  return WordArray();
}

Int integerCheckHash(const Integer& x) noexcept {
  if (x.isSmall()) return 1;
  const WordArray& v = x.magnitude();
  if (!bigNatCheck(v) || v.size() == 0) return 0;
  if (v.size() >= 2) return 1;
  return x.form() == Form::IP ? v[0] >= kTwoPow63 : v[0] > kTwoPow63;
}

namespace detail {

Int integerCompareBig(const Integer& x, const Integer& y) noexcept {
  // IN < IS < IP.
  auto rank = [](Form f) { return f == Form::IN ? 0 : f == Form::IS ? 1 : 2; };
  Form fx = x.form(), fy = y.form();
  if (fx != fy) return rank(fx) < rank(fy) ? -1 : 1;
  // The magnitudes compared here, by the portable kernel's loop, rather than
  // through the engine: the order of words is the same on every engine, and
  // the calls cost more than the loop at the sizes that are compared most.
  // Two negative values compare as their magnitudes the other way round.
  const WordArray* a = &x.magnitude();
  const WordArray* b = &y.magnitude();
  if (fx == Form::IN) std::swap(a, b);
  std::size_t n = a->size(), m = b->size();
  if (n != m) return n > m ? 1 : -1;
  return kernel::cmp_n(a->data(), b->data(), n);
}

// ---- Addition, subtraction, multiplication ----

Integer integerAddOverflow(Int r) {
  if (r == 0) return Integer::IN(sharedTwoPow64());  // -2^63 + -2^63
  if (r < 0) return Integer::IP(wordArrayFromWord(static_cast<Word>(r)));
  return Integer::IN(wordArrayFromWord(Word{0} - static_cast<Word>(r)));
}

Integer integerSubOverflow(Int r) {
  if (r < 0) return Integer::IP(wordArrayFromWord(static_cast<Word>(r)));
  return Integer::IN(wordArrayFromWord(Word{0} - static_cast<Word>(r)));
}

Integer integerMulOverflow(const Integer& x, const Integer& y) {
  __int128 p = static_cast<__int128>(x.smallValue()) * y.smallValue();
  const Word h = static_cast<Word>(static_cast<unsigned __int128>(p) >> 64), l = static_cast<Word>(p);
  if (static_cast<Int>(h) >= 0) return Integer::IP(h != 0 ? wordArrayFromWord2(h, l) : wordArrayFromWord(l));
  Word nl = Word{0} - l;
  Word nh = ~h + (l == 0);
  return Integer::IN(nh != 0 ? wordArrayFromWord2(nh, nl) : wordArrayFromWord(nl));
}

namespace {

using detail::sizeOf;
using detail::wordsOf;

#if ARDECK_ENGINE_NATIVE
inline constexpr bool kNativeEngine = true;
#else
inline constexpr bool kNativeEngine = false;
#endif

// Bit operations (and, as a multiple, shifts) of operands up to this size
// are worked on by the paths that build their result in the spare block: up
// to 16 words their loops cost less than the second call, and the second
// function's saved registers, of reaching an out-of-line case.
inline constexpr std::size_t kSpareLimbs = 2 * kInlineLimbs;

// Sums and differences of two large values of one size up to kSumSpareLimbs
// words build their result in the spare block on the path the call reaches
// first: by the inline loop up to kLoopLimbs words, and above that, on the
// GMP engine, by GMP's kernel, which then outruns the loop by more than its
// call costs (a second function reading the operands again cost more than
// it saved).  The portable engine's kernels are the loop's own kind: it
// keeps the loop, up to 16 words.
inline constexpr std::size_t kLoopLimbs = kNativeEngine ? 2 * kInlineLimbs : kInlineLimbs;
inline constexpr std::size_t kSumSpareLimbs = kNativeEngine ? kLoopLimbs : 64 * kInlineLimbs;

// The magnitudes of x and y as a and b, the longer first, with their sizes
// read once: before an allocation, whose stores might (for all the compiler
// knows) change them.
#define ARDECK_LONGER_FIRST(x, y)                \
  const WordArray* a = &(x).magnitude();        \
  const WordArray* b = &(y).magnitude();        \
  std::size_t na = sizeOf(*a), nb = sizeOf(*b); \
  if (na < nb) {                                \
    std::swap(a, b);                            \
    std::swap(na, nb);                          \
  }

// The sign of a large result wrapped directly: its magnitude needs no test.
inline Integer large(bool positive, WordArray m) noexcept {
  return positive ? Integer::IP(std::move(m)) : Integer::IN(std::move(m));
}

// (a - b) for positive, (b - a) otherwise, for magnitudes of n words, a's
// top word above b's.
[[gnu::noinline]] Integer differenceOfLarger(const Word* a, const Word* b, std::size_t n, bool positive) {
  MutableWordArray r = newWordArray(n);
  Word* p = r.data();
  detail::subOneLength(p, a, b, n);
  while (p[n - 1] == 0) --n;  // a > b: some word is not zero
  // One word that may be small: the array goes with r.
  if (n == 1 && (p[0] < kTwoPow63 || (!positive && p[0] == kTwoPow63)))
    return Integer::IS(positive ? static_cast<Int>(p[0]) : static_cast<Int>(Word{0} - p[0]));
  r.byteArray().shrink(n * 8);
  return large(positive, std::move(r).freeze());
}

// r = a - b over n words by GMP's kernel, a > b; gives the difference's
// size.  Out of line, and handed no more than it needs, so that the caller
// keeps no more values across its call than its other paths do.
[[gnu::noinline]] std::size_t differenceByKernel(Word* r, const Word* a, const Word* b, std::size_t n) noexcept {
  (void)detail::words::sub_n(r, a, b, n);
  while (r[n - 1] == 0) --n;  // a > b: some word is not zero
  return n;
}

// (a - b) for positive, (b - a) otherwise, for magnitudes of one size n.
// The top words tell the larger one unless they are equal; equal words at
// the top are left out of the subtraction, as they give zero words there.
// Up to kSumSpareLimbs words into the spare block, a path that calls nothing
// unless the difference is of one word or is left to GMP's kernel; the rest
// to differenceOfLarger, called last.
[[gnu::always_inline]] inline Integer differenceOneSize(const Word* a, const Word* b, std::size_t n, bool positive) {
  while (a[n - 1] == b[n - 1]) {
    if (--n == 0) return integerZero();
  }
  if (a[n - 1] < b[n - 1]) {
    std::swap(a, b);
    positive = !positive;
  }
  if (n <= kSumSpareLimbs) [[likely]]
    if (rt::ByteArrayHeader* h = rt::detail::takeSpare(n * 8, 0)) [[likely]] {
      Word* const p = reinterpret_cast<Word*>(h->data());
      if (n > kLoopLimbs) {
        n = differenceByKernel(p, a, b, n);
      } else {
        (void)subLimbs(p, a, n, b, n);
        while (p[n - 1] == 0) --n;  // a > b: some word is not zero
      }
      h->size = n * 8;
      if (n >= 2) [[likely]] return large(positive, WordArray::adopt(h));
      return positive ? posOfAdopted(h) : negOfAdopted(h);
    }
  return differenceOfLarger(a, b, n, positive);
}

// (mx - my) for positive, (my - mx) otherwise, normalised.
[[gnu::noinline]] Integer difference(const WordArray& mx, const WordArray& my, bool positive) {
  std::size_t n = mx.size();
  if (n == my.size()) return differenceOneSize(mx.data(), my.data(), n, positive);
  // Of different sizes, more words is larger.
  const bool swap = n < my.size();
  WordArray d = detail::subMagnitudes(swap ? my : mx, swap ? mx : my);
  return positive != swap ? pos(std::move(d)) : neg(std::move(d));
}

// The magnitudes of two large values added, the result with the sign of
// `positive`.
[[gnu::noinline]] Integer sumOfLarge(const Integer& x, const Integer& y, bool positive) {
  ARDECK_LONGER_FIRST(x, y)
  return large(positive, detail::addMagnitudes(*a, na, *b, nb));
}

// The sum of two large values of one sign and of different sizes of up to
// kLoopLimbs words, into the spare block by the inline loop: a function of
// its own, whose only other path is sumOfLarge called last, so that
// integerAddBig's path for one size saves no more registers for the longer
// operand's tail.
[[gnu::noinline]] Integer sumOfFew(const Integer& x, const Integer& y) {
  ARDECK_LONGER_FIRST(x, y)
  // Read before the allocation, whose stores might (for all the compiler
  // knows) change them.
  const Word *const wa = wordsOf(*a), *const wb = wordsOf(*b);
  const Int sign = x.smallValue();
  if (rt::ByteArrayHeader* h = rt::detail::takeSpare((na + 1) * 8, 0)) [[likely]] {
    Word* p = reinterpret_cast<Word*>(h->data());
    Word c = detail::addLimbsNonEmpty(p, wa, na, wb, nb);
    p[na] = c;
    h->size = (na + c) * 8;
    return large(sign == 0, WordArray::adopt(h));
  }
  return sumOfLarge(x, y, sign == 0);
}

// Every sum but that of two large values of one sign.
[[gnu::noinline]] Integer addMixed(const Integer& x, const Integer& y) {
  if (x.isSmall() != y.isSmall()) {
    // A large value and a word: the word added to its magnitude or taken
    // from it.  A word of 0 gives the large operand (y = 0, then x = 0).
    const Integer& big = x.isSmall() ? y : x;
    const Int v = (x.isSmall() ? x : y).smallValue();
    if (v == 0) return big;
    const WordArray& m = big.magnitude();
    const bool positive = big.smallValue() == 0;
    if ((v > 0) == positive) return large(positive, detail::addWordMagnitude(wordsOf(m), sizeOf(m), wordFromAbsInt(v)));
    WordArray d = bigNatSubWordUnsafe(m, wordFromAbsInt(v));
    return positive ? pos(std::move(d)) : neg(std::move(d));
  }
  // Two large values of opposite signs (neither is 0).
  return difference(x.magnitude(), y.magnitude(), x.smallValue() == 0);
}

// Every difference but that of two large values.
[[gnu::noinline]] Integer subMixed(const Integer& x, const Integer& y) {
  if (integerIsZero(y)) return x;
  if (x.isSmall()) {
    Int u = x.smallValue();
    const WordArray& my = y.magnitude();
    if (y.form() == Form::IP) {
      if (u < 0) return Integer::IN(bigNatAddWord(my, absWord(x)));
      return neg(bigNatSubWordUnsafe(my, static_cast<Word>(u)));
    }
    if (u >= 0) return Integer::IP(bigNatAddWord(my, static_cast<Word>(u)));
    return pos(bigNatSubWordUnsafe(my, absWord(x)));
  }
  // A word (not 0) taken from a large value: added to its magnitude when
  // their signs differ.
  const WordArray& mx = x.magnitude();
  const Int v = y.smallValue();
  const bool positive = x.smallValue() == 0;
  if ((v < 0) == positive) return large(positive, detail::addWordMagnitude(wordsOf(mx), sizeOf(mx), absWord(y)));
  WordArray d = detail::subWordMagnitude(wordsOf(mx), sizeOf(mx), absWord(y));
  return positive ? pos(std::move(d)) : neg(std::move(d));
}

}  // namespace

Integer integerAddBig(const Integer& x, const Integer& y) {
  // Two large values of one sign, the common case, before the form tests and
  // the shortcuts, which live out of line so that this path saves no more
  // registers than it uses.
  if (!x.isSmall() && !y.isSmall() && x.smallValue() == y.smallValue()) [[likely]] {
    // Magnitudes of one size into the spare block, a path that keeps few
    // values live, so that it saves few registers; two sizes go to sumOfFew
    // or sumOfLarge, called last with nothing live after it.
    const WordArray &mx = x.magnitude(), &my = y.magnitude();
    const std::size_t n = sizeOf(mx), ny = sizeOf(my);
    if (n == ny && n <= kSumSpareLimbs) [[likely]] {
      // Read before the allocation, whose stores might (for all the
      // compiler knows) change them.
      const Word *const a = wordsOf(mx), *const b = wordsOf(my);
      const Int sign = x.smallValue();
      if (rt::ByteArrayHeader* h = rt::detail::takeSpare((n + 1) * 8, 0)) [[likely]] {
        Word* p = reinterpret_cast<Word*>(h->data());
        // Large values have a word at least.
        Word c = n <= kLoopLimbs ? detail::addLimbsNonEmpty(p, a, n, b, n) : detail::words::add_n(p, a, b, n);
        p[n] = c;
        h->size = (n + c) * 8;
        return large(sign == 0, WordArray::adopt(h));
      }
    } else if (std::max(n, ny) <= kLoopLimbs) {
      return sumOfFew(x, y);
    }
    return sumOfLarge(x, y, x.smallValue() == 0);
  }
  return addMixed(x, y);
}

Integer integerSubBig(const Integer& x, const Integer& y) {
  if (!x.isSmall() && !y.isSmall()) [[likely]] {
    // Opposite signs add the magnitudes, with x's sign.
    const bool positive = x.smallValue() == 0;
    if (x.smallValue() != y.smallValue()) return sumOfLarge(x, y, positive);
    std::size_t n = sizeOf(x.magnitude());
    if (n == sizeOf(y.magnitude()))
      return differenceOneSize(wordsOf(x.magnitude()), wordsOf(y.magnitude()), n, positive);
    return difference(x.magnitude(), y.magnitude(), positive);
  }
  return subMixed(x, y);
}

Integer integerMulBig(const Integer& x0, const Integer& y0) {
  if (!x0.isSmall() && !y0.isSmall()) [[likely]] {
    // Both large: no shortcut applies (neither magnitude is 0 or 1), and the
    // sizes are read once, the longer operand first as the engine wants it.
    const bool positive = x0.smallValue() == y0.smallValue();
    ARDECK_LONGER_FIRST(x0, y0)
    if (na <= detail::kInlineMulLimbs)
      return large(positive, detail::mulSmallMagnitudes(wordsOf(*a), na, wordsOf(*b), nb));
    MutableWordArray r = newWordArray(na + nb);
#if ARDECK_ENGINE_NATIVE
    backend::bignat_mul(r, *a, *b);
#else
    words::mul(r.data(), wordsOf(*a), na, wordsOf(*b), nb);  // GMP's kernel, with no call between
#endif
    return large(positive, detail::freezeTrimmed(std::move(r)));
  }
  // One large operand x and one small y: the shortcuts are y's values 0, 1
  // and -1 (x is none of them), in whichever order they are tested.
  const Integer& x = x0.isSmall() ? y0 : x0;
  const Int v = x0.isSmall() ? x0.smallValue() : y0.smallValue();
  if (static_cast<Word>(v) + 1 <= 2) [[unlikely]] {
    if (v == 0) return integerZero();
    return v == 1 ? x : integerNegate(x);
  }
  // |x| > 2^63 and |y| >= 2: the product is large.
  const bool positive = (x.smallValue() == 0) == (v > 0);
  return large(positive,
               detail::mulWordMagnitude(wordsOf(x.magnitude()), sizeOf(x.magnitude()), wordFromAbsInt(v)));
}
#undef ARDECK_LONGER_FIRST

Integer integerNegateBig(const Integer& x) {
  switch (x.form()) {
    case Form::IS: return Integer::IP(sharedTwoPow63());  // -(-2^63)
    case Form::IP: {
      const WordArray& m = x.magnitude();
      if (m.size() == 1 && m[0] == kTwoPow63) return Integer::IS(INT64_MIN);
      return Integer::IN(m);
    }
    case Form::IN: break;
  }
  return Integer::IP(x.magnitude());
}

}  // namespace detail

Integer integerAbs(const Integer& x) {
  switch (x.form()) {
    case Form::IS: {
      Int v = x.smallValue();
      if (v >= 0) return x;
      if (v == INT64_MIN) return Integer::IP(sharedTwoPow63());
      return Integer::IS(-v);
    }
    case Form::IP: return x;
    case Form::IN: break;
  }
  return Integer::IP(x.magnitude());
}

// ---- Division ----

namespace {
// a (na words) divided by b (nb >= 2 words, na > nb, both normalised): the
// na - nb + 1 quotient words to q, the nb remainder words to r.  A few words
// are divided here, without the engine's dispatch and scratch; the rest by
// the engine.
inline void quotRemWords(MutableWordArray& q, MutableWordArray& r, const WordArray& a, std::size_t na,
                         const WordArray& b, std::size_t nb) noexcept {
  if (nb == 2) detail::divideByTwoWords(q.data(), r.data(), detail::wordsOf(a), na, detail::wordsOf(b));
  else if (na <= detail::kSchoolbookDividendLimbs && nb <= detail::kSchoolbookDivisorLimbs)
    detail::divideSchoolbook(q.data(), r.data(), detail::wordsOf(a), na, detail::wordsOf(b), nb);
  else backend::bignat_quotrem(q, r, a, b);
}

// The truncating quotient and remainder of large n and d, n of more words
// than d's nd >= 2: the dividend is then the larger, so none of the
// shortcuts of the magnitudes' division apply.  The quotient has nn - nd
// words at least (n >= 2^(64(nn - 1)) and d < 2^(64 nd)), so only its top
// word can be zero; results of two words or more need no normalising.
[[gnu::always_inline]] inline IntegerQuotRem quotRemOfLonger(const WordArray& mn, std::size_t nn, const WordArray& md,
                                                                      std::size_t nd, bool qPositive, bool nPositive) {
  const std::size_t nq = nn - nd + 1;
  MutableWordArray q = newWordArray(nq), r = newWordArray(nd);
  quotRemWords(q, r, mn, nn, md, nd);
  const Word* const pr = r.data();
  std::size_t sr = nd;
  while (sr > 0 && pr[sr - 1] == 0) --sr;
  const std::size_t sq = nq - (q.data()[nq - 1] == 0);
  q.byteArray().shrink(sq * 8);
  r.byteArray().shrink(sr * 8);
  WordArray quot = std::move(q).freeze(), rem = std::move(r).freeze();
  const auto sign = [](WordArray&& m, std::size_t words, bool positive) {
    if (words >= 2) [[likely]] return detail::large(positive, std::move(m));
    return positive ? pos(std::move(m)) : neg(std::move(m));
  };
  return {sign(std::move(quot), sq, qPositive), sign(std::move(rem), sr, nPositive)};
}
}  // namespace

IntegerQuotRem integerQuotRemHash(const Integer& n, const Integer& d) {
  // Two large operands, the dividend longer: the common case, tested first.
  if (!n.isSmall() && !d.isSmall()) [[likely]] {
    const std::size_t nn = detail::sizeOf(n.magnitude()), nd = detail::sizeOf(d.magnitude());
    if (nn > nd && nd >= 2) [[likely]]
      return quotRemOfLonger(n.magnitude(), nn, d.magnitude(), nd, n.form() == d.form(), n.form() == Form::IP);
  }
  if (integerIsZero(d)) rt::raiseDivZero();
  if (isSmallValue(d, -1)) return {integerNegate(n), integerZero()};
  if (isSmallValue(d, 1)) return {n, integerZero()};
  if (integerIsZero(n)) return {integerZero(), integerZero()};
  if (n.isSmall() && d.isSmall())
    return {Integer::IS(n.smallValue() / d.smallValue()), Integer::IS(n.smallValue() % d.smallValue())};
  if (n.isSmall()) {
    if (d.form() == Form::IN) return {integerZero(), n};
    const WordArray& md = d.magnitude();
    if (n.smallValue() > 0 || md.size() > 1 || md[0] > absWord(n)) return {integerZero(), n};
    return {Integer::IS(-1), integerZero()};  // -2^63 / 2^63
  }
  const WordArray& mn = n.magnitude();
  bool nPositive = n.form() == Form::IP;
  if (d.isSmall()) {
    BigNatQuotRemWord qr = bigNatQuotRemWord(mn, absWord(d));
    bool qPositive = nPositive == (d.smallValue() >= 0);
    return {qPositive ? pos(std::move(qr.quot)) : neg(std::move(qr.quot)), nPositive ? integerFromWord(qr.rem) : integerFromWordNeg(qr.rem)};
  }
  const WordArray& md = d.magnitude();
  const bool qPositive = n.form() == d.form();
  BigNatQuotRem qr = bigNatQuotRem(mn, md);
  return {qPositive ? pos(std::move(qr.quot)) : neg(std::move(qr.quot)), nPositive ? pos(std::move(qr.rem)) : neg(std::move(qr.rem))};
}

Integer integerQuot(const Integer& n, const Integer& d) {
  if (integerIsZero(d)) rt::raiseDivZero();
  if (isSmallValue(d, -1)) return integerNegate(n);
  if (isSmallValue(d, 1)) return n;
  if (integerIsZero(n)) return integerZero();
  if (n.isSmall() && d.isSmall()) return Integer::IS(n.smallValue() / d.smallValue());
  if (n.isSmall()) return integerQuotRemHash(n, d).quot;
  bool qPositive = (n.form() == Form::IP) != integerIsNegative(d);
  WordArray q = d.isSmall() ? bigNatQuotWord(n.magnitude(), absWord(d)) : bigNatQuot(n.magnitude(), d.magnitude());
  return qPositive ? pos(std::move(q)) : neg(std::move(q));
}

Integer integerRem(const Integer& n, const Integer& d) {
  if (integerIsZero(d)) rt::raiseDivZero();
  if (isSmallValue(d, 1) || isSmallValue(d, -1)) return integerZero();
  if (integerIsZero(n)) return integerZero();
  if (n.isSmall() && d.isSmall()) return Integer::IS(n.smallValue() % d.smallValue());
  if (n.isSmall()) return integerQuotRemHash(n, d).rem;
  bool nPositive = n.form() == Form::IP;
  if (d.isSmall()) {
    Word r = bigNatRemWord(n.magnitude(), absWord(d));
    return nPositive ? integerFromWord(r) : integerFromWordNeg(r);
  }
  WordArray r = bigNatRem(n.magnitude(), d.magnitude());
  return nPositive ? pos(std::move(r)) : neg(std::move(r));
}

namespace {
// Large n and d of opposite signs, n of more words: floor(n / d) is
// -(|q| + 1) and the remainder |d| - |r| with d's sign, where |q|, |r| are
// the truncating quotient and remainder of the magnitudes, unless |r| = 0.
// Both are formed in the division's own arrays, the quotient's one more
// than all ones only when the division filled every one of its words.
IntegerQuotRem divModOppositeSigns(const WordArray& a, const WordArray& b, bool divisorPositive) {
  std::size_t na = a.size(), nb = b.size();
  MutableWordArray q = newWordArray(na - nb + 1);
  MutableWordArray r = newWordArray(nb);
  quotRemWords(q, r, a, na, b, nb);
  mwaTrimZeroes(r);
  if (r.size() == 0) return {neg(detail::freezeTrimmed(std::move(q))), integerZero()};
  Word* pq = q.data();
  std::size_t i = 0;
  while (i < q.size() && ++pq[i] == 0) ++i;
  WordArray quot = i == q.size() ? bigNatBit(64 * q.size()) : detail::freezeTrimmed(std::move(q));
  WordArray rem;
  if (r.size() == nb) {
    subLimbs(r.data(), b.data(), nb, r.data(), nb);
    rem = detail::freezeTrimmed(std::move(r));
  } else {
    MutableWordArray r2 = newWordArray(nb);
    subLimbs(r2.data(), b.data(), nb, r.data(), r.size());
    rem = detail::freezeTrimmed(std::move(r2));
  }
  return {neg(std::move(quot)), divisorPositive ? pos(std::move(rem)) : neg(std::move(rem))};
}
}  // namespace

IntegerQuotRem integerDivModHash(const Integer& n, const Integer& d) {
  if (!n.isSmall() && !d.isSmall() && n.form() != d.form() && n.magnitude().size() > d.magnitude().size() &&
      d.magnitude().size() >= 2)
    return divModOppositeSigns(n.magnitude(), d.magnitude(), d.form() == Form::IP);
  IntegerQuotRem qr = integerQuotRemHash(n, d);
  if (integerSignumHash(qr.rem) == -integerSignumHash(d)) {
    Integer r = integerAdd(qr.rem, d);
    Integer q = integerSub(qr.quot, integerOne());
    return {std::move(q), std::move(r)};
  }
  return qr;
}

Integer integerDiv(const Integer& n, const Integer& d) {
  if (integerIsNegative(n) == integerIsNegative(d)) return integerQuot(n, d);
  return integerDivModHash(n, d).quot;
}

Integer integerMod(const Integer& n, const Integer& d) {
  if (integerIsNegative(n) == integerIsNegative(d)) return integerRem(n, d);
  return integerDivModHash(n, d).rem;
}

// ---- Number theory ----

Integer integerGcd(const Integer& a, const Integer& b) {
  if (integerIsZero(a)) return integerAbs(b);
  if (integerIsZero(b)) return integerAbs(a);
  if (isSmallValue(a, 1) || isSmallValue(a, -1) || isSmallValue(b, 1) || isSmallValue(b, -1)) return integerOne();
  if (a.isSmall() && b.isSmall()) return integerFromWord(backend::bignat_gcd_word_word(absWord(a), absWord(b)));
  if (a.isSmall()) return integerGcd(b, a);
  // a is large; its sign plays no part.
  if (b.isSmall()) return integerFromWord(bigNatGcdWord(a.magnitude(), absWord(b)));
  return pos(bigNatGcd(a.magnitude(), b.magnitude()));
}

Integer integerLcm(const Integer& a, const Integer& b) {
  if (integerIsZero(a)) return integerZero();
  if (isSmallValue(a, 1) || isSmallValue(a, -1)) return integerAbs(b);
  if (integerIsZero(b)) return integerZero();
  if (isSmallValue(b, 1) || isSmallValue(b, -1)) return integerAbs(a);
  Integer aa = integerAbs(a), ab = integerAbs(b);
  return integerMul(integerQuot(aa, integerGcd(aa, ab)), ab);
}

namespace {
IntegerGcde fixSign(Integer g, Integer x, Integer y) {
  if (integerIsNegative(g)) return {integerNegate(g), integerNegate(x), integerNegate(y)};
  return {std::move(g), std::move(x), std::move(y)};
}

// The extended gcd of two one-word values of unequal magnitudes, neither
// -2^63 and b not 0 (a = 0 gives (|b|, 0, sgn b)): Euclid's steps on the
// magnitudes, in registers.  The cofactor of a is the one in (-n/2, n/2) for
// n = |b| / g, which is unique and GMP's; when n = 2 it is 1, GMP's choice
// too.  The other follows.
IntegerGcde gcdeOfWords(Int a, Int b) {
  const Word u = wordFromAbsInt(a), v = wordFromAbsInt(b);
  // s0 * u = r0 and s1 * u = r1 modulo v throughout; the cofactors are
  // below 2^63 in magnitude, so their words wrap as Ints would not.
  Word r0 = u, r1 = v, s0 = 1, s1 = 0;
  while (r1 != 0) {
    // One division a step: a test for a quotient of 1 first, which the
    // branch predictor gets wrong two times in five, costs more than it saves.
    const Word q = r0 / r1, r2 = r0 % r1;
    const Word s2 = s0 - q * s1;
    r0 = r1;
    r1 = r2;
    s0 = s1;
    s1 = s2;
  }
  const Int g = static_cast<Int>(r0), n = static_cast<Int>(v / r0);
  Int s = static_cast<Int>(s0) % n;
  if (s < 0) s += n;
  if (s > n - s) s -= n;
  const auto t = static_cast<Int>((static_cast<__int128>(g) - static_cast<__int128>(s) * static_cast<__int128>(u)) /
                                  static_cast<__int128>(v));
  return {integerFromInt64(g), integerFromInt64(a < 0 ? -s : s), integerFromInt64(b < 0 ? -t : t)};
}

// The extended gcd of a large value a and a one-word b, neither 0 nor -2^63
// (so |a| > |b|): with |a| = q |b| + r, r of one word, the cofactor of a is
// the one in range modulo |b| / g, the same for r as for |a|, and gcdeOfWords
// gives it with t for (r, |b|).  The cofactor of b is then t - s q, of
// magnitude |s| q + |t| (s and t have opposite signs, or one is 0) and of
// the sign opposite to s's; when b divides a, r is 0, s is 0 and t is 1.
IntegerGcde gcdeOfLargeAndWord(const Integer& a, Int b) {
  const Word v = wordFromAbsInt(b);
  const BigNatQuotRemWord qr = bigNatQuotRemWord(a.magnitude(), v);
  IntegerGcde w = gcdeOfWords(static_cast<Int>(qr.rem), static_cast<Int>(v));
  const Int s = w.x.smallValue(), t = w.y.smallValue();
  WordArray m = bigNatAddWord(bigNatMulWord(qr.quot, wordFromAbsInt(s)), wordFromAbsInt(t));
  Integer y = (s > 0) == (b > 0) ? integerFromBigNatNeg(std::move(m)) : integerFromBigNat(std::move(m));
  return {std::move(w.g), integerFromInt64(integerIsNegative(a) ? -s : s), std::move(y)};
}

// The integer of sign `negative` and magnitude v, with no array for a word.
Integer integerOfLehmerValue(bool negative, const detail::LehmerValue& v) {
  if (detail::lehmerSize(v) <= 1) return integerFromWordSign(negative, v[0]);
  return integerFromBigNatSign(negative, detail::lehmerArray(v));
}

// The extended gcd of two large values of at most four words each, of
// unequal magnitudes.
IntegerGcde gcdeOfFewWords(const Integer& a, const Integer& b) {
  detail::LehmerValue x{}, y{};
  std::memcpy(x.data(), a.magnitude().data(), a.magnitude().size() * 8);
  std::memcpy(y.data(), b.magnitude().data(), b.magnitude().size() * 8);
  const detail::LehmerGcde r = detail::lehmerGcde(x, y);
  // The cofactor of a negative operand is negated.
  return {integerOfLehmerValue(false, r.g), integerOfLehmerValue(r.sNegative != integerIsNegative(a), r.s),
          integerOfLehmerValue(r.sNegative == integerIsNegative(b), r.t)};
}
}  // namespace

IntegerGcde integerGcdeHash(const Integer& a, const Integer& b) {
  if (integerIsZero(a) && integerIsZero(b)) return {integerZero(), integerZero(), integerZero()};
  if (integerIsZero(a)) return fixSign(b, integerZero(), integerOne());
  if (integerIsZero(b)) return fixSign(a, integerOne(), integerZero());
  if (integerEq(integerAbs(a), integerAbs(b))) return fixSign(b, integerZero(), integerOne());
  const bool aWord = a.isSmall() && a.smallValue() != INT64_MIN, bWord = b.isSmall() && b.smallValue() != INT64_MIN;
  if (aWord && bWord) return gcdeOfWords(a.smallValue(), b.smallValue());
  if (bWord && !a.isSmall()) return gcdeOfLargeAndWord(a, b.smallValue());
  if (aWord && !b.isSmall()) {
    // The triple is symmetric in its operands while their magnitudes differ.
    IntegerGcde r = gcdeOfLargeAndWord(b, a.smallValue());
    return {std::move(r.g), std::move(r.y), std::move(r.x)};
  }
  if (!a.isSmall() && !b.isSmall() && a.magnitude().size() <= detail::kLehmerWords &&
      b.magnitude().size() <= detail::kLehmerWords)
    return gcdeOfFewWords(a, b);
  IntegerGcde r;
  backend::integer_gcde(a, b, r.g, r.x, r.y);
  return r;
}

std::optional<Natural> integerRecipMod(const Integer& x, const Natural& m) {
  if (integerIsZero(x) || naturalIsZero(m) || naturalIsOne(m)) return std::nullopt;
  return backend::integer_recip_mod(x, m);
}

std::optional<Natural> integerPowMod(const Integer& b, const Integer& e, const Natural& m) {
  if (naturalIsZero(m)) return std::nullopt;
  if (naturalIsOne(m)) return naturalZero();
  if (integerIsZero(e)) return naturalOne();
  if (integerIsZero(b)) return naturalZero();
  if (integerIsOne(b)) return naturalOne();
  if (integerIsNegative(e)) {
    std::optional<Natural> v = integerRecipMod(b, m);
    if (!v) return std::nullopt;
    return integerPowMod(integerFromNatural(*v), integerNegate(e), m);
  }
  return backend::integer_powmod(b, integerToNatural(e), m);
}

// ---- Bits ----

namespace {

// Two operands, at least one large, combined bit by bit in one pass and one allocation.  A
// negative operand -m is read as its two's-complement words not(m - 1): zero
// below m's lowest non-zero word k, -m[k] at k, not m[i] above; a negative
// result is turned back into its magnitude the same way.  The values are
// those of the magnitude identities (x and -m = x andNot (m - 1), ...),
// without their intermediate arrays.
struct TwosView {
  Word own;         // the magnitude of an IS operand
  const Word* m;
  std::size_t len;
  std::size_t low;  // the lowest non-zero word of a negative operand
  bool negative;
  Word sign;

  explicit TwosView(const Integer& x) noexcept : own(0), m(nullptr), len(0), low(0) {
    if (x.isSmall()) {
      own = absWord(x);
      m = &own;
      len = 1;
      negative = x.smallValue() < 0;
    } else {
      m = x.magnitude().data();
      len = x.magnitude().size();
      negative = x.form() == Form::IN;
    }
    sign = negative ? ~Word{0} : 0;
    if (negative)
      while (low < len && m[low] == 0) ++low;
  }
  TwosView(const TwosView&) = delete;
  TwosView& operator=(const TwosView&) = delete;
  Word operator[](std::size_t i) const noexcept {
    if (i >= len) return sign;
    Word x = m[i];
    if (!negative) return x;
    return i > low ? ~x : i == low ? Word{0} - x : 0;
  }
  // From here up to len the words are m[i] ^ sign.
  std::size_t plainFrom() const noexcept { return negative ? low + 1 : 0; }
};

// Two words at a time in the compiler's vector form of a word (one SSE2
// register), four words a step, so that the loops below run at the speed of
// the memory.
using Word2 = Word __attribute__((vector_size(16)));

// out[i, end) = op(a[i] ^ sa, b[i] ^ sb) ^ flip, where an operand whose array
// has ended (HasA or HasB false) stands for its sign word alone.  Over its
// array the exclusive or with the sign is an operand's two's-complement view
// above its lowest word.
template <bool HasA, bool HasB, class Op>
[[gnu::always_inline]] inline void combineRun(Word* out, std::size_t i, std::size_t end, const Word* pa, Word sa,
                                              const Word* pb, Word sb, Word flip, Op op) noexcept {
  const Word2 va = Word2{} + sa, vb = Word2{} + sb, vf = Word2{} + flip;
  // Inlined at every use, so that the signs stay constants or registers.
  const auto pair = [&](std::size_t k) __attribute__((always_inline)) {
    Word2 x = va, y = vb;
    if constexpr (HasA) {
      std::memcpy(&x, pa + k, sizeof x);
      x ^= va;
    }
    if constexpr (HasB) {
      std::memcpy(&y, pb + k, sizeof y);
      y ^= vb;
    }
    Word2 r = op(x, y) ^ vf;
    std::memcpy(out + k, &r, sizeof r);
  };
  for (; i + 4 <= end; i += 4) {
    pair(i);
    pair(i + 2);
  }
  if (i + 2 <= end) {
    pair(i);
    i += 2;
  }
  for (; i < end; ++i) {
    Word x = sa, y = sb;
    if constexpr (HasA) x ^= pa[i];
    if constexpr (HasB) y ^= pb[i];
    out[i] = op(x, y) ^ flip;
  }
}

// out[0, n) = op of the two views, complemented (flip all ones) for a
// negative result: the loops past the views' low words free of their cases.
template <class Op>
void combineViews(Word* out, std::size_t n, const TwosView& a, const TwosView& b, Word flip, Op op) noexcept {
  std::size_t i = 0;
  const std::size_t start = std::min(n, std::max(a.plainFrom(), b.plainFrom()));
  for (; i < start; ++i) out[i] = op(a[i], b[i]) ^ flip;
  const std::size_t both = std::max(i, std::min(n, std::min(a.len, b.len)));
  combineRun<true, true>(out, i, both, a.m, a.sign, b.m, b.sign, flip, op);
  i = both;
  if (a.len > i) {
    combineRun<true, false>(out, i, std::min(n, a.len), a.m, a.sign, nullptr, b.sign, flip, op);
    i = std::min(n, a.len);
  } else if (b.len > i) {
    combineRun<false, true>(out, i, std::min(n, b.len), nullptr, a.sign, b.m, b.sign, flip, op);
    i = std::min(n, b.len);
  }
  for (; i < n; ++i) out[i] = op(a.sign, b.sign) ^ flip;
}

// Operands of a few words: a negative operand's words not(m - 1) are formed
// as the pass goes, the borrow of m - 1 carried from word to word, and a
// negative result's magnitude not(r) + 1 likewise, with no scan for the
// lowest non-zero word first.  The chains die out at the first non-zero
// word of each, usually the lowest: from there on the words are plain
// complements, combined two words a step.  Above its array an operand
// stands for its sign word: m - 1 borrows nothing past m's top word.  The
// signs SA, SB (each 0 or all ones) are constants, so that each loop is
// made for its pair of signs (x and -m is x andNot (m - 1), ...).
//
// Writes la + (flip & 1) words (la >= lb): above both arrays op(SA, SB) ^
// flip is zero, and a negative result's top word is the carry alone.
template <Word SA, Word SB, class Op>
[[gnu::always_inline]] inline void combineFewSigned(Word* const out, const Word* pa, std::size_t la, const Word* pb,
                                                    std::size_t lb, Op op) noexcept {
  const Word flip = op(SA, SB);
  Word ba = SA & 1, bb = SB & 1, cr = flip & 1;
  const auto step = [&](Word x, Word y) {
    const Word t = (op(x, y) ^ flip) + cr;
    cr = t < cr;
    return t;
  };
  std::size_t i = 0;
  for (; i < lb && (ba | bb | cr) != 0; ++i) {
    const Word x = pa[i] - ba, y = pb[i] - bb;
    ba = pa[i] < ba;
    bb = pb[i] < bb;
    out[i] = step(x ^ SA, y ^ SB);
  }
  combineRun<true, true>(out, i, lb, pa, SA, pb, SB, flip, op);
  // Operands of one size, the common case, have no words of a alone.
  if (la != lb) {
    i = std::max(i, lb);
    for (; i < la && (ba | cr) != 0; ++i) {
      const Word x = pa[i] - ba;
      ba = pa[i] < ba;
      out[i] = step(x ^ SA, SB);
    }
    combineRun<true, false>(out, i, la, pa, SA, nullptr, SB, flip, op);
  }
  if (flip != 0) out[la] = cr;
}

// The same for signs sa, sb known at run time: max(la, lb) + (op(sa, sb) &
// 1) words written.
template <class Op>
[[gnu::always_inline]] inline void combineFewInto(Word* const out, const Word* pa, std::size_t la, Word sa,
                                                  const Word* pb, std::size_t lb, Word sb, Op op) noexcept {
  if (la < lb) {
    std::swap(pa, pb);
    std::swap(la, lb);
    std::swap(sa, sb);
  }
  constexpr Word kOnes = ~Word{0};
  if (sa == 0) {
    if (sb == 0) combineFewSigned<0, 0>(out, pa, la, pb, lb, op);
    else combineFewSigned<0, kOnes>(out, pa, la, pb, lb, op);
  } else if (sb == 0) {
    combineFewSigned<kOnes, 0>(out, pa, la, pb, lb, op);
  } else {
    combineFewSigned<kOnes, kOnes>(out, pa, la, pb, lb, op);
  }
}

template <class Op>
[[gnu::always_inline]] inline WordArray combineFew(const Word* pa, std::size_t la, Word sa, const Word* pb,
                                                  std::size_t lb, Word sb, Word flip, Op op) {
  MutableWordArray r = newWordArray(std::max(la, lb) + (flip & 1));
  combineFewInto(r.data(), pa, la, sa, pb, lb, sb, op);
  return detail::freezeTrimmed(std::move(r));
}

// A or b negative and both large of a few words: the result into the spare
// block, a path that calls nothing unless the result is of one word or
// none; every other case goes to `other`, called last.  Two positive
// operands keep their own route.
template <class Op>
[[gnu::always_inline]] inline Integer bitwiseFew(const Integer& a, const Integer& b, Op op,
                                                 Integer (*other)(const Integer&, const Integer&)) {
  if (!a.isSmall() && !b.isSmall() && (a.smallValue() | b.smallValue()) != 0) [[likely]] {
    const WordArray &ma = a.magnitude(), &mb = b.magnitude();
    const std::size_t la = detail::sizeOf(ma), lb = detail::sizeOf(mb);
    if (la <= detail::kSpareLimbs && lb <= detail::kSpareLimbs) [[likely]] {
      const Word sa = Word{0} - static_cast<Word>(a.smallValue()), sb = Word{0} - static_cast<Word>(b.smallValue());
      const Word flip = op(sa, sb);
      std::size_t n = std::max(la, lb) + (flip & 1);
      if (rt::ByteArrayHeader* h = rt::detail::takeSpare(n * 8, 0)) [[likely]] {
        Word* const out = reinterpret_cast<Word*>(h->data());
        combineFewInto(out, detail::wordsOf(ma), la, sa, detail::wordsOf(mb), lb, sb, op);
        while (n > 0 && out[n - 1] == 0) --n;
        h->size = n * 8;
        if (n >= 2) [[likely]] return flip != 0 ? Integer::IN(WordArray::adopt(h)) : Integer::IP(WordArray::adopt(h));
        return flip != 0 ? negOfAdopted(h) : posOfAdopted(h);
      }
    }
  }
  return other(a, b);
}

// A negative result r is built as its magnitude -r = not(r) + 1: the pass
// writes not(r), and the one is carried in from the lowest word.
template <class Op>
Integer bitwiseOnePass(const Integer& a, const Integer& b, Op op) {
  // The magnitudes as words, an IS operand's as its one word.
  const Word ownA = a.isSmall() ? absWord(a) : 0, ownB = b.isSmall() ? absWord(b) : 0;
  const Word* const pa = a.isSmall() ? &ownA : a.magnitude().data();
  const Word* const pb = b.isSmall() ? &ownB : b.magnitude().data();
  const std::size_t la = a.isSmall() ? 1 : a.magnitude().size(), lb = b.isSmall() ? 1 : b.magnitude().size();
  if (std::max(la, lb) <= kInlineLimbs) {
    const Word sa = integerIsNegative(a) ? ~Word{0} : 0, sb = integerIsNegative(b) ? ~Word{0} : 0;
    const Word flip = op(sa, sb);
    WordArray r = combineFew(pa, la, sa, pb, lb, sb, flip, op);
    return flip != 0 ? neg(std::move(r)) : pos(std::move(r));
  }
  const TwosView ta(a), tb(b);
  const bool negativeResult = op(ta.sign, tb.sign) != 0;
  // Only a negative result can carry into a word above both operands.
  const std::size_t words = std::max(ta.len, tb.len) + (negativeResult ? 1 : 0);
  WordArray r = withNewWordArrayTrimmed(words, [&](MutableWordArray& out) {
    Word* const po = out.data();
    const std::size_t n = out.size();
    combineViews(po, n, ta, tb, negativeResult ? ~Word{0} : 0, op);
    if (negativeResult)
      for (std::size_t j = 0; j < n && ++po[j] == 0; ++j) {
      }
  });
  return negativeResult ? neg(std::move(r)) : pos(std::move(r));
}

// Two large operands: those of a few words go straight to the one loop.
template <class Op>
[[gnu::always_inline]] inline Integer bitwiseLarge(const Integer& a, const Integer& b, Op op) {
  const WordArray &ma = a.magnitude(), &mb = b.magnitude();
  if (ma.size() <= kInlineLimbs && mb.size() <= kInlineLimbs) {
    const Word sa = a.form() == Form::IN ? ~Word{0} : 0, sb = b.form() == Form::IN ? ~Word{0} : 0;
    const Word flip = op(sa, sb);
    WordArray r = combineFew(ma.data(), ma.size(), sa, mb.data(), mb.size(), sb, flip, op);
    if (r.size() >= 2) return flip != 0 ? Integer::IN(std::move(r)) : Integer::IP(std::move(r));
    return flip != 0 ? neg(std::move(r)) : pos(std::move(r));
  }
  return bitwiseOnePass(a, b, op);
}

}  // namespace

namespace {

// a is IS (neither 0 nor -1 when b is large).
Integer andSmall(const Integer& a, const Integer& b) {
  Int x = a.smallValue();
  if (b.form() == Form::IP) return pos(bigNatAndInt(b.magnitude(), x));
  const WordArray& m = b.magnitude();  // b = -m
  if (x >= 0) return integerFromWord(static_cast<Word>(x) & (Word{0} - m[0]));
  return bitwiseOnePass(a, b, [](auto p, auto q) { return p & q; });
}

Integer orSmall(const Integer& a, const Integer& b) {
  Int x = a.smallValue();
  const WordArray& mb = b.magnitude();
  if (x >= 0 && b.form() == Form::IP) return pos(bigNatOrWord(mb, static_cast<Word>(x)));
  return bitwiseOnePass(a, b, [](auto p, auto q) { return p | q; });
}

Integer xorSmall(const Integer& a, const Integer& b) {
  Int x = a.smallValue();
  const WordArray& mb = b.magnitude();
  if (x >= 0 && b.form() == Form::IP) return pos(bigNatXorWord(mb, static_cast<Word>(x)));
  return bitwiseOnePass(a, b, [](auto p, auto q) { return p ^ q; });
}

}  // namespace

namespace {

// The bit operations' cases other than bitwiseFew's, out of line.
[[gnu::noinline]] Integer integerAndOther(const Integer& a, const Integer& b) {
  if (integerIsZero(a)) return integerZero();
  if (isSmallValue(a, -1)) return b;
  if (a.isSmall()) {
    if (integerIsZero(b)) return integerZero();
    if (isSmallValue(b, -1)) return a;
    if (b.isSmall()) return Integer::IS(a.smallValue() & b.smallValue());
    return andSmall(a, b);
  }
  if (b.isSmall()) return integerAnd(b, a);
  if (a.form() == Form::IP && b.form() == Form::IP) return pos(bigNatAnd(a.magnitude(), b.magnitude()));
  return bitwiseLarge(a, b, [](auto x, auto y) { return x & y; });
}

[[gnu::noinline]] Integer integerOrOther(const Integer& a, const Integer& b) {
  if (integerIsZero(a)) return b;
  if (isSmallValue(a, -1)) return Integer::IS(-1);
  if (a.isSmall()) {
    if (integerIsZero(b)) return a;
    if (isSmallValue(b, -1)) return Integer::IS(-1);
    if (b.isSmall()) return Integer::IS(a.smallValue() | b.smallValue());
    return orSmall(a, b);
  }
  if (b.isSmall()) return integerOr(b, a);
  if (a.form() == Form::IP && b.form() == Form::IP) return pos(bigNatOr(a.magnitude(), b.magnitude()));
  return bitwiseLarge(a, b, [](auto x, auto y) { return x | y; });
}

[[gnu::noinline]] Integer integerXorOther(const Integer& a, const Integer& b) {
  if (integerIsZero(a)) return b;
  if (isSmallValue(a, -1)) return integerComplement(b);
  if (a.isSmall()) {
    if (integerIsZero(b)) return a;
    if (isSmallValue(b, -1)) return integerComplement(a);
    if (b.isSmall()) return Integer::IS(a.smallValue() ^ b.smallValue());
    return xorSmall(a, b);
  }
  if (b.isSmall()) return integerXor(b, a);
  if (a.form() == Form::IP && b.form() == Form::IP) return pos(bigNatXor(a.magnitude(), b.magnitude()));
  return bitwiseLarge(a, b, [](auto x, auto y) { return x ^ y; });
}

}  // namespace

Integer integerAnd(const Integer& a, const Integer& b) {
  return bitwiseFew(a, b, [](auto x, auto y) { return x & y; }, integerAndOther);
}

Integer integerOr(const Integer& a, const Integer& b) {
  return bitwiseFew(a, b, [](auto x, auto y) { return x | y; }, integerOrOther);
}

Integer integerXor(const Integer& a, const Integer& b) {
  return bitwiseFew(a, b, [](auto x, auto y) { return x ^ y; }, integerXorOther);
}

Integer integerComplement(const Integer& x) {
  switch (x.form()) {
    case Form::IS: return Integer::IS(~x.smallValue());
    case Form::IP: return Integer::IN(plus1(x.magnitude()));
    case Form::IN: break;
  }
  return Integer::IP(minus1(x.magnitude()));
}

namespace {

// Shifts of values up to this size build their result in the spare block:
// their word loops run two words a step, and up to here the calls of the
// out-of-line path cost a fair part of the whole.
inline constexpr std::size_t kShiftSpareLimbs = 4 * detail::kSpareLimbs;

// The shifts' cases other than a large value of a few words: called last,
// with nothing live after them, so that the few words' path, which calls
// nothing, saves no registers.
[[gnu::noinline]] Integer shiftLeftOther(const Integer& x, Word n) {
  switch (x.form()) {
    case Form::IN: return Integer::IN(detail::shiftLeftMagnitude(x.magnitude(), n));
    case Form::IP: return Integer::IP(detail::shiftLeftMagnitude(x.magnitude(), n));
    case Form::IS: break;
  }
  // A word shifted by under 64 bits that stays in one signed word was
  // taken by integerShiftL; by 64 bits or more only 0 does.
  Int v = x.smallValue();
  if (v == 0) return x;
  if (v == 1) return integerBit(n);
  // Out of one word into at most three: the words written at once, with one
  // array where shifting a one-word array would take two.
  const Word a = absWord(x);
  if (n < 128) {
    // Made in its final size: the word above a << b is zero only when no bit
    // of a was shifted out of it, and then a << b is not zero.
    const std::size_t k = n / 64;
    const unsigned b = static_cast<unsigned>(n % 64);
    const Word low = a << b, high = b == 0 ? 0 : a >> (64 - b);
    MutableWordArray out = newWordArray(k + 1 + (high != 0));
    Word* p = out.data();
    p[0] = 0;
    p[k] = low;
    if (high != 0) p[k + 1] = high;
    WordArray m = std::move(out).freeze();
    return v > 0 ? pos(std::move(m)) : neg(std::move(m));
  }
  WordArray m = bigNatShiftL(bigNatFromWord(a), n);
  return v > 0 ? pos(std::move(m)) : neg(std::move(m));
}

// ceil(m / 2^n) as an IN, for n / 64 < size(m) (not a single word's shift).
[[gnu::noinline]] Integer shiftRightNegOther(const WordArray& m, Word n) {
  WordArray r = detail::shiftRightNegMagnitude(m, n);
  return r.size() >= 2 ? Integer::IN(std::move(r)) : neg(std::move(r));
}

}  // namespace

Integer integerShiftL(const Integer& x, Word n) {
  if (n == 0) return x;
  if (!x.isSmall()) [[likely]] {
    // A few words into the spare block (the result's size known from the top
    // word), every other case out of line.
    const WordArray& m = x.magnitude();
    const Word* const a = detail::wordsOf(m);
    const std::size_t na = detail::sizeOf(m);
    if (na <= kShiftSpareLimbs && n < 64 * kInlineLimbs) [[likely]] {
      const Word top = detail::shiftLeftTop(a, na, n);
      if (rt::ByteArrayHeader* h = rt::detail::takeSpare((na + n / 64 + (top != 0)) * 8, 0)) [[likely]] {
        detail::shiftLeftLimbs(reinterpret_cast<Word*>(h->data()), a, na, n);
        return x.smallValue() == 0 ? Integer::IP(WordArray::adopt(h)) : Integer::IN(WordArray::adopt(h));
      }
    }
  } else if (n < 64) {
    // A word shifted within two: an IS when the bits shifted out are copies
    // of the sign, else the magnitude's words in the spare block.  Such a
    // result's magnitude is above 2^63, or is 2^63 from a positive value, so
    // it is a large value whichever the count of its words.
    const Int v = x.smallValue();
    const Int s = static_cast<Int>(static_cast<Word>(v) << n);
    if ((s >> n) == v) return Integer::IS(s);
    const Word a = absWord(x), low = a << n, high = a >> (64 - n);
    if (rt::ByteArrayHeader* h = rt::detail::takeSpare((1 + (high != 0)) * 8, 0)) [[likely]] {
      Word* const p = reinterpret_cast<Word*>(h->data());
      p[0] = low;
      static_assert(rt::detail::classCapacity(0) >= 16, "the smallest block holds two words");
      p[1] = high;  // past the array's size when 0: the block holds two words
      return v > 0 ? Integer::IP(WordArray::adopt(h)) : Integer::IN(WordArray::adopt(h));
    }
  }
  return shiftLeftOther(x, n);
}

Integer integerShiftR(const Integer& x, Word n) {
  if (n == 0) return x;
  switch (x.form()) {
    case Form::IP: return pos(bigNatShiftR(x.magnitude(), n));
    case Form::IN: {
      const WordArray& m = x.magnitude();
      const std::size_t k = n / 64;
      if (k >= m.size()) return Integer::IS(-1);
      const unsigned b = static_cast<unsigned>(n % 64);
      if (k + 1 == m.size() && b != 0) {
        // One word of floor(m / 2^n), below 2^63: with the one that rounds
        // it up it is still an IS, and no array is made for it.
        Word lost = m[k] << (64 - b);
        for (std::size_t i = 0; i < k; ++i) lost |= m[i];
        return Integer::IS(static_cast<Int>(Word{0} - (m[k] >> b) - (lost != 0)));
      }
      // A few words into the spare block; the rest out of line.
      const std::size_t na = detail::sizeOf(m);
      if (na <= kShiftSpareLimbs) [[likely]]
        if (rt::ByteArrayHeader* h = rt::detail::takeSpare((na - (n - 1) / 64) * 8, 0)) [[likely]] {
          const std::size_t words = detail::shiftRightCeilLimbs(reinterpret_cast<Word*>(h->data()), detail::wordsOf(m), na, n);
          h->size = words * 8;
          if (words >= 2) [[likely]] return Integer::IN(WordArray::adopt(h));
          return negOfAdopted(h);
        }
      return shiftRightNegOther(m, n);
    }
    case Form::IS: break;
  }
  Int v = x.smallValue();
  if (n < 64) return Integer::IS(v >> n);
  return Integer::IS(v < 0 ? -1 : 0);
}

Integer integerBit(Word i) {
  if (i < 63) return Integer::IS(Int{1} << i);
  return Integer::IP(bigNatBit(i));
}

Int integerTestBitHash(const Integer& x, Word i) noexcept {
  switch (x.form()) {
    case Form::IS: {
      Int v = x.smallValue();
      if (i >= 64) return v < 0;
      return static_cast<Int>((static_cast<Word>(v) >> i) & 1);
    }
    case Form::IP: return bigNatTestBitHash(x.magnitude(), i);
    case Form::IN: break;
  }
  // Bit i of not(m - 1), without forming m - 1.
  const WordArray& m = x.magnitude();
  Word w = i / 64, b = i % 64;
  if (w >= m.size()) return 1;
  Word d = m[w];
  for (Word j = w; j-- > 0;)
    if (m[j] != 0) return static_cast<Int>(((d >> b) & 1) ^ 1);
  return static_cast<Int>((((d - 1) >> b) & 1) ^ 1);
}

Int integerPopCount(const Integer& x) noexcept {
  switch (x.form()) {
    case Form::IS: {
      Int c = static_cast<Int>(rt::popCount64(absWord(x)));
      return x.smallValue() < 0 ? -c : c;
    }
    case Form::IP: return static_cast<Int>(bigNatPopCount(x.magnitude()));
    case Form::IN: break;
  }
  return -static_cast<Int>(bigNatPopCount(x.magnitude()));
}

// ---- Logarithms, sizes, doubles ----

Word integerLog2(const Integer& x) noexcept {
  switch (x.form()) {
    case Form::IS: return x.smallValue() <= 0 ? 0 : wordLog2(static_cast<Word>(x.smallValue()));
    case Form::IP: return bigNatLog2(x.magnitude());
    case Form::IN: break;
  }
  return 0;
}

Word integerLogBaseWord(Word base, const Integer& x) {
  if (integerIsNegative(x)) return 0;
  return naturalLogBaseWord(base, integerToNatural(x));
}

Word integerLogBase(const Integer& base, const Integer& x) {
  if (integerIsNegative(x)) return 0;
  return naturalLogBase(integerToNatural(base), integerToNatural(x));
}

std::optional<Word> integerIsPowerOf2(const Integer& x) noexcept {
  switch (x.form()) {
    case Form::IS:
      if (x.smallValue() <= 0) return std::nullopt;
      return wordIsPowerOf2(static_cast<Word>(x.smallValue()));
    case Form::IP: return bigNatIsPowerOf2(x.magnitude());
    case Form::IN: break;
  }
  return std::nullopt;
}

Word integerSizeInBase(Word base, const Integer& x) {
  if (x.isSmall()) {
    Word w = absWord(x);
    if (w == 0) return 0;
    return wordLogBase(base, w) + 1;
  }
  return bigNatSizeInBase(base, x.magnitude());
}

double detail::integerEncodeDoubleBig(const Integer& x, Int e) noexcept {
  switch (x.form()) {
    case Form::IS:
      return e == 0 ? static_cast<double>(x.smallValue()) : rt::encodeDoubleFromInt(x.smallValue(), e);
    case Form::IP: return backend::bignat_encode_double(x.magnitude(), e);
    case Form::IN: break;
  }
  return -backend::bignat_encode_double(x.magnitude(), e);
}

float integerEncodeFloat(const Integer& x, Int e) noexcept { return static_cast<float>(integerEncodeDouble(x, e)); }

DecodedInteger integerDecodeDouble(double d) {
  rt::DecodedDouble dd = rt::decodeDouble(d);
  return {integerFromInt64(dd.mantissa), dd.exponent};
}

// ---- Byte images ----

Word integerToAddr(const Integer& x, void* addr, Int bigEndian) noexcept {
  if (x.isSmall()) {
    // A magnitude of eight significant bytes is one store, without the byte loop.
    const Word w = absWord(x);
    if (wordByteCount(w) != 8) return wordToAddr(w, addr, bigEndian);
    if (bigEndian != 0) wordWriteAddrBE(w, addr);
    else wordWriteAddrLE(w, addr);
    return 8;
  }
  return bigNatToAddr(x.magnitude(), addr, bigEndian);
}

Word integerToMutableByteArray(const Integer& x, rt::MutableByteArray& a, Word offset, Int bigEndian) {
  detail::checkByteRange(a.size(), offset, x.isSmall() ? wordByteCount(absWord(x)) : bigNatByteCount(x.magnitude()));
  return integerToAddr(x, a.data() + offset, bigEndian);
}

Integer integerFromAddr(Word count, const void* addr, Int bigEndian) {
  // An image of at most one word is read as that word, without an array.
  if (count <= 8) return integerFromWord(wordFromAddr(count, addr, bigEndian));
  return pos(bigNatFromAddr(count, addr, bigEndian));
}

Integer integerFromByteArray(Word count, const rt::ByteArray& a, Word offset, Int bigEndian) {
  return pos(bigNatFromByteArray(count, a, offset, bigEndian));
}

}  // namespace ardeck
