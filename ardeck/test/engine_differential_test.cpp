// The two engines against each other: every engine operation run by the GMP
// engine and by the portable engine on the same seeded, edge-biased operands,
// within the duties the number types keep (operand order, non-zero divisors
// and moduli).  Result arrays start filled with garbage, so an engine that
// leaves a word unwritten shows.  Then the portable engine's own edge cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "backend/engine.hpp"
#include "backend/native_gcd.hpp"
#include "engine_expect.hpp"
#include "lumo/exceptions.hpp"
#include "mpz_oracle.hpp"

namespace {

using namespace ardeck;
namespace gmp = ardeck::backend::gmp;
namespace native = ardeck::backend::native;
using namespace ardeck::test;

constexpr int kRounds = 1200;
constexpr Word kGarbage = 0xA5A5A5A5DEADBEEFull;

std::vector<Word> words(const WordArray& a) { return {a.begin(), a.end()}; }

WordArray arr(std::initializer_list<Word> w) {
  return bigNatFromWordArrayHash(withNewWordArray(w.size(), [&](MutableWordArray& m) {
    std::size_t i = 0;
    for (Word x : w) m[i++] = x;
  }), w.size());
}

// Runs f on a fresh garbage-filled array of n words (at least one, as callers
// allocate), then trims it as callers do.
template <class F>
std::vector<Word> run(std::size_t n, F&& f) {
  MutableWordArray m = newWordArray(n);
  for (std::size_t i = 0; i < n; ++i) m[i] = kGarbage;
  f(m);
  mwaTrimZeroes(m);
  return words(std::move(m).freeze());
}

// Both engines' results of one operation, compared word for word.
#define EXPECT_ENGINES_AGREE(n, call)                                           \
  EXPECT_EQ(run((n), [&](MutableWordArray& r) { gmp::call; }),                  \
            run((n), [&](MutableWordArray& r) { native::call; }))

// a, b with a at least as long as b (the order callers keep).
std::pair<WordArray, WordArray> ordered(Gen& g) {
  WordArray a = g.bigNat(), b = g.bigNat();
  if (a.size() < b.size()) std::swap(a, b);
  return {a, b};
}

// A magnitude of exactly n words (n >= 1).
WordArray ofSize(Gen& g, std::size_t n) {
  return withNewWordArray(n, [&](MutableWordArray& m) {
    for (std::size_t i = 0; i < n; ++i) m[i] = g.word();
    if (m[n - 1] == 0) m[n - 1] = 1;
  });
}

// n words of one shape: random, all ones, a power of two, 2^(64n-1) plus a
// small value, or random words with runs of zeros and of all-ones words.
WordArray shaped(Gen& g, std::size_t n, int shape) {
  return withNewWordArray(n, [&](MutableWordArray& m) {
    for (std::size_t i = 0; i < n; ++i) {
      switch (shape) {
        case 1: m[i] = ~Word{0}; break;
        case 2: m[i] = 0; break;
        case 3: m[i] = i == 0 ? g.raw() % 5 : 0; break;
        case 4: m[i] = (i / 7) % 3 == 0 ? 0 : (i / 5) % 2 == 0 ? ~Word{0} : g.raw(); break;
        default: m[i] = g.raw(); break;
      }
    }
    if (shape == 2 || shape == 3) m[n - 1] = Word{1} << (g.raw() % 64);
    if (m[n - 1] == 0) m[n - 1] = 1;
  });
}

TEST(EngineDifferential, AddSubMul) {
  Gen g(61);
  for (int round = 0; round < kRounds; ++round) {
    auto [a, b] = ordered(g);
    Word w = g.word();
    std::size_t na = a.size(), nb = b.size();
    EXPECT_ENGINES_AGREE(na + 1, bignat_add(r, a, b));
    EXPECT_ENGINES_AGREE(na + 1, bignat_add(r, b, a));
    EXPECT_ENGINES_AGREE(na + 1, bignat_add_word(r, a, w));
    if (na > 0) {
      EXPECT_ENGINES_AGREE(na + 1, bignat_mul_word(r, a, w));
    }
    Int fg = 0, fn = 0;
    auto rg = run(std::max<std::size_t>(na, 1), [&](MutableWordArray& r) { fg = gmp::bignat_sub(r, a, b); });
    auto rn = run(std::max<std::size_t>(na, 1), [&](MutableWordArray& r) { fn = native::bignat_sub(r, a, b); });
    ASSERT_EQ(fg, fn);
    if (fg == 1) {
      EXPECT_EQ(rg, rn);
    }
    rg = run(std::max<std::size_t>(na, 1), [&](MutableWordArray& r) { fg = gmp::bignat_sub_word(r, a, w); });
    rn = run(std::max<std::size_t>(na, 1), [&](MutableWordArray& r) { fn = native::bignat_sub_word(r, a, w); });
    ASSERT_EQ(fg, fn);
    if (fg == 1) {
      EXPECT_EQ(rg, rn);
    }
    if (nb > 0) {
      EXPECT_ENGINES_AGREE(na + nb, bignat_mul(r, a, b));
      EXPECT_ENGINES_AGREE(2 * na, bignat_mul(r, a, a));
    }
    if (na > 0) {
      WordArray c = ofSize(g, na);
      EXPECT_EQ(gmp::bignat_compare(a.data(), c.data(), na) > 0, native::bignat_compare(a.data(), c.data(), na) > 0);
      EXPECT_EQ(gmp::bignat_compare(a.data(), c.data(), na) < 0, native::bignat_compare(a.data(), c.data(), na) < 0);
      EXPECT_EQ(native::bignat_compare(a.data(), a.data(), na), 0);
    }
  }
}

TEST(EngineDifferential, ProductsThatSplit) {
  // Past the size where products split in halves: equal and unequal lengths,
  // odd lengths, squares, and all-ones words (the largest carries).
  Gen g(69);
  for (int round = 0; round < 120; ++round) {
    std::size_t na = 28 + g.raw() % 260, nb = round % 3 == 0 ? na : 28 + g.raw() % 260;
    if (na < nb) std::swap(na, nb);
    WordArray a = ofSize(g, na), b = ofSize(g, nb);
    if (round % 7 == 0) {
      a = withNewWordArray(na, [&](MutableWordArray& m) { mwaFill(m, ~Word{0}, 0, na); });
      b = withNewWordArray(nb, [&](MutableWordArray& m) { mwaFill(m, ~Word{0}, 0, nb); });
    }
    EXPECT_ENGINES_AGREE(na + nb, bignat_mul(r, a, b)) << na << "x" << nb;
    EXPECT_ENGINES_AGREE(2 * na, bignat_mul(r, a, a)) << na << " squared";
  }
}

// Both engines' quotient and remainder of a by b, then quot and rem alone.
void expectDivisionAgrees(const WordArray& a, const WordArray& b) {
  std::size_t na = a.size(), nb = b.size();
  std::vector<Word> gq, gr, nq, nr;
  gq = run(na - nb + 1, [&](MutableWordArray& q) { gr = run(nb, [&](MutableWordArray& r) { gmp::bignat_quotrem(q, r, a, b); }); });
  nq = run(na - nb + 1, [&](MutableWordArray& q) { nr = run(nb, [&](MutableWordArray& r) { native::bignat_quotrem(q, r, a, b); }); });
  EXPECT_EQ(gq, nq) << na << " by " << nb;
  EXPECT_EQ(gr, nr) << na << " by " << nb;
  EXPECT_ENGINES_AGREE(na - nb + 1, bignat_quot(r, a, b)) << na << " by " << nb;
  EXPECT_ENGINES_AGREE(nb, bignat_rem(r, a, b)) << na << " by " << nb;
}

TEST(EngineDifferential, Division) {
  Gen g(62);
  for (int round = 0; round < kRounds; ++round) {
    auto [a, b] = ordered(g);
    if (round % 4 == 0 && a.size() > 0) b = ofSize(g, a.size());  // equal sizes
    std::size_t na = a.size(), nb = b.size();
    Word w = g.word();
    if (w == 0) w = 3;
    if (na > 0) {
      Word qg = 0, qn = 0;
      EXPECT_EQ(run(na, [&](MutableWordArray& q) { qg = gmp::bignat_quotrem_word(q, a, w); }),
                run(na, [&](MutableWordArray& q) { qn = native::bignat_quotrem_word(q, a, w); }));
      EXPECT_EQ(qg, qn);
      EXPECT_ENGINES_AGREE(na, bignat_quot_word(r, a, w));
      EXPECT_EQ(gmp::bignat_rem_word(a, w), native::bignat_rem_word(a, w));
    }
    if (nb == 0 || na < nb) continue;
    expectDivisionAgrees(a, b);
  }
}

TEST(EngineDifferential, DivisionNearTheEstimateLimits) {
  // Dividends whose top words equal the divisor's top word, and divisors just
  // above a power of two: the cases where the quotient estimate is too large.
  Gen g(63);
  for (int round = 0; round < 400; ++round) {
    std::size_t nb = 2 + g.raw() % 6, na = nb + g.raw() % 6;
    WordArray b = withNewWordArray(nb, [&](MutableWordArray& m) {
      for (std::size_t i = 0; i < nb; ++i) m[i] = round % 2 ? 0 : g.word();
      m[nb - 1] = (round % 3 == 0 ? Word{1} << 63 : g.raw() | (Word{1} << 63));
      if (round % 5 == 0) m[0] = 1;
    });
    WordArray a = withNewWordArray(na, [&](MutableWordArray& m) {
      for (std::size_t i = 0; i < na; ++i) m[i] = round % 7 == 0 ? ~Word{0} : g.word();
      m[na - 1] = b[nb - 1];
      if (na > 1) m[na - 2] = round % 2 ? ~Word{0} : b[nb - 2];
    });
    std::vector<Word> gq, gr, nq, nr;
    gq = run(na - nb + 1, [&](MutableWordArray& q) { gr = run(nb, [&](MutableWordArray& r) { gmp::bignat_quotrem(q, r, a, b); }); });
    nq = run(na - nb + 1, [&](MutableWordArray& q) { nr = run(nb, [&](MutableWordArray& r) { native::bignat_quotrem(q, r, a, b); }); });
    EXPECT_EQ(gq, nq);
    EXPECT_EQ(gr, nr);
  }
}

TEST(EngineDifferential, ShiftsAndLogic) {
  Gen g(64);
  for (int round = 0; round < kRounds; ++round) {
    auto [a, b] = ordered(g);
    std::size_t na = a.size(), nb = b.size();
    if (na > 0) {
      Word n = g.raw() % (64 * na + 130);
      EXPECT_ENGINES_AGREE(na + n / 64 + 1, bignat_shiftl(r, a, n));
      Word k = g.raw() % (64 * na);
      EXPECT_ENGINES_AGREE(na - k / 64, bignat_shiftr(r, a, k));
      Word kn = 1 + g.raw() % (64 * na);
      EXPECT_ENGINES_AGREE(na - (kn - 1) / 64, bignat_shiftr_neg(r, a, kn));
      EXPECT_EQ(gmp::bignat_popcount(a), native::bignat_popcount(a));
    }
    std::size_t hi = std::max<std::size_t>(na, 1), lo = std::max<std::size_t>(nb, 1);
    EXPECT_ENGINES_AGREE(hi, bignat_or(r, a, b));
    EXPECT_ENGINES_AGREE(hi, bignat_or(r, b, a));
    EXPECT_ENGINES_AGREE(hi, bignat_xor(r, b, a));
    EXPECT_ENGINES_AGREE(lo, bignat_and(r, a, b));
    EXPECT_ENGINES_AGREE(hi, bignat_and_not(r, a, b));
    EXPECT_ENGINES_AGREE(lo, bignat_and_not(r, b, a));
  }
}

TEST(EngineDifferential, GcdAndPowers) {
  Gen g(65);
  for (int round = 0; round < kRounds / 2; ++round) {
    auto [a, b] = ordered(g);
    if (round % 3 == 0 && b.size() > 0) {
      // A common factor, so that the gcd has several words.
      WordArray f = ofSize(g, 1 + g.raw() % 3);
      a = bigNatMul(a.size() ? a : f, f);
      b = bigNatMul(b, f);
      if (a.size() < b.size()) std::swap(a, b);
    }
    std::size_t nb = b.size();
    Word w = g.word();
    Word y = g.word() * (round % 2);
    EXPECT_EQ(gmp::bignat_gcd_word_word(w, y), native::bignat_gcd_word_word(w, y));
    if (nb == 0) continue;
    EXPECT_ENGINES_AGREE(nb, bignat_gcd(r, a, b));
    if (w != 0) {
      EXPECT_EQ(gmp::bignat_gcd_word(a, w), native::bignat_gcd_word(a, w));
    }

    // Moduli of at least 2; exponents of up to three words, zero included.
    WordArray e = g.raw() % 4 == 0 ? WordArray() : ofSize(g, 1 + g.raw() % 3);
    WordArray m = b.size() == 1 && b[0] < 2 ? arr({7, 1}) : b;
    EXPECT_ENGINES_AGREE(m.size(), bignat_powmod(r, a, e, m));
    Word mw = w < 2 ? 0x1234567 : w;
    EXPECT_EQ(gmp::bignat_powmod_word(a, e, mw), native::bignat_powmod_word(a, e, mw));
    Word eb = g.word(), ew = g.raw() % 3 == 0 ? 0 : g.word();
    EXPECT_EQ(gmp::bignat_powmod_words(eb, ew, mw), native::bignat_powmod_words(eb, ew, mw));
  }
}

TEST(EngineDifferential, GcdOfAdversarialPairs) {
  // Consecutive Fibonacci numbers (every quotient 1), a pair that differs in
  // its last word only, and operands of very different lengths.
  WordArray f0 = bigNatFromWord(1), f1 = bigNatFromWord(1);
  for (int i = 0; i < 3000; ++i) {
    WordArray f2 = bigNatAdd(f0, f1);
    f0 = std::move(f1);
    f1 = std::move(f2);
    if (i % 97 == 0 && f0.size() > 1) {
      EXPECT_ENGINES_AGREE(f0.size(), bignat_gcd(r, f1, f0));
    }
  }
  Gen g(68);
  for (int round = 0; round < 200; ++round) {
    std::size_t n = 2 + g.raw() % 40;
    WordArray a = ofSize(g, n);
    WordArray b = bigNatAddWord(a, 1 + g.raw() % 5);
    if (b.size() > a.size()) continue;
    EXPECT_ENGINES_AGREE(n, bignat_gcd(r, b, a));
    WordArray c = ofSize(g, 2 + g.raw() % 3);
    if (c.size() > a.size()) std::swap(a, c);
    EXPECT_ENGINES_AGREE(c.size(), bignat_gcd(r, a, c));
    WordArray k = ofSize(g, 1 + g.raw() % 4);
    WordArray x = bigNatMul(a, k), y = bigNatMul(c, k);
    if (y.size() > x.size()) std::swap(x, y);
    EXPECT_ENGINES_AGREE(y.size(), bignat_gcd(r, x, y));
  }
}

TEST(EngineDifferential, TwoWordGcdShapes) {
  // Pairs of two words whose differences end in whole zero words (equal low
  // words), equal pairs, shared powers of two up to and past a word, a pair
  // whose gcd has two words, and pairs that fall to one word at once.
  const Word big = 0xF123456789ABCDEFull, odd = 0x8000000000000001ull;
  const std::vector<std::pair<std::vector<Word>, std::vector<Word>>> pairs = {
      {{odd, 7}, {odd, 3}},
      {{odd, 7}, {odd, 7}},
      {{0, 6}, {0, 10}},
      {{0, 1u << 20}, {0, 3u << 17}},
      {{big << 9, big}, {big << 3, 5}},
      {{5, 1}, {3, 1}},
      {{~Word{0}, ~Word{0}}, {1, 0x10}},
      {{12345, 1}, {0, 2}},
  };
  for (const auto& [x, y] : pairs) {
    WordArray a = arr({x[0], x[1]}), b = arr({y[0], y[1]});
    EXPECT_ENGINES_AGREE(2, bignat_gcd(r, a, b)) << x[1] << ":" << x[0] << " " << y[1] << ":" << y[0];
  }
  // A gcd of two words: both operands the same two-word odd number times
  // different small cofactors.
  WordArray g2 = arr({odd, 3});
  for (Word k : {3u, 5u, 12u, 1u << 30}) {
    WordArray a = bigNatMulWord(g2, k), b = bigNatMulWord(g2, k + 2);
    if (a.size() == 2 && b.size() == 2) {
      EXPECT_ENGINES_AGREE(2, bignat_gcd(r, b, a)) << k;
    }
  }
}

TEST(EngineDifferential, DoublesDifferOnlyInTheLowBits) {
  Gen g(66);
  for (int round = 0; round < kRounds; ++round) {
    WordArray a = g.bigNat();
    if (a.size() > 15) continue;  // beyond the Double range
    Int e = static_cast<Int>(g.raw() % 200) - 100;
    double x = gmp::bignat_encode_double(a, e), y = native::bignat_encode_double(a, e);
    // The portable engine rounds each word and each of its additions by at
    // most half an ulp; the GMP engine truncates once, by under one ulp.
    EXPECT_NEAR(x, y, std::ldexp(std::fabs(x), -52) * static_cast<double>(a.size() + 1));
  }
}

TEST(NativeEngine, DoublesAreTheWordByWordSum) {
  // The sum of the encoder's words, in the engine's order: at the edges of
  // the exponents where every term is a normal, finite Double, and past them.
  auto reference = [](const WordArray& a, Int e) {
    double sum = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) sum = rt::encodeDoubleFromWord(a[i], e + 64 * static_cast<Int>(i)) + sum;
    return sum;
  };
  Gen g(73);
  for (int round = 0; round < 400; ++round) {
    std::size_t n = round % 17;
    WordArray a = n == 0 ? WordArray() : shaped(g, n, round % 5);
    Int top = 960 - 64 * static_cast<Int>(n);
    for (Int e : {Int{0}, Int{-960}, Int{-961}, Int{-1080}, top, top + 1, top + 70, Int{-5}, Int{77}}) {
      EXPECT_EQ(std::bit_cast<Word>(native::bignat_encode_double(a, e)), std::bit_cast<Word>(reference(a, e)))
          << n << " words, e = " << e;
    }
  }
}

// The extended Euclidean algorithm as the interface states it, on the number
// types: the portable engine's word loop must give the same cofactors.
void gcdeReference(const Integer& a, const Integer& b, Integer& g, Integer& x, Integer& y) {
  Integer og = a, os = integerOne(), ot = integerZero();
  Integer ng = b, ns = integerZero(), nt = integerOne();
  while (!integerIsZero(ng)) {
    IntegerQuotRem qr = integerQuotRemHash(og, ng);
    Integer s = os - qr.quot * ns, t = ot - qr.quot * nt;
    og = std::exchange(ng, qr.rem);
    os = std::exchange(ns, s);
    ot = std::exchange(nt, t);
  }
  bool negative = integerIsNegative(og);
  g = negative ? -og : og;
  x = negative ? -os : os;
  y = negative ? -ot : ot;
}

TEST(EngineDifferential, IntegerLevel) {
  Gen g(67);
  for (int round = 0; round < kRounds / 2; ++round) {
    Integer a = g.integer(), b = g.integer();
    if (integerIsZero(a) || integerIsZero(b) || integerAbs(a) == integerAbs(b)) continue;
    Integer g1, x1, y1, g2, x2, y2;
    gmp::integer_gcde(a, b, g1, x1, y1);
    native::integer_gcde(a, b, g2, x2, y2);
    EXPECT_EQ(show(g1), show(g2));
    EXPECT_EQ(show(x1), show(x2)) << show(a) << " " << show(b);
    EXPECT_EQ(show(y1), show(y2)) << show(a) << " " << show(b);
    EXPECT_TRUE(integerCheck(x2) && integerCheck(y2) && integerCheck(g2));
    Integer g3, x3, y3;
    gcdeReference(a, b, g3, x3, y3);
    EXPECT_EQ(show(x3), show(x2)) << show(a) << " " << show(b);
    EXPECT_EQ(show(y3), show(y2)) << show(a) << " " << show(b);

    Natural m = integerToNatural(b);
    if (naturalLe(m, naturalOne())) m = naturalFromWord(97);
    std::optional<Natural> i1 = gmp::integer_recip_mod(a, m), i2 = native::integer_recip_mod(a, m);
    ASSERT_EQ(i1.has_value(), i2.has_value()) << show(a) << " mod " << show(m);
    if (i1) {
      EXPECT_EQ(show(*i1), show(*i2));
    }

    Natural e = round % 2 ? naturalFromWord(1 + g.raw() % 5000) : naturalFromBigNat(ofSize(g, 1 + g.raw() % 2));
    Natural p1 = gmp::integer_powmod(a, e, m), p2 = native::integer_powmod(a, e, m);
    EXPECT_EQ(show(p1), show(p2)) << show(a) << "^" << show(e) << " mod " << show(m);
    EXPECT_TRUE(naturalCheck(p2));
  }
}

// ---- Operands past the thresholds of the faster algorithms ----

// The sizes of the large cases: balanced and unbalanced, up to a few hundred words.
const std::pair<std::size_t, std::size_t> kLargeSizes[] = {
    {40, 40}, {97, 96}, {130, 3}, {200, 199}, {260, 130}, {300, 45}, {333, 333}, {420, 210}};

TEST(EngineDifferential, LargeProductsAndDivisions) {
  Gen g(72);
  int round = 0;
  for (auto [na, nb] : kLargeSizes) {
    for (int shape = 0; shape < 5; ++shape, ++round) {
      WordArray a = shaped(g, na, shape), b = shaped(g, nb, (shape + round) % 5);
      EXPECT_ENGINES_AGREE(na + nb, bignat_mul(r, a, b)) << na << "x" << nb << " shape " << shape;
      EXPECT_ENGINES_AGREE(2 * na, bignat_mul(r, a, a)) << na << " squared, shape " << shape;
      // A dividend of every quotient shape: all-ones quotient words (the
      // estimates' upper limit, where the dividend's top words equal the
      // divisor's), powers of two, and a remainder of b - 1 or 0.
      WordArray q = shaped(g, 1 + (na + round) % (2 * nb + 3), round % 5);
      WordArray rem = round % 3 == 0 ? bigNatSubWordUnsafe(b, 1) : round % 3 == 1 ? WordArray() : shaped(g, nb - 1 + (nb == 1), 0);
      if (bigNatCompare(rem, b) != Ordering::LT) rem = WordArray();
      WordArray x = bigNatAdd(bigNatMul(b, q), rem);
      expectDivisionAgrees(x, b);
      if (na >= nb) expectDivisionAgrees(a, b);
    }
  }
  // b B^k - 1: every quotient word all ones, every partial remainder's top
  // words equal to the divisor's, and the largest remainder, b - 1.
  for (auto [nb, k] : {std::pair<std::size_t, std::size_t>{96, 104}, {130, 260}, {64, 64}, {200, 7}}) {
    for (int shape : {0, 4}) {
      WordArray b = shaped(g, nb, shape);
      expectDivisionAgrees(bigNatSubWordUnsafe(bigNatShiftL(b, 64 * k), 1), b);
    }
  }
}

TEST(EngineDifferential, LargeGcdAndCofactors) {
  Gen g(71);
  int round = 0;
  for (auto [na, nb] : kLargeSizes) {
    for (int shape = 0; shape < 5; ++shape, ++round) {
      WordArray a = shaped(g, na, shape), b = shaped(g, nb, (shape + round) % 5);
      if (round % 3 == 0) {
        // A common factor of several words, so that the gcd is large too.
        WordArray f = shaped(g, 1 + nb / 3, 0);
        a = bigNatMul(a, f);
        b = bigNatMul(b, f);
      }
      if (a.size() < b.size()) std::swap(a, b);
      EXPECT_ENGINES_AGREE(b.size(), bignat_gcd(r, a, b)) << na << " " << nb << " shape " << shape;
      if (bigNatCompare(a, b) == Ordering::EQ) continue;
      Integer x = round % 2 ? integerFromBigNatNeg(a) : integerFromBigNat(a);
      Integer y = round % 4 < 2 ? integerFromBigNat(b) : integerFromBigNatNeg(b);
      for (int order = 0; order < 2; ++order) {
        Integer g1, s1, t1, g2, s2, t2;
        gmp::integer_gcde(x, y, g1, s1, t1);
        native::integer_gcde(x, y, g2, s2, t2);
        EXPECT_EQ(show(g1), show(g2)) << na << " " << nb << " shape " << shape;
        EXPECT_EQ(show(s1), show(s2)) << na << " " << nb << " shape " << shape;
        EXPECT_EQ(show(t1), show(t2)) << na << " " << nb << " shape " << shape;
        EXPECT_TRUE(integerCheck(s2) && integerCheck(t2) && integerCheck(g2));
        std::swap(x, y);
      }
    }
  }
  // Consecutive Fibonacci numbers: every quotient 1, the longest run of steps.
  WordArray f0 = bigNatFromWord(1), f1 = bigNatFromWord(1);
  for (int i = 0; i < 12000; ++i) f0 = std::exchange(f1, bigNatAdd(f0, f1));
  Integer g1, s1, t1, g2, s2, t2;
  gmp::integer_gcde(integerFromBigNat(f1), integerFromBigNatNeg(f0), g1, s1, t1);
  native::integer_gcde(integerFromBigNat(f1), integerFromBigNatNeg(f0), g2, s2, t2);
  EXPECT_EQ(show(s1), show(s2));
  EXPECT_EQ(show(t1), show(t2));
}

// Euclid's steps by halves, on operands of a few hundred words: the
// switch-over point is lowered so that they take the recursive path, its
// Lehmer base and its top-level loop, and cofactors must still be Euclid's.
class HalvesFrom {
 public:
  explicit HalvesFrom(std::size_t words) : saved_(native::halvesWords) { native::halvesWords = words; }
  ~HalvesFrom() { native::halvesWords = saved_; }
  HalvesFrom(const HalvesFrom&) = delete;
  HalvesFrom& operator=(const HalvesFrom&) = delete;

 private:
  std::size_t saved_;
};

TEST(EngineDifferential, GcdByHalves) {
  HalvesFrom lowered(24);
  Gen g(74);
  // a at least as long as b; the extended gcd of (-a, b) and of (-b, a).
  auto expectAgree = [&](const WordArray& a, const WordArray& b, const std::string& what) {
    EXPECT_ENGINES_AGREE(b.size(), bignat_gcd(r, a, b)) << what;
    if (bigNatCompare(a, b) == Ordering::EQ) return;
    for (int signs = 0; signs < 2; ++signs) {
      Integer x = integerFromBigNatNeg(signs == 0 ? a : b);
      Integer y = integerFromBigNat(signs == 0 ? b : a);
      Integer g1, s1, t1, g2, s2, t2;
      gmp::integer_gcde(x, y, g1, s1, t1);
      native::integer_gcde(x, y, g2, s2, t2);
      EXPECT_EQ(show(g1), show(g2)) << what;
      EXPECT_EQ(show(s1), show(s2)) << what << " signs " << signs;
      EXPECT_EQ(show(t1), show(t2)) << what << " signs " << signs;
      EXPECT_TRUE(integerCheck(s2) && integerCheck(t2) && integerCheck(g2));
    }
  };
  // Consecutive Fibonacci numbers of about 180 words: every quotient 1.
  WordArray f0 = bigNatFromWord(1), f1 = bigNatFromWord(1);
  for (int i = 0; i < 16500; ++i) f0 = std::exchange(f1, bigNatAdd(f0, f1));
  expectAgree(f1, f0, "fibonacci");
  const WordArray power = bigNatShiftL(bigNatFromWord(1), 64 * 300 + 5);
  const std::size_t sizes[][2] = {{220, 220}, {280, 279}, {300, 120}, {300, 40}, {200, 190}};
  for (int shape = 0; shape < 5; ++shape) {
    auto [na, nb] = sizes[shape];
    std::string what = std::to_string(na) + "x" + std::to_string(nb) + " shape " + std::to_string(shape);
    WordArray a = shaped(g, na, shape), b = shaped(g, nb, (shape + nb) % 5);
    if (bigNatCompare(a, b) == Ordering::LT) std::swap(a, b);
    expectAgree(a, b, what);
    // A common factor of a third of the length: a long gcd, found on the way down.
    WordArray f = shaped(g, 1 + nb / 3, 0);
    WordArray af = bigNatMul(a, f), bf = bigNatMul(b, f);
    if (bigNatCompare(af, bf) == Ordering::LT) std::swap(af, bf);
    expectAgree(af, bf, what + " common factor");
    // One a multiple of the other; equal; a power of two against others.
    WordArray c = shaped(g, 120 + 30 * static_cast<std::size_t>(shape), shape);
    expectAgree(bigNatMul(c, shaped(g, 1 + 50 * static_cast<std::size_t>(shape), 0)), c, "multiple");
    expectAgree(c, c, "equal");
    expectAgree(power, c, "power of two");
    expectAgree(power, bigNatShiftL(bigNatFromWord(1), 64 * (250 - 20 * static_cast<std::size_t>(shape)) + 3),
                "two powers of two");
  }
}

// ---- The portable engine's own cases ----

TEST(NativeEngine, Name) {
  EXPECT_STREQ(native::backendName(), "native");
  EXPECT_STREQ(gmp::backendName(), "gmp");
  EXPECT_STREQ(backend::backendName(), ardeck::test::kNativeEngine ? "native" : "gmp");
}

TEST(EngineDifferential, CompareFindsTheHighestDifferingWord) {
  // Operands equal but for the word at p (raised or lowered) and, below it,
  // one word changed the other way: at sizes that end a run of four-word
  // steps at every offset, every position, both directions.  The lower
  // difference must not decide, and the word found must be the highest.
  Gen g(72);
  for (std::size_t n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 17, 64}) {
    std::vector<Word> base(n);
    for (Word& w : base) w = g.raw() | 2;
    for (std::size_t p = 0; p < n; ++p) {
      for (Int dir : {1, -1}) {
        std::vector<Word> x = base, y = base;
        y[p] = x[p] - static_cast<Word>(dir);  // x > y when dir is 1
        if (p > 0) y[p / 2] = x[p / 2] + static_cast<Word>(dir);
        WordArray a = withNewWordArray(n, [&](MutableWordArray& m) { for (std::size_t i = 0; i < n; ++i) m[i] = x[i]; });
        WordArray b = withNewWordArray(n, [&](MutableWordArray& m) { for (std::size_t i = 0; i < n; ++i) m[i] = y[i]; });
        SCOPED_TRACE(testing::Message() << n << " words, differing at " << p << ", direction " << dir);
        EXPECT_EQ(native::bignat_compare(a.data(), b.data(), n), dir);
        EXPECT_EQ(gmp::bignat_compare(a.data(), b.data(), n) > 0 ? 1 : -1, dir);
        EXPECT_EQ(static_cast<Int>(integerCompare(integerFromBigNat(a), integerFromBigNat(b))), dir);
        EXPECT_EQ(static_cast<Int>(integerCompare(integerFromBigNatNeg(a), integerFromBigNatNeg(b))), -dir);
        EXPECT_EQ(native::bignat_compare(a.data(), a.data(), n), 0);
      }
    }
  }
}

struct WordsCase {
  const char* what;
  std::vector<Word> got;
  std::vector<Word> want;
};

TEST(NativeEngine, EdgeCases) {
  constexpr Word M = ~Word{0};
  auto add = [](WordArray a, WordArray b) {
    return run(std::max(a.size(), b.size()) + 1, [&](MutableWordArray& r) { native::bignat_add(r, a, b); });
  };
  auto shiftrNeg = [](WordArray a, Word n) {
    return run(a.size() - (n - 1) / 64, [&](MutableWordArray& r) { native::bignat_shiftr_neg(r, a, n); });
  };
  Int flag = -1;
  auto subWord = run(2, [&](MutableWordArray& r) { flag = native::bignat_sub_word(r, arr({0, 1}), 1); });
  std::vector<Word> q, r;
  auto quotrem = [&](WordArray a, WordArray b) {
    q = run(a.size() - b.size() + 1, [&](MutableWordArray& qq) {
      r = run(b.size(), [&](MutableWordArray& rr) { native::bignat_quotrem(qq, rr, a, b); });
    });
  };
  std::vector<WordsCase> cases = {
      {"[2^64-1] + [1]", add(arr({M}), arr({1})), {0, 1}},
      {"[1] + [2]", add(arr({1}), arr({2})), {3}},
      {"[0,1] - 1", subWord, {M}},
      {"ceil([1] / 2)", shiftrNeg(arr({1}), 1), {1}},
      {"ceil([4] / 4)", shiftrNeg(arr({4}), 2), {1}},
      {"ceil([5] / 4)", shiftrNeg(arr({5}), 2), {2}},
      {"ceil([0,1] / 2^64)", shiftrNeg(arr({0, 1}), 64), {1}},
      {"ceil([1,1] / 2^64)", shiftrNeg(arr({1, 1}), 64), {2}},
      {"ceil([M,M] / 2^64)", shiftrNeg(arr({M, M}), 64), {0, 1}},
  };
  for (const WordsCase& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  EXPECT_EQ(flag, 1);
  run(1, [&](MutableWordArray& rr) { flag = native::bignat_sub_word(rr, arr({5}), 6); });
  EXPECT_EQ(flag, 0);

  quotrem(arr({0, 0, 1}), arr({1, 1}));  // 2^128 / (2^64 + 1)
  EXPECT_EQ(q, (std::vector<Word>{M}));
  EXPECT_EQ(r, (std::vector<Word>{1}));
  quotrem(arr({5, 7}), arr({3, 7}));
  EXPECT_EQ(q, (std::vector<Word>{1}));
  EXPECT_EQ(r, (std::vector<Word>{2}));
  quotrem(arr({0, 0, 1}), arr({0, Word{1} << 63}));  // a divisor already normalised
  EXPECT_EQ(q, (std::vector<Word>{2}));
  EXPECT_EQ(r, (std::vector<Word>{}));

  EXPECT_EQ(native::bignat_gcd_word_word(0, 0), 0u);
  EXPECT_EQ(native::bignat_gcd_word_word(0, 7), 7u);
  EXPECT_THROW(native::bignat_gcd_word(arr({12}), 0), lumo::DivideByZero);
  // Modulo 1 every power is the residue 0, b^0 included, on both engines and
  // in every form of the operation; modulo 2, b^0 is 1.
  for (Word b : {Word{0}, Word{5}, ~Word{0}}) {
    EXPECT_EQ(native::bignat_powmod_words(b, 0, 1), 0u) << b;
    EXPECT_EQ(gmp::bignat_powmod_words(b, 0, 1), 0u) << b;
    EXPECT_EQ(native::bignat_powmod_words(b, 0, 2), 1u) << b;
    const WordArray bw = b == 0 ? WordArray() : arr({b});
    EXPECT_EQ(native::bignat_powmod_word(bw, WordArray(), 1), 0u) << b;
    EXPECT_EQ(gmp::bignat_powmod_word(bw, WordArray(), 1), 0u) << b;
    EXPECT_EQ(native::bignat_powmod_word(bw, WordArray(), 2), 1u) << b;
    for (auto* powmod : {&native::bignat_powmod, &gmp::bignat_powmod}) {
      MutableWordArray r = newWordArray(1);
      powmod(r, bw, WordArray(), arr({1}));
      EXPECT_EQ(r.size(), 0u) << b;
      MutableWordArray r2 = newWordArray(1);
      powmod(r2, bw, WordArray(), arr({2}));
      EXPECT_EQ(r2.size(), 1u) << b;
    }
  }
}

TEST(NativeEngine, IntegerLevelCases) {
  Integer g, x, y;
  native::integer_gcde(IS(240), IS(46), g, x, y);
  EXPECT_EQ(show(g) + " " + show(x) + " " + show(y), "2 -9 47");
  native::integer_gcde(IS(-4), IS(6), g, x, y);
  EXPECT_EQ(show(g) + " " + show(x) + " " + show(y), "2 1 1");
  struct RecipCase {
    Int x;
    Word m;
    std::optional<Word> want;
  };
  for (const RecipCase& c : {RecipCase{3, 7, 5}, RecipCase{-3, 7, 2}, RecipCase{4, 8, std::nullopt}}) {
    std::optional<Natural> v = native::integer_recip_mod(IS(c.x), naturalFromWord(c.m));
    ASSERT_EQ(v.has_value(), c.want.has_value()) << c.x << " mod " << c.m;
    if (v) {
      EXPECT_EQ(naturalToWord(*v), *c.want);
    }
  }
  EXPECT_EQ(naturalToWord(native::integer_powmod(IS(-2), naturalFromWord(3), naturalFromWord(5))), 2u);
  // A negative base with a modulus of several words stays in [0, m).
  Natural m = naturalFromWord2(1, 5);  // 2^64 + 5
  Natural p = native::integer_powmod(IS(-2), naturalFromWord(3), m);
  EXPECT_EQ(show(p), show(naturalSubThrow(m, naturalFromWord(8))));
}

TEST(NativeEngine, FourWordGcdStepsInRegistersAreTheStepsInWords) {
  // The binary steps of the four-word gcd, as the processor's instructions
  // and as words, from odd pairs with either the larger, top words equal or
  // zero, and equal low words: the same pair at the end, which is one the
  // caller takes over (both in two words, or equal low words).  The step in
  // words leaves the smaller value and the difference: x + d is the larger.
  Gen g(78);
  int stoppedOnLowWords = 0;
  for (int round = 0; round < 20000; ++round) {
    Word x[4], y[4];
    for (int i = 0; i < 4; ++i) {
      x[i] = g.word();
      y[i] = round % 3 == 0 ? x[i] : g.word();
    }
    if (round % 3 == 0) y[g.raw() % 4] ^= Word{1} << (g.raw() % 64);
    if (round % 5 == 1) x[2] = x[3] = 0;
    if (round % 7 == 2) y[3] = 0;
    x[0] |= 1;
    y[0] |= 1;
    if (std::equal(x, x + 4, y)) continue;
    Word xs[4] = {x[0], x[1], x[2], x[3]}, ys[4] = {y[0], y[1], y[2], y[3]};
    Word xw[4] = {x[0], x[1], x[2], x[3]}, yw[4] = {y[0], y[1], y[2], y[3]};
    native::kernel::gcdSteps44(xs, ys);
    native::kernel::gcdSteps44Words(xw, yw);
    ASSERT_TRUE(std::equal(xs, xs + 4, xw)) << round;
    ASSERT_TRUE(std::equal(ys, ys + 4, yw)) << round;
    ASSERT_TRUE((xw[2] | xw[3] | yw[2] | yw[3]) == 0 || xw[0] == yw[0]) << round;
    ASSERT_EQ(xw[0] & yw[0] & 1, 1u) << round;
    if ((xw[2] | xw[3] | yw[2] | yw[3]) != 0) ++stoppedOnLowWords;

    Word xd[4] = {x[0], x[1], x[2], x[3]}, d[4];
    native::kernel::gcdStep4Words(xd, y, d);
    Word s[4];
    unsigned char c = 0;
    for (int i = 0; i < 4; ++i) s[i] = native::kernel::addc(xd[i], d[i], c);
    const bool yLarger = std::lexicographical_compare(std::make_reverse_iterator(x + 4), std::make_reverse_iterator(x),
                                                      std::make_reverse_iterator(y + 4), std::make_reverse_iterator(y));
    ASSERT_TRUE(std::equal(s, s + 4, yLarger ? y : x)) << round;
    ASSERT_TRUE(std::equal(xd, xd + 4, yLarger ? x : y)) << round;
    ASSERT_EQ(c, 0) << round;
  }
  EXPECT_GT(stoppedOnLowWords, 1000);
}

TEST(NativeEngine, TwoWordGcdStepsInRegistersAreTheStepsInWords) {
  // The binary steps of the two-word gcd, as the processor's instructions
  // and as words, from odd pairs with either the larger, one or both high
  // words zero, equal high words and equal low words: the same pair at the
  // end, which is one the caller takes over (both in one word, or equal low
  // words).
  Gen g(79);
  int stoppedOnLowWords = 0;
  for (int round = 0; round < 20000; ++round) {
    Word x[2] = {g.word() | 1, g.word()}, y[2] = {g.word() | 1, g.word()};
    switch (round % 6) {
      case 0: y[1] = x[1]; break;
      case 1: y[0] = x[0]; break;
      case 2: x[1] = 0; break;
      case 3: x[1] >>= g.raw() % 64; y[1] >>= g.raw() % 64; break;
      case 4: x[1] = y[1] = 0; break;
      default: break;
    }
    Word a[4] = {x[0], x[1], y[0], y[1]}, w[4] = {x[0], x[1], y[0], y[1]};
    native::kernel::gcdSteps22(a[0], a[1], a[2], a[3]);
    native::kernel::gcdSteps22Words(w[0], w[1], w[2], w[3]);
    ASSERT_TRUE(std::equal(a, a + 4, w)) << round;
    ASSERT_TRUE((w[1] | w[3]) == 0 || w[0] == w[2]) << round;
    ASSERT_EQ(w[0] & w[2] & 1, 1u) << round;
    if ((w[1] | w[3]) != 0) ++stoppedOnLowWords;
  }
  EXPECT_GT(stoppedOnLowWords, 1000);
}

TEST(NativeEngine, LeadingStepsAreEuclidsAndStopAtTheFloor) {
  // The steps on leading bits, from 124-bit pairs down through the word
  // range and from pairs that start there: every step one of Euclid's, the
  // entries those of Euclid's cofactors, and with a floor no remainder taken
  // below it.
  using native::kernel::u128;
  using i128 = __int128;
  Gen g(77);
  for (int round = 0; round < 3000; ++round) {
    unsigned bits = round % 2 == 0 ? 124 : 40 + static_cast<unsigned>(g.raw() % 22);
    u128 mask = (static_cast<u128>(1) << bits) - 1;
    u128 u = ((static_cast<u128>(g.raw()) << 64) | g.raw()) & mask;
    u128 v = ((static_cast<u128>(g.raw()) << 64) | g.raw()) & mask;
    if (u < v) std::swap(u, v);
    if (v == 0) continue;
    u128 floor = round % 3 == 0 ? 0 : v >> (1 + g.raw() % (bits / 2));
    native::LehmerMatrix m = native::lehmerSteps(u, v, floor);
    i128 A = 1, B = 0, C = 0, D = 1;
    for (std::size_t k = 0; k < m.steps; ++k) {
      ASSERT_TRUE(v != 0) << round;
      i128 q = static_cast<i128>(u / v);
      u128 r = u % v;
      u = v;
      v = r;
      i128 Cn = A - q * C, Dn = B - q * D;
      A = C;
      B = D;
      C = Cn;
      D = Dn;
    }
    auto mag = [](i128 x) { return static_cast<Word>(x < 0 ? -x : x); };
    EXPECT_EQ((std::vector<Word>{m.a, m.b, m.c, m.d}), (std::vector<Word>{mag(A), mag(B), mag(C), mag(D)})) << round;
    if (floor != 0 && m.steps != 0) {
      EXPECT_TRUE(v >= floor) << round;
    }
  }
}

TEST(NativeEngine, RowStepAndNormalisedCore) {
  // dest += [3, 5] * 7 at word 1, with an incoming carry of 2.
  MutableWordArray dest = newWordArray(4);
  for (std::size_t i = 0; i < 4; ++i) dest[i] = 0;
  native::bignat_mul_mul(dest, arr({3, 5}), 7, 1, 0, 2);
  EXPECT_EQ((std::vector<Word>{dest[0], dest[1], dest[2], dest[3]}), (std::vector<Word>{0, 23, 35, 0}));

  // 2^128 + 3 by the normalised 2^127 + 1: the top digit by comparison (0),
  // then quotient 2 and remainder 1.
  MutableWordArray A = newWordArray(3), q = newWordArray(2);
  A[0] = 3;
  A[1] = 0;
  A[2] = 1;
  native::bignat_quotrem_normalized(q, A, arr({1, Word{1} << 63}));
  EXPECT_EQ(q[1], 0u);
  EXPECT_EQ(q[0], 2u);
  EXPECT_EQ(A[0], 1u);
  EXPECT_EQ(A[1], 0u);
  EXPECT_EQ(A[2], 0u);
}

}  // namespace

namespace {

TEST(GmpEngine, DoublesOfEveryTopWordShapeTruncateAsGmpDoes) {
  // The top word with each count of leading zeros, at the lengths where the
  // bits are put together without GMP and past them (17 words leave the Double range).
  std::mt19937_64 rng(31);
  for (std::size_t n : {1u, 2u, 3u, 15u, 16u, 17u}) {
    for (int s = 0; s < 64; ++s) {
      std::vector<Word> w(n);
      for (Word& x : w) x = rng();
      w[n - 1] = (w[n - 1] >> s) | (Word{1} << (63 - s));
      WordArray a = withNewWordArray(n, [&](MutableWordArray& m) {
        for (std::size_t i = 0; i < n; ++i) m[i] = w[i];
      });
      Mpz z = toMpz(a);
      EXPECT_EQ(gmp::bignat_encode_double(a, 0), mpz_get_d(z.get())) << n << " words, " << s << " zeros";
    }
  }
  // An array of the caller's whose top word is zero is still read by its value.
  WordArray untrimmed = withNewWordArray(2, [](MutableWordArray& m) {
    m[0] = 5;
    m[1] = 0;
  });
  EXPECT_EQ(gmp::bignat_encode_double(untrimmed, 0), 5.0);
}

}  // namespace
