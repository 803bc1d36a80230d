// Every operation against GMP's mpz on seeded, boundary-biased operands; each
// result is checked for its value and its normal form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>
#include <cstring>

#include "lumo/exceptions.hpp"
#include "engine_expect.hpp"
#include "mpz_oracle.hpp"

namespace {

using namespace ardeck;
using namespace ardeck::test;

constexpr int kRounds = 1500;

// Value and normal form of any of the three number kinds against the oracle.
bool normalised(const WordArray& a) { return bigNatCheck(a); }
bool normalised(const Natural& n) { return naturalCheck(n); }
bool normalised(const Integer& i) { return integerCheck(i); }

#define EXPECT_VALUE(actual, oracle)                                    \
  do {                                                                  \
    const auto a_ = (actual);                                           \
    EXPECT_TRUE(normalised(a_)) << "not normalised";                    \
    EXPECT_EQ(toMpz(a_).str(), (oracle).str());                         \
  } while (0)

template <class F>
Mpz op(F f) {
  Mpz r;
  f(r.get());
  return r;
}

TEST(Differential, TwoWordGcdShapes) {
  // Two words each, against mpz at the BigNat, Natural and Integer levels:
  // differences that end in a whole zero word, equal operands, shared powers
  // of two up to and past a word, gcds of two words and of one, either order.
  const Word big = 0xF123456789ABCDEFull, odd = 0x8000000000000001ull;
  const std::vector<std::pair<std::pair<Word, Word>, std::pair<Word, Word>>> pairs = {
      {{7, odd}, {3, odd}},      {{7, odd}, {7, odd}},         {{6, 0}, {10, 0}},
      {{1u << 20, 0}, {3u << 17, 0}}, {{big, big << 9}, {5, big << 3}}, {{1, 5}, {1, 3}},
      {{~Word{0}, ~Word{0}}, {0x10, 1}}, {{1, 12345}, {2, 0}},
      {{3, 3}, {5, 5}},  // (2^64 + 1) times 3 and times 5
  };
  for (const auto& [x, y] : pairs) {
    WordArray a = bigNatFromWord2(x.first, x.second), b = bigNatFromWord2(y.first, y.second);
    Mpz ma = toMpz(a), mb = toMpz(b);
    Mpz want = op([&](mpz_ptr r) { mpz_gcd(r, ma.get(), mb.get()); });
    SCOPED_TRACE(testing::Message() << ma.str() << " " << mb.str());
    EXPECT_VALUE(bigNatGcd(a, b), want);
    EXPECT_VALUE(bigNatGcd(b, a), want);
    EXPECT_VALUE(naturalGcd(naturalFromBigNat(a), naturalFromBigNat(b)), want);
    EXPECT_VALUE(integerGcd(integerFromBigNatNeg(a), integerFromBigNat(b)), want);
  }
}

TEST(Differential, GcdsOfRandomPairsUpToFourWords) {
  // Pairs of every length up to four words, many with a large common factor
  // so that the steps run down to a gcd of one to three words, with shared
  // powers of two past one and two words, equal odd parts, and pairs whose
  // difference ends in whole zero words.
  std::mt19937_64 rng(7);
  auto random = [&](unsigned bits) {
    Mpz z;
    for (unsigned done = 0; done < bits; done += 64) {
      mpz_mul_2exp(z.get(), z.get(), 64);
      mpz_add_ui(z.get(), z.get(), rng() >> (done + 64 > bits ? done + 64 - bits : 0));
    }
    return z;
  };
  auto capped = [](Mpz& z, unsigned bits) {
    if (mpz_sizeinbase(z.get(), 2) > bits) mpz_fdiv_r_2exp(z.get(), z.get(), bits);
    if (mpz_sgn(z.get()) == 0) mpz_set_ui(z.get(), 3);
  };
  int wide = 0;  // gcds of two words or more
  for (int i = 0; i < 30000; ++i) {
    Mpz ma = random(1 + rng() % 256), mb = random(1 + rng() % 256);
    switch (i % 5) {
      case 0: {  // a common factor of up to three words
        Mpz f = random(1 + rng() % 192);
        mpz_mul(ma.get(), random(1 + rng() % 64).get(), f.get());
        mpz_mul(mb.get(), random(1 + rng() % 64).get(), f.get());
        break;
      }
      case 1:  // a difference ending in zero words
        mpz_set(mb.get(), ma.get());
        mpz_add(mb.get(), mb.get(), random(1 + rng() % 64).get());
        mpz_mul_2exp(mb.get(), mb.get(), 64 * (1 + rng() % 2));
        mpz_add(mb.get(), mb.get(), ma.get());
        break;
      case 2:  // equal odd parts
        mpz_mul_2exp(mb.get(), ma.get(), rng() % 130);
        break;
      case 3:  // zero words inside one operand, the other of two words or fewer
        ma = random(1 + rng() % 128);
        mpz_mul_2exp(mb.get(), random(1 + rng() % 64).get(), 64 * (2 + rng() % 2));
        mpz_add(mb.get(), mb.get(), random(1 + rng() % 64).get());
        break;
      default:
        break;
    }
    capped(ma, 256);
    capped(mb, 256);
    // Shared powers of two, as far as four words leave room for.
    for (Mpz* z : {&ma, &mb}) {
      const unsigned room = 256 - static_cast<unsigned>(mpz_sizeinbase(z->get(), 2));
      mpz_mul_2exp(z->get(), z->get(), rng() % (room + 1));
    }
    const Natural a = naturalFromMpz(ma.get()), b = naturalFromMpz(mb.get());
    Mpz want = op([&](mpz_ptr r) { mpz_gcd(r, ma.get(), mb.get()); });
    SCOPED_TRACE(testing::Message() << ma.str() << " " << mb.str());
    EXPECT_VALUE(naturalGcd(a, b), want);
    EXPECT_VALUE(naturalGcd(b, a), want);
    EXPECT_VALUE(integerGcd(integerNegate(integerFromNatural(a)), integerFromNatural(b)), want);
    wide += mpz_sizeinbase(want.get(), 2) > 64;
  }
  EXPECT_GT(wide, 5000);
}

// The extended gcd of two large values of up to four and up to sixteen
// words, in every sign, against mpz_gcdext's triple: random pairs of every
// length, pairs with a common factor, neighbouring Fibonacci numbers (every
// quotient 1, the longest run of steps), a value and one near a multiple of
// it (a quotient of 32 bits and more, which the top words cannot give), one
// dividing the other, b = 2g and a = 2g, and pairs whose top words are equal.
void expectGcdExtLikeGmp(unsigned maxBits, int pairs) {
  std::mt19937_64 rng(11 + maxBits);
  auto random = [&](unsigned bits) {
    Mpz z;
    mpz_set_ui(z.get(), 1);
    for (unsigned done = 1; done < bits; done += 63) {
      const unsigned take = std::min(63u, bits - done);
      mpz_mul_2exp(z.get(), z.get(), take);
      mpz_add_ui(z.get(), z.get(), rng() >> (64 - take));
    }
    return z;  // exactly `bits` bits
  };
  auto below = [&](unsigned bits) { return 1 + static_cast<unsigned>(rng() % bits); };
  std::vector<Mpz> fib(1500);
  mpz_set_ui(fib[0].get(), 1);
  mpz_set_ui(fib[1].get(), 2);
  std::size_t fibs = 2;
  for (; mpz_sizeinbase(fib[fibs - 1].get(), 2) < maxBits - 3; ++fibs)
    mpz_add(fib[fibs].get(), fib[fibs - 1].get(), fib[fibs - 2].get());
  int largeQuotients = 0, fibPairs = 0;
  for (int i = 0; i < pairs; ++i) {
    Mpz ma = random(63 + below(maxBits - 63)), mb = random(63 + below(maxBits - 63));
    switch (i % 8) {
      case 0: {  // a common factor
        Mpz f = random(below(maxBits - 64));
        const unsigned room = maxBits - static_cast<unsigned>(mpz_sizeinbase(f.get(), 2));
        mpz_mul(ma.get(), random(below(room)).get(), f.get());
        mpz_mul(mb.get(), random(below(room)).get(), f.get());
        break;
      }
      case 1: {  // neighbouring Fibonacci numbers, times a small factor
        const std::size_t k = 92 + rng() % (fibs - 93);
        mpz_mul_ui(ma.get(), fib[k].get(), 1 + rng() % 7);
        mpz_mul_ui(mb.get(), fib[k - 1].get(), 1 + rng() % 7);
        ++fibPairs;
        break;
      }
      case 2: {  // a large quotient: a = q b + r
        mb = random(64 + below(maxBits - 128));
        const unsigned room = maxBits - static_cast<unsigned>(mpz_sizeinbase(mb.get(), 2));
        mpz_mul(ma.get(), mb.get(), random(32 + below(room - 32)).get());
        mpz_add(ma.get(), ma.get(), random(below(64)).get());
        ++largeQuotients;
        break;
      }
      case 3:  // one divides the other
        mpz_mul(ma.get(), mb.get(), random(below(60)).get());
        if (mpz_sizeinbase(ma.get(), 2) > maxBits) mpz_mul_2exp(ma.get(), mb.get(), 1), mpz_tdiv_q_2exp(mb.get(), mb.get(), 1);
        break;
      case 4:  // b = 2g: a an odd multiple of g and b twice g (or a = 2g)
        mpz_tdiv_q_2exp(mb.get(), mb.get(), 11);
        mpz_mul_ui(ma.get(), mb.get(), 2 * (rng() % 1000) + 1);
        mpz_mul_2exp(mb.get(), mb.get(), 1);
        if (i % 16 == 4) std::swap(ma, mb);
        break;
      case 5: {  // equal top words
        mpz_set(mb.get(), ma.get());
        const unsigned low = static_cast<unsigned>(mpz_sizeinbase(ma.get(), 2)) - 64;
        Mpz r = random(below(std::max(low, 1u)));
        mpz_add(mb.get(), mb.get(), r.get());
        if (mpz_sizeinbase(mb.get(), 2) > maxBits) mpz_sub(mb.get(), ma.get(), r.get());
        break;
      }
      default:
        break;
    }
    for (int sign = 0; sign < 4; ++sign) {
      Mpz sa, sb;
      (sign & 1 ? mpz_neg : mpz_set)(sa.get(), ma.get());
      (sign & 2 ? mpz_neg : mpz_set)(sb.get(), mb.get());
      if (mpz_cmpabs(sa.get(), sb.get()) == 0 || mpz_sizeinbase(sa.get(), 2) < 64 || mpz_sizeinbase(sb.get(), 2) < 64)
        continue;
      Mpz g, x, y;
      mpz_gcdext(g.get(), x.get(), y.get(), sa.get(), sb.get());
      const IntegerGcde r = integerGcdeHash(integerFromMpz(sa.get()), integerFromMpz(sb.get()));
      SCOPED_TRACE(testing::Message() << sa.str() << " " << sb.str());
      EXPECT_VALUE(r.g, g);
      EXPECT_VALUE(r.x, x);
      EXPECT_VALUE(r.y, y);
      if (::testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(largeQuotients, pairs / 10);
  EXPECT_GT(fibPairs, pairs / 10);
}

TEST(Differential, GcdExtOfPairsUpToFourWordsIsGmps) { expectGcdExtLikeGmp(256, 40000); }
TEST(Differential, GcdExtOfPairsUpToSixteenWordsIsGmps) { expectGcdExtLikeGmp(1024, 10000); }

TEST(Differential, BigNatArithmetic) {
  Gen g(1);
  for (int round = 0; round < kRounds; ++round) {
    WordArray a = g.bigNat(), b = g.bigNat();
    Word w = g.word();
    Mpz ma = toMpz(a), mb = toMpz(b), mw = toMpz(bigNatFromWord(w));
    EXPECT_VALUE(bigNatAdd(a, b), op([&](mpz_ptr r) { mpz_add(r, ma.get(), mb.get()); }));
    EXPECT_VALUE(bigNatAddWord(a, w), op([&](mpz_ptr r) { mpz_add_ui(r, ma.get(), w); }));
    EXPECT_VALUE(bigNatMul(a, b), op([&](mpz_ptr r) { mpz_mul(r, ma.get(), mb.get()); }));
    EXPECT_VALUE(bigNatSqr(a), op([&](mpz_ptr r) { mpz_mul(r, ma.get(), ma.get()); }));
    EXPECT_VALUE(bigNatMulWord(a, w), op([&](mpz_ptr r) { mpz_mul_ui(r, ma.get(), w); }));
    EXPECT_EQ(static_cast<int>(bigNatCompare(a, b)), (mpz_cmp(ma.get(), mb.get()) > 0) - (mpz_cmp(ma.get(), mb.get()) < 0));
    EXPECT_EQ(bigNatEq(a, b), mpz_cmp(ma.get(), mb.get()) == 0);

    std::optional<WordArray> d = bigNatSub(a, b);
    ASSERT_EQ(d.has_value(), mpz_cmp(ma.get(), mb.get()) >= 0);
    if (d) {
      EXPECT_VALUE(*d, op([&](mpz_ptr r) { mpz_sub(r, ma.get(), mb.get()); }));
      EXPECT_VALUE(bigNatSubUnsafe(a, b), op([&](mpz_ptr r) { mpz_sub(r, ma.get(), mb.get()); }));
    } else {
      EXPECT_THROW(bigNatSubUnsafe(a, b), lumo::Underflow);
    }
    std::optional<WordArray> dw = bigNatSubWord(a, w);
    ASSERT_EQ(dw.has_value(), mpz_cmp(ma.get(), mw.get()) >= 0);
    if (dw) {
      EXPECT_VALUE(*dw, op([&](mpz_ptr r) { mpz_sub_ui(r, ma.get(), w); }));
      EXPECT_VALUE(bigNatSubWordUnsafe(a, w), op([&](mpz_ptr r) { mpz_sub_ui(r, ma.get(), w); }));
    }

    if (b.size() != 0) {
      BigNatQuotRem qr = bigNatQuotRem(a, b);
      Mpz q = op([&](mpz_ptr r) { mpz_tdiv_q(r, ma.get(), mb.get()); });
      Mpz rem = op([&](mpz_ptr r) { mpz_tdiv_r(r, ma.get(), mb.get()); });
      EXPECT_VALUE(qr.quot, q);
      EXPECT_VALUE(qr.rem, rem);
      EXPECT_VALUE(bigNatQuot(a, b), q);
      EXPECT_VALUE(bigNatRem(a, b), rem);
      EXPECT_VALUE(bigNatGcd(a, b), op([&](mpz_ptr r) { mpz_gcd(r, ma.get(), mb.get()); }));
      EXPECT_VALUE(bigNatLcm(a, b), op([&](mpz_ptr r) { mpz_lcm(r, ma.get(), mb.get()); }));
      WordArray e = g.bigNat();
      if (e.size() > 3) e = bigNatFromWord(e[0]);  // keep the powers fast
      Mpz me = toMpz(e);
      EXPECT_VALUE(bigNatPowMod(a, e, b), op([&](mpz_ptr r) { mpz_powm(r, ma.get(), me.get(), mb.get()); }));
    } else {
      EXPECT_THROW(bigNatQuot(a, b), lumo::DivideByZero);
      EXPECT_THROW(bigNatRem(a, b), lumo::DivideByZero);
      EXPECT_THROW(bigNatPowMod(a, a, b), lumo::DivideByZero);
    }
    if (w != 0) {
      BigNatQuotRemWord qr = bigNatQuotRemWord(a, w);
      EXPECT_VALUE(qr.quot, op([&](mpz_ptr r) { mpz_tdiv_q_ui(r, ma.get(), w); }));
      EXPECT_EQ(qr.rem, mpz_tdiv_ui(ma.get(), w));
      EXPECT_VALUE(bigNatQuotWord(a, w), op([&](mpz_ptr r) { mpz_tdiv_q_ui(r, ma.get(), w); }));
      EXPECT_EQ(bigNatRemWord(a, w), mpz_tdiv_ui(ma.get(), w));
      if (a.size() != 0) {
        EXPECT_EQ(bigNatGcdWord(a, w), mpz_gcd_ui(nullptr, ma.get(), w));
      }
      EXPECT_VALUE(bigNatLcmWord(a, w), op([&](mpz_ptr r) { mpz_lcm_ui(r, ma.get(), w); }));
    } else {
      EXPECT_THROW(bigNatQuotWord(a, w), lumo::DivideByZero);
      EXPECT_THROW(bigNatRemWord(a, w), lumo::DivideByZero);
    }
  }
}

TEST(Differential, BigNatBitsShiftsLogsBytes) {
  Gen g(2);
  for (int round = 0; round < kRounds; ++round) {
    WordArray a = g.bigNat(), b = g.bigNat();
    Word w = g.word();
    Int iw = static_cast<Int>(g.word());
    Word n = g.raw() % (64 * 72);
    Mpz ma = toMpz(a), mb = toMpz(b), mw = toMpz(bigNatFromWord(w));
    EXPECT_VALUE(bigNatAnd(a, b), op([&](mpz_ptr r) { mpz_and(r, ma.get(), mb.get()); }));
    EXPECT_VALUE(bigNatOr(a, b), op([&](mpz_ptr r) { mpz_ior(r, ma.get(), mb.get()); }));
    EXPECT_VALUE(bigNatXor(a, b), op([&](mpz_ptr r) { mpz_xor(r, ma.get(), mb.get()); }));
    Mpz notB = op([&](mpz_ptr r) { mpz_com(r, mb.get()); });
    EXPECT_VALUE(bigNatAndNot(a, b), op([&](mpz_ptr r) { mpz_and(r, ma.get(), notB.get()); }));
    EXPECT_VALUE(bigNatAndWord(a, w), op([&](mpz_ptr r) { mpz_and(r, ma.get(), mw.get()); }));
    EXPECT_VALUE(bigNatOrWord(a, w), op([&](mpz_ptr r) { mpz_ior(r, ma.get(), mw.get()); }));
    EXPECT_VALUE(bigNatXorWord(a, w), op([&](mpz_ptr r) { mpz_xor(r, ma.get(), mw.get()); }));
    Mpz notW = op([&](mpz_ptr r) { mpz_com(r, mw.get()); });
    EXPECT_VALUE(bigNatAndNotWord(a, w), op([&](mpz_ptr r) { mpz_and(r, ma.get(), notW.get()); }));
    Mpz mi(iw);
    EXPECT_VALUE(bigNatAndInt(a, iw), op([&](mpz_ptr r) { mpz_and(r, ma.get(), mi.get()); }));

    EXPECT_VALUE(bigNatShiftL(a, n), op([&](mpz_ptr r) { mpz_mul_2exp(r, ma.get(), n); }));
    EXPECT_VALUE(bigNatShiftR(a, n), op([&](mpz_ptr r) { mpz_fdiv_q_2exp(r, ma.get(), n); }));
    Mpz ceil = op([&](mpz_ptr r) { mpz_cdiv_q_2exp(r, ma.get(), n); });
    // Every word shifted out gives [] where the ceiling would be 1.
    if (n / 64 >= a.size() && a.size() != 0) ceil = Mpz(0);
    if (n == 0) ceil = ma;
    EXPECT_VALUE(bigNatShiftRNeg(a, n), ceil);

    EXPECT_EQ(bigNatPopCount(a), a.size() == 0 ? 0 : mpz_popcount(ma.get()));
    EXPECT_EQ(bigNatTestBit(a, n), mpz_tstbit(ma.get(), n) != 0);
    EXPECT_VALUE(bigNatSetBit(a, n), op([&](mpz_ptr r) { mpz_set(r, ma.get()); mpz_setbit(r, n); }));
    EXPECT_VALUE(bigNatClearBit(a, n), op([&](mpz_ptr r) { mpz_set(r, ma.get()); mpz_clrbit(r, n); }));
    EXPECT_VALUE(bigNatComplementBit(a, n), op([&](mpz_ptr r) { mpz_set(r, ma.get()); mpz_combit(r, n); }));
    EXPECT_VALUE(bigNatBit(n), op([&](mpz_ptr r) { mpz_setbit(r, n); }));
    if (a.size() != 0) {
      EXPECT_EQ(bigNatLog2(a), mpz_sizeinbase(ma.get(), 2) - 1);
      EXPECT_EQ(bigNatCtz(a), mpz_scan1(ma.get(), 0));
      static const Word bases[] = {3, 7, 10, 16, 36, 62};
      Word base = bases[g.raw() % 6];
      Word k = mpz_sizeinbase(ma.get(), static_cast<int>(base)) - 1;
      Mpz p = op([&](mpz_ptr r) { mpz_ui_pow_ui(r, base, k); });
      if (mpz_cmp(p.get(), ma.get()) > 0) --k;
      EXPECT_EQ(bigNatLogBaseWord(base, a), k);
      EXPECT_EQ(bigNatSizeInBase(base, a), k + 1);
      EXPECT_EQ(bigNatEncodeDouble(a, 0), ardeck::test::engineDouble(a, 0, mpz_get_d(ma.get())));
      std::optional<Word> p2 = bigNatIsPowerOf2(a);
      EXPECT_EQ(p2.has_value(), mpz_popcount(ma.get()) == 1);
    }

    // Byte images: exact counts, the bytes mpz_export writes, guards untouched.
    std::vector<unsigned char> buf(a.size() * 8 + 16, 0xAA), ref(a.size() * 8 + 8);
    for (int be : {0, 1}) {
      std::fill(buf.begin(), buf.end(), 0xAA);
      Word count = bigNatToAddr(a, buf.data() + 8, be);
      std::size_t refCount = 0;
      if (a.size() != 0) mpz_export(ref.data(), &refCount, be ? 1 : -1, 1, 0, 0, ma.get());
      ASSERT_EQ(count, refCount);
      EXPECT_EQ(std::memcmp(buf.data() + 8, ref.data(), count), 0);
      for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(buf[i], 0xAA);
      for (std::size_t i = 8 + count; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xAA);
      EXPECT_VALUE(bigNatFromAddr(count, buf.data() + 8, be), ma);
    }
  }
}

// An array of the words w, least significant first (w's last word not 0).
WordArray lowFirst(const std::vector<Word>& w) {
  return withNewWordArray(w.size(), [&](MutableWordArray& m) { std::copy(w.begin(), w.end(), m.data()); });
}

// Every word count across the four-word steps of the image writers and every
// byte count of the top word: mpz_export's bytes, nothing written past them.
TEST(Differential, ByteImagesAtEveryWordAndTopByteCount) {
  for (std::size_t n = 1; n <= 20; ++n) {
    for (unsigned topBytes = 1; topBytes <= 8; ++topBytes) {
      std::vector<Word> w(n);
      for (std::size_t i = 0; i < n; ++i) w[i] = (0x0102030405060708ull * (2 * i + 1)) ^ (Word{i} << 56);
      w[n - 1] = (w[n - 1] | Word{1} << (8 * topBytes - 1)) & (~Word{0} >> (64 - 8 * topBytes));
      WordArray a = lowFirst(w);
      Mpz ma = toMpz(a);
      std::vector<unsigned char> buf(8 * n + 16), ref(8 * n);
      for (int be : {0, 1}) {
        std::fill(buf.begin(), buf.end(), 0xAA);
        std::size_t refCount = 0;
        mpz_export(ref.data(), &refCount, be ? 1 : -1, 1, 0, 0, ma.get());
        ASSERT_EQ(bigNatToAddr(a, buf.data() + 8, be), refCount) << n << " words, top " << topBytes;
        EXPECT_EQ(std::memcmp(buf.data() + 8, ref.data(), refCount), 0) << n << " words, top " << topBytes;
        for (std::size_t i = 0; i < buf.size(); ++i) {
          if (i < 8 || i >= 8 + refCount) {
            EXPECT_EQ(buf[i], 0xAA) << "byte " << i << " of " << n << " words";
          }
        }
        EXPECT_VALUE(bigNatFromAddr(refCount, buf.data() + 8, be), ma);
      }
    }
  }
}

// Two's-complement and, or and xor for every pair of word counts across the
// four-word steps, both signs, with low zero words (the negative view's
// lowest word moves) and all-ones words (the carry of a negative result runs).
TEST(Differential, BitwiseAtEveryWordCount) {
  auto operand = [](std::size_t n, int shape, Word seed) {
    std::vector<Word> w(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (shape == 0) w[i] = 0x9e3779b97f4a7c15ull * (seed + 2 * i + 1);
      else if (shape == 1) w[i] = i < n / 2 ? 0 : 0x9e3779b97f4a7c15ull * (seed + i);
      else w[i] = ~Word{0};
    }
    w[n - 1] |= 1;
    return lowFirst(w);
  };
  // Every count up to 10, then both sides of the few-word path's bound, and
  // counts whose plain run ends in a pair or a single word.
  std::vector<std::size_t> counts;
  for (std::size_t n = 1; n <= 10; ++n) counts.push_back(n);
  for (std::size_t n : {15, 16, 17, 18, 33, 64, 65}) counts.push_back(n);
  for (std::size_t na : counts) {
    for (std::size_t nb : counts) {
      for (int shape = 0; shape < 3; ++shape) {
        for (int signs = 0; signs < 4; ++signs) {
          WordArray ma = operand(na, shape, 3), mb = operand(nb, (shape + 1) % 3, 7);
          Integer a = signs & 1 ? integerFromBigNatNeg(ma) : integerFromBigNat(ma);
          Integer b = signs & 2 ? integerFromBigNatNeg(mb) : integerFromBigNat(mb);
          Mpz za = toMpz(a), zb = toMpz(b);
          EXPECT_VALUE(integerAnd(a, b), op([&](mpz_ptr r) { mpz_and(r, za.get(), zb.get()); }));
          EXPECT_VALUE(integerOr(a, b), op([&](mpz_ptr r) { mpz_ior(r, za.get(), zb.get()); }));
          EXPECT_VALUE(integerXor(a, b), op([&](mpz_ptr r) { mpz_xor(r, za.get(), zb.get()); }));
        }
      }
    }
  }
}

// Shifts of large values of both signs at and around every word count where
// the path changes (the pairs of words, the few-word path's bound), by counts
// of no bit, one, a whole word and more.  The shapes: words at random; low
// words zero, so that nothing is shifted out and no one is carried into the
// ceiling; all ones, so that the ceiling's carry runs up to the top.
TEST(Differential, IntegerShiftsAtEveryPathSize) {
  auto operand = [](std::size_t n, int shape) {
    std::vector<Word> w(n);
    for (std::size_t i = 0; i < n; ++i) {
      if (shape == 0) w[i] = 0x9e3779b97f4a7c15ull * (2 * i + 5);
      else if (shape == 1) w[i] = i < n / 2 + 2 ? 0 : 0x9e3779b97f4a7c15ull * (i + 3);
      else w[i] = ~Word{0};
    }
    w[n - 1] |= Word{1} << 40;
    return lowFirst(w);
  };
  for (std::size_t n : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 66, 100}) {
    for (int shape = 0; shape < 3; ++shape) {
      for (bool negative : {false, true}) {
        const WordArray m = operand(n, shape);
        const Integer x = negative ? integerFromBigNatNeg(m) : integerFromBigNat(m);
        const Mpz zx = toMpz(x);
        for (Word s : {0, 1, 2, 63, 64, 65, 67, 127, 128, 129, 64 * 7 + 5, 64 * 8 - 1, 64 * 8, 64 * 8 + 1, 64 * 9 + 3,
                       64 * 20}) {
          SCOPED_TRACE(testing::Message() << n << " words, shape " << shape << (negative ? ", negative" : "")
                                          << ", by " << s);
          EXPECT_VALUE(x << s, op([&](mpz_ptr r) { mpz_mul_2exp(r, zx.get(), s); }));
          EXPECT_VALUE(x >> s, op([&](mpz_ptr r) { mpz_fdiv_q_2exp(r, zx.get(), s); }));
        }
      }
    }
  }
}

TEST(Differential, Natural) {
  Gen g(3);
  for (int round = 0; round < kRounds; ++round) {
    Natural x = g.natural(), y = g.natural(), m = g.natural();
    Mpz mx = toMpz(x), my = toMpz(y), mm = toMpz(m);
    Word s = g.raw() % 200;
    EXPECT_VALUE(x + y, op([&](mpz_ptr r) { mpz_add(r, mx.get(), my.get()); }));
    EXPECT_VALUE(x * y, op([&](mpz_ptr r) { mpz_mul(r, mx.get(), my.get()); }));
    EXPECT_VALUE(x & y, op([&](mpz_ptr r) { mpz_and(r, mx.get(), my.get()); }));
    EXPECT_VALUE(x | y, op([&](mpz_ptr r) { mpz_ior(r, mx.get(), my.get()); }));
    EXPECT_VALUE(x ^ y, op([&](mpz_ptr r) { mpz_xor(r, mx.get(), my.get()); }));
    Mpz notY = op([&](mpz_ptr r) { mpz_com(r, my.get()); });
    EXPECT_VALUE(naturalAndNot(x, y), op([&](mpz_ptr r) { mpz_and(r, mx.get(), notY.get()); }));
    EXPECT_VALUE(x << s, op([&](mpz_ptr r) { mpz_mul_2exp(r, mx.get(), s); }));
    EXPECT_VALUE(x >> s, op([&](mpz_ptr r) { mpz_fdiv_q_2exp(r, mx.get(), s); }));
    EXPECT_VALUE(naturalSetBit(x, s), op([&](mpz_ptr r) { mpz_set(r, mx.get()); mpz_setbit(r, s); }));
    EXPECT_VALUE(naturalClearBit(x, s), op([&](mpz_ptr r) { mpz_set(r, mx.get()); mpz_clrbit(r, s); }));
    EXPECT_VALUE(naturalComplementBit(x, s), op([&](mpz_ptr r) { mpz_set(r, mx.get()); mpz_combit(r, s); }));
    EXPECT_EQ(naturalTestBit(x, s), mpz_tstbit(mx.get(), s) != 0);
    EXPECT_EQ(naturalPopCount(x), naturalIsZero(x) ? 0 : mpz_popcount(mx.get()));
    EXPECT_VALUE(naturalGcd(x, y), op([&](mpz_ptr r) { mpz_gcd(r, mx.get(), my.get()); }));
    EXPECT_VALUE(naturalLcm(x, y), op([&](mpz_ptr r) { mpz_lcm(r, mx.get(), my.get()); }));
    EXPECT_EQ(static_cast<int>(naturalCompare(x, y)), (mpz_cmp(mx.get(), my.get()) > 0) - (mpz_cmp(mx.get(), my.get()) < 0));

    int c = mpz_cmp(mx.get(), my.get());
    std::optional<Natural> d = naturalSub(x, y);
    ASSERT_EQ(d.has_value(), c >= 0);
    if (d) {
      Mpz diff = op([&](mpz_ptr r) { mpz_sub(r, mx.get(), my.get()); });
      EXPECT_VALUE(*d, diff);
      EXPECT_VALUE(x - y, diff);
      EXPECT_VALUE(naturalSubUnsafe(x, y), diff);
    } else {
      EXPECT_THROW(x - y, lumo::Underflow);
    }
    if (!naturalIsZero(y)) {
      NaturalQuotRem qr = naturalQuotRemHash(x, y);
      Mpz q = op([&](mpz_ptr r) { mpz_tdiv_q(r, mx.get(), my.get()); });
      Mpz rem = op([&](mpz_ptr r) { mpz_tdiv_r(r, mx.get(), my.get()); });
      EXPECT_VALUE(qr.quot, q);
      EXPECT_VALUE(qr.rem, rem);
      EXPECT_VALUE(x / y, q);
      EXPECT_VALUE(x % y, rem);
    } else {
      EXPECT_THROW(x / y, lumo::DivideByZero);
      EXPECT_THROW(x % y, lumo::DivideByZero);
      EXPECT_THROW(naturalQuotRem(x, y), lumo::DivideByZero);
    }
    if (!naturalIsZero(m)) {
      Natural e = naturalFromWord(g.word() % 100000);
      Mpz me = toMpz(e);
      EXPECT_VALUE(naturalPowMod(x, e, m), op([&](mpz_ptr r) { mpz_powm(r, mx.get(), me.get(), mm.get()); }));
    } else {
      EXPECT_THROW(naturalPowMod(x, y, m), lumo::DivideByZero);
    }
    // One word converts by the machine (to nearest); larger values truncate.
    double expected = x.isSmall() ? static_cast<double>(x.word())
                                   : ardeck::test::engineDouble(x.bigNat(), 0, mpz_get_d(mx.get()));
    EXPECT_EQ(naturalEncodeDouble(x, 0), expected);
    EXPECT_EQ(naturalEncodeFloat(x, 0), static_cast<float>(expected));
    if (!naturalIsZero(x)) {
      EXPECT_EQ(naturalLog2(x), mpz_sizeinbase(mx.get(), 2) - 1);
      EXPECT_EQ(naturalSizeInBase(2, x), mpz_sizeinbase(mx.get(), 2));
      EXPECT_EQ(naturalSizeInBase(16, x), mpz_sizeinbase(mx.get(), 16));
    }
    unsigned char buf[8 * 72];
    for (int be : {0, 1}) {
      Word count = naturalToAddr(x, buf, be);
      EXPECT_VALUE(naturalFromAddr(count, buf, be), mx);
    }
  }
}

TEST(Differential, IntegerArithmeticAndDivision) {
  Gen g(4);
  for (int round = 0; round < kRounds * 2; ++round) {
    Integer x = g.integer(), y = g.integer();
    Mpz mx = toMpz(x), my = toMpz(y);
    EXPECT_VALUE(x + y, op([&](mpz_ptr r) { mpz_add(r, mx.get(), my.get()); }));
    EXPECT_VALUE(x - y, op([&](mpz_ptr r) { mpz_sub(r, mx.get(), my.get()); }));
    EXPECT_VALUE(x * y, op([&](mpz_ptr r) { mpz_mul(r, mx.get(), my.get()); }));
    EXPECT_VALUE(-x, op([&](mpz_ptr r) { mpz_neg(r, mx.get()); }));
    EXPECT_VALUE(integerAbs(x), op([&](mpz_ptr r) { mpz_abs(r, mx.get()); }));
    EXPECT_EQ(integerSignumHash(x), mpz_sgn(mx.get()));
    EXPECT_EQ(static_cast<int>(integerCompare(x, y)), (mpz_cmp(mx.get(), my.get()) > 0) - (mpz_cmp(mx.get(), my.get()) < 0));
    EXPECT_EQ(x == y, mpz_cmp(mx.get(), my.get()) == 0);
    EXPECT_EQ(integerToWord(x), mpz_getlimbn(mx.get(), 0) * (mpz_sgn(mx.get()) < 0 ? ~Word{0} : 1));
    EXPECT_VALUE(integerGcd(x, y), op([&](mpz_ptr r) { mpz_gcd(r, mx.get(), my.get()); }));
    EXPECT_VALUE(integerLcm(x, y), op([&](mpz_ptr r) { mpz_lcm(r, mx.get(), my.get()); }));
    if (!integerIsZero(y)) {
      Mpz tq, tr, fq, fr;
      mpz_tdiv_qr(tq.get(), tr.get(), mx.get(), my.get());
      mpz_fdiv_qr(fq.get(), fr.get(), mx.get(), my.get());
      IntegerQuotRem t = integerQuotRemHash(x, y);
      EXPECT_VALUE(t.quot, tq);
      EXPECT_VALUE(t.rem, tr);
      EXPECT_VALUE(x / y, tq);
      EXPECT_VALUE(x % y, tr);
      IntegerQuotRem f = integerDivModHash(x, y);
      EXPECT_VALUE(f.quot, fq);
      EXPECT_VALUE(f.rem, fr);
      EXPECT_VALUE(div(x, y), fq);
      EXPECT_VALUE(mod(x, y), fr);
    } else {
      EXPECT_THROW(x / y, lumo::DivideByZero);
      EXPECT_THROW(x % y, lumo::DivideByZero);
      EXPECT_THROW(div(x, y), lumo::DivideByZero);
      EXPECT_THROW(mod(x, y), lumo::DivideByZero);
      EXPECT_THROW(integerQuotRem(x, y), lumo::DivideByZero);
      EXPECT_THROW(integerDivMod(x, y), lumo::DivideByZero);
    }
  }
}

// Two magnitudes of one size whose top words differ by one, the borrow from
// the lowest word clearing every word above it: the difference has one or
// two words, or is small, however long the operands; and the sums of all
// ones carrying out of the top.  The sizes run past those up to which a sum
// or difference of one size is built in the spare block, by the inline loop
// or by the engine's kernel.
TEST(Differential, OneSizeSumsAndDifferencesWhoseCarryRunsThroughEveryWord) {
  auto array = [](std::vector<Word> w) {
    return withNewWordArray(w.size(), [&](MutableWordArray& m) { std::copy(w.begin(), w.end(), m.data()); });
  };
  for (std::size_t n : {2, 3, 8, 9, 16, 17, 64, 511, 512, 513, 600}) {
    // (low x, low y): x - y is 2^64 + low x - low y, below 2^63, at least
    // 2^63 (one word), or 2^64 and above (two words).
    for (auto [lx, ly] : {std::pair<Word, Word>{5, 7}, {0, ~Word{0}}, {1, Word{1} << 63}, {9, 3}}) {
      std::vector<Word> wx(n, 0), wy(n, ~Word{0});
      wx[0] = lx, wx[n - 1] = 8;
      wy[0] = ly, wy[n - 1] = 7;
      const WordArray a = array(wx), b = array(wy), ones = array(std::vector<Word>(n, ~Word{0}));
      Mpz ma = toMpz(a), mb = toMpz(b), mo = toMpz(ones);
      for (bool neg : {false, true}) {
        Integer x = neg ? integerFromBigNatNeg(a) : integerFromBigNat(a);
        Integer y = neg ? integerFromBigNatNeg(b) : integerFromBigNat(b);
        Integer o = neg ? integerFromBigNatNeg(ones) : integerFromBigNat(ones);
        Mpz mx = toMpz(x), my = toMpz(y), mo2 = toMpz(o);
        EXPECT_VALUE(x - y, op([&](mpz_ptr r) { mpz_sub(r, mx.get(), my.get()); }));
        EXPECT_VALUE(y - x, op([&](mpz_ptr r) { mpz_sub(r, my.get(), mx.get()); }));
        EXPECT_VALUE(x + integerNegate(y), op([&](mpz_ptr r) { mpz_sub(r, mx.get(), my.get()); }));
        EXPECT_VALUE(x + y, op([&](mpz_ptr r) { mpz_add(r, mx.get(), my.get()); }));
        EXPECT_VALUE(o + o, op([&](mpz_ptr r) { mpz_add(r, mo2.get(), mo2.get()); }));
        EXPECT_VALUE(o + x, op([&](mpz_ptr r) { mpz_add(r, mo2.get(), mx.get()); }));
      }
      EXPECT_VALUE(bigNatSubUnsafe(a, b), op([&](mpz_ptr r) { mpz_sub(r, ma.get(), mb.get()); }));
      EXPECT_VALUE(bigNatAdd(ones, a), op([&](mpz_ptr r) { mpz_add(r, mo.get(), ma.get()); }));
    }
  }
}

// Magnitudes of 1 to 17 words, on both sides of the sizes up to which the
// number types do the carry chains themselves (8 words, 16 on the portable
// engine, past which GMP's kernels take sums and differences of one size,
// and 16 for the bit operations' spare block), every word count through the
// chain's two-word steps and its odd low word, in the shapes where a carry or
// a borrow runs through every word: all ones, a power of two, a power of two
// plus one, and pairs that differ only in their lowest or their top word.
TEST(Differential, SmallMagnitudesAtTheInlineBoundary) {
  auto words = [](std::size_t n, int shape) {
    std::vector<Word> w(n, 0);
    switch (shape) {
      case 0: std::fill(w.begin(), w.end(), ~Word{0}); break;
      case 1: w[n - 1] = 1; break;
      case 2: w[n - 1] = 1, w[0] |= 1; break;
      case 3: std::fill(w.begin(), w.end(), Word{0x8000000000000001}); break;
      default: w[n - 1] = Word{1} << 63; break;
    }
    return w;
  };
  auto array = [](std::vector<Word> w) {
    return withNewWordArray(w.size(), [&](MutableWordArray& m) { std::copy(w.begin(), w.end(), m.data()); });
  };
  for (std::size_t nx = 1; nx <= 17; ++nx) {
    for (std::size_t ny = 1; ny <= nx; ++ny) {
      for (int sx = 0; sx < 5; ++sx) {
        for (int sy = 0; sy < 5; ++sy) {
          std::vector<WordArray> xs = {array(words(nx, sx))}, ys = {array(words(ny, sy))};
          if (nx == ny) {
            // y equal to x, and y one above or below x in its lowest or top word.
            std::vector<Word> w = words(nx, sx);
            ys.push_back(array(w));
            for (std::size_t at : {std::size_t{0}, nx - 1}) {
              std::vector<Word> up = w, down = w;
              if (up[at] != ~Word{0}) ++up[at], ys.push_back(array(up));
              if (down[at] != 0 && (at != nx - 1 || down[at] != 1)) --down[at], ys.push_back(array(down));
            }
          }
          for (const WordArray& a : xs) {
            for (const WordArray& b : ys) {
              Mpz ma = toMpz(a), mb = toMpz(b);
              EXPECT_VALUE(bigNatAdd(a, b), op([&](mpz_ptr r) { mpz_add(r, ma.get(), mb.get()); }));
              EXPECT_VALUE(bigNatMul(a, b), op([&](mpz_ptr r) { mpz_mul(r, ma.get(), mb.get()); }));
              if (mpz_cmp(ma.get(), mb.get()) >= 0)
                EXPECT_VALUE(bigNatSubUnsafe(a, b), op([&](mpz_ptr r) { mpz_sub(r, ma.get(), mb.get()); }));
              else
                EXPECT_THROW(bigNatSubUnsafe(a, b), lumo::Underflow);
              for (bool negX : {false, true}) {
                for (bool negY : {false, true}) {
                  Integer x = negX ? integerFromBigNatNeg(a) : integerFromBigNat(a);
                  Integer y = negY ? integerFromBigNatNeg(b) : integerFromBigNat(b);
                  Mpz mx = toMpz(x), my = toMpz(y);
                  EXPECT_VALUE(x + y, op([&](mpz_ptr r) { mpz_add(r, mx.get(), my.get()); }));
                  EXPECT_VALUE(y + x, op([&](mpz_ptr r) { mpz_add(r, my.get(), mx.get()); }));
                  EXPECT_VALUE(x - y, op([&](mpz_ptr r) { mpz_sub(r, mx.get(), my.get()); }));
                  EXPECT_VALUE(y - x, op([&](mpz_ptr r) { mpz_sub(r, my.get(), mx.get()); }));
                  EXPECT_VALUE(x * y, op([&](mpz_ptr r) { mpz_mul(r, mx.get(), my.get()); }));
                }
              }
            }
            Mpz ma = toMpz(a);
            for (Word n : {Word{1}, Word{63}, Word{64}, Word{65}, Word{127}, Word{64 * 8 - 1}, Word{64 * 8}}) {
              EXPECT_VALUE(bigNatShiftL(a, n), op([&](mpz_ptr r) { mpz_mul_2exp(r, ma.get(), n); }));
              if (n / 64 < a.size())
                EXPECT_VALUE(bigNatShiftRNeg(a, n), op([&](mpz_ptr r) { mpz_cdiv_q_2exp(r, ma.get(), n); }));
            }
          }
        }
      }
    }
  }
}

// Flooring division of large values of opposite signs, where the quotient
// and remainder are fixed up in the division's own arrays: an exact division,
// a remainder with zero top words, and a quotient of all ones that the
// fix-up carries into a new word.
TEST(Differential, FlooringDivisionOfOppositeSigns) {
  const Word ones = ~Word{0};
  struct Case {
    std::vector<Word> n, d;  // least significant first
  };
  const Case cases[] = {
      {{0, 0, 5}, {0, 1}},           // 5 * 2^128 / 2^64: exact
      {{3, 0, 7}, {0, 1}},           // remainder 3, one word of two
      {{ones, ones, ones}, {0, 1}},  // quotient 2^128 - 1: its successor needs a third word
      {{ones, ones, ones, ones}, {ones, ones}},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9}, {ones, 1}},
  };
  for (const Case& c : cases) {
    auto array = [](const std::vector<Word>& w) {
      return withNewWordArray(w.size(), [&](MutableWordArray& m) { std::copy(w.begin(), w.end(), m.data()); });
    };
    for (bool negativeDividend : {false, true}) {
      Integer n = negativeDividend ? integerFromBigNatNeg(array(c.n)) : integerFromBigNat(array(c.n));
      Integer d = negativeDividend ? integerFromBigNat(array(c.d)) : integerFromBigNatNeg(array(c.d));
      Mpz mn = toMpz(n), md = toMpz(d), fq, fr;
      mpz_fdiv_qr(fq.get(), fr.get(), mn.get(), md.get());
      IntegerQuotRem f = integerDivModHash(n, d);
      EXPECT_VALUE(f.quot, fq);
      EXPECT_VALUE(f.rem, fr);
    }
  }
}

using Words = std::vector<Word>;  // least significant first

Mpz mpzOfWords(const Words& w) {
  Mpz z;
  mpz_import(z.get(), w.size(), -1, 8, 0, 0, w.data());
  return z;
}

// Truncating and flooring division of each pair, in every combination of
// signs, against the oracle.
void expectDivisionsInEverySign(const std::vector<std::pair<Mpz, Mpz>>& cases) {
  for (const auto& [un, ud] : cases) {
    for (int signs = 0; signs < 4; ++signs) {
      Mpz mn = un, md = ud, tq, tr, fq, fr;
      if (signs & 1) mpz_neg(mn.get(), mn.get());
      if (signs & 2) mpz_neg(md.get(), md.get());
      const Integer n = integerFromMpz(mn.get()), d = integerFromMpz(md.get());
      mpz_tdiv_qr(tq.get(), tr.get(), mn.get(), md.get());
      mpz_fdiv_qr(fq.get(), fr.get(), mn.get(), md.get());
      SCOPED_TRACE(mn.str() + " / " + md.str());
      IntegerQuotRem t = integerQuotRemHash(n, d);
      EXPECT_VALUE(t.quot, tq);
      EXPECT_VALUE(t.rem, tr);
      IntegerQuotRem f = integerDivModHash(n, d);
      EXPECT_VALUE(f.quot, fq);
      EXPECT_VALUE(f.rem, fr);
    }
  }
}

// Dividends of all ones, of the divisor's own words repeated, that divide
// exactly, and just below d 2^(64k) (the quotient's top word zero), of each
// of the given sizes, by d.
void addDividendShapes(std::vector<std::pair<Mpz, Mpz>>& cases, const Words& d, std::initializer_list<std::size_t> sizes) {
  const Word ones = ~Word{0};
  const Mpz md = mpzOfWords(d);
  for (std::size_t n : sizes) {
    cases.push_back({mpzOfWords(Words(n, ones)), md});
    Words repeated(n);
    for (std::size_t i = 0; i < n; ++i) repeated[i] = d[i % d.size()];
    cases.push_back({mpzOfWords(repeated), md});
    Mpz exact;
    mpz_mul(exact.get(), md.get(), mpzOfWords(Words(n - d.size(), ones)).get());
    cases.push_back({exact, md});
    Mpz below;
    mpz_mul_2exp(below.get(), md.get(), 64 * (n - d.size()));
    mpz_sub_ui(below.get(), below.get(), 1);
    cases.push_back({below, md});
  }
}

// Divisors of two words, which the number types divide themselves: with the
// top bit of the top word set and not, with reciprocals that need each of
// their corrections, against dividends of all ones, of the divisor's own
// words repeated, that divide exactly, whose quotient's top word is zero, and
// that need the rare second correction of a quotient word; truncating and
// flooring, in every combination of signs.
TEST(Differential, TwoWordDivisors) {
  const Word ones = ~Word{0}, top = Word{1} << 63;
  const Words divisors[] = {
      {ones, top | 1},                  // all four corrections of the reciprocal
      {ones - 1, top},                  // both carries, the second corrected twice
      {ones, ones},
      {0, 1},                           // 2^64: shifted by 63
      {ones, 1},
      {0x4000000000000000, 0x41b2d6d59aed1bb0},
      {0x458d25c8fe605b9a, 0x4000000000000000},
      {0x69360e7f553cce73, top | 1},
  };
  // Dividends that need the second correction of some quotient word, by the
  // divisors beside them.
  const std::pair<Words, Words> rare[] = {
      {{0x72900ba9349342cf, top, top | 1, 0xc4b6c107a85c1eba}, {0x97f0141e532ac60a, top | 1}},
      {{0x7fffffffffffffff, 0x58756a93e0305677, 0xfed154aa7442a372, 0x2fe0f501d8c5f700}, divisors[5]},
      {{0x956f83019c0a18dd, 0xfad5fafd1e756c02, 0x4000000000000000, 0xfd1f220f9c04aa6c}, {0x490a3bfef213afec, top}},
      {{0, 0xdd1273d13a452ae1, 1, 0xcc9fe0caa718b437}, divisors[6]},
      {{0x05745cedb04d19cf, 0x96fd15cc7e02eaed, 0x68acd8e3f10e12a4, ones - 1}, divisors[7]},
  };
  std::vector<std::pair<Mpz, Mpz>> cases;
  for (const Words& d : divisors) {
    addDividendShapes(cases, d, {3, 4, 5, 9});
    cases.push_back({mpzOfWords({5, 0, 1}), mpzOfWords(d)});  // a quotient of one small word, or of none
  }
  for (const auto& [n, d] : rare) cases.push_back({mpzOfWords(n), mpzOfWords(d)});
  expectDivisionsInEverySign(cases);
}

// Divisors of three to nine words, the shorter ones divided by the number
// types themselves: the top bit of the top word set and not, at the largest
// sizes divided there and one word past them (for either engine), against the dividend shapes
// above, and dividends whose top words equal the divisor's (a quotient word
// of all ones) or whose quotient word needs adding the divisor back.
TEST(Differential, FewWordDivisors) {
  const Word ones = ~Word{0}, top = Word{1} << 63;
  const Words divisors[] = {
      {ones, ones, ones},
      {0, 0, top},
      {1, 0, 1},
      {0x0123456789abcdef, ones, 0x7fffffffffffffff, 3},
      {ones, 0, ones, 0, top | 1},
      {ones, 0, ones, 0, 1},
      {5, 4, 3, 2, 1, 0, ones, top | 7},
      {5, 4, 3, 2, 1, 0, ones, 7},
      {1, 2, 3, 4, 5, 6, 7, 8, 9},
  };
  const std::pair<Words, Words> edges[] = {
      // A quotient word of all ones.
      {{0, 0x8000000000000001, 0x3aac1a935aba41d2, 0x4000000000000000, 0x7fffffffffffffff, 0, 0x4000000000000000,
        0x7fffffffffffffff},
       {0x8000000000000001, 0x3aac1a935aba41d2, 0x4000000000000000, 0x7fffffffffffffff}},
      {{0x0aa6b0429b3cab38, 0x4000000000000000, 0xc4fc04e1d7f0967b, 0x2a65a0b001a0962c, top, ones - 2},
       {0x9cdb731d6925f9fd, top, ones - 2}},
      // A quotient word one too large from the top words.
      {{0x4796d16bd6759cb6, 0x4000000000000000, 0xacda4485488c717f, 0x0bd9a4cfd1841a19, 0x166b7a6692b7f20a, 0,
        0x7fffffffffffffff, ones - 1},
       {0, 0x7fffffffffffffff, 0x4000000000000000, 0x4000000000000000}},
      {{top, 0x828d0f7a62df3267, 0x1758095521225f47, 0x865d00330afdcef0, 3, 0, 1, top},
       {0x865d00330afdcef0, 3, 0, 1}},
      {{2, ones, 0x7fffffffffffffff, 0xd35e3f929f32247f, 0x3c061d572ac9e3e6, 0, top, 0x0ea0e2541c2d37c1},
       {0xd35e3f929f32247f, 0x3c061d572ac9e3e6, 0, top}},
  };
  std::vector<std::pair<Mpz, Mpz>> cases;
  for (const Words& d : divisors) {
    const std::size_t n = d.size();
    addDividendShapes(cases, d, {n + 1, n + 2, 2 * n, 2 * n + 1});
  }
  for (const auto& [n, d] : edges) cases.push_back({mpzOfWords(n), mpzOfWords(d)});
  expectDivisionsInEverySign(cases);
}

TEST(Differential, IntegerNumberTheory) {
  Gen g(5);
  for (int round = 0; round < kRounds; ++round) {
    Integer a = g.integer(), b = g.integer();
    Mpz ma = toMpz(a), mb = toMpz(b);
    Mpz mg, ms, mt;
    mpz_gcdext(mg.get(), ms.get(), mt.get(), ma.get(), mb.get());
    IntegerGcde r = integerGcdeHash(a, b);
    EXPECT_VALUE(r.g, mg);
    // a*x + b*y = g always; where the special rules do not apply, the
    // cofactors are GMP's own.
    Mpz check = op([&](mpz_ptr t) {
      Mpz u;
      mpz_mul(t, ma.get(), toMpz(r.x).get());
      mpz_mul(u.get(), mb.get(), toMpz(r.y).get());
      mpz_add(t, t, u.get());
    });
    EXPECT_EQ(check.str(), mg.str());
    bool special = integerIsZero(a) || integerIsZero(b) || integerAbs(a) == integerAbs(b);
    if (!special) {
      EXPECT_VALUE(r.x, ms);
      EXPECT_VALUE(r.y, mt);
    }

    Natural m = integerToNatural(b);
    Mpz mm = toMpz(m);
    std::optional<Natural> inv = integerRecipMod(a, m);
    Mpz minv;
    bool gmpHas = mpz_cmp_ui(mm.get(), 1) > 0 && !integerIsZero(a) && mpz_invert(minv.get(), ma.get(), mm.get()) != 0;
    ASSERT_EQ(inv.has_value(), gmpHas);
    if (inv) {
      EXPECT_VALUE(*inv, minv);
    }

    Integer e = integerFromInt64(static_cast<Int>(g.raw() % 2000) - 1000);
    std::optional<Natural> p = integerPowMod(a, e, m);
    std::optional<Mpz> expected;
    if (naturalIsZero(m)) {
    } else if (naturalIsOne(m)) {
      expected = Mpz(0);
    } else if (integerIsZero(e) || integerIsOne(a)) {
      expected = Mpz(1);
    } else if (integerIsZero(a)) {
      expected = Mpz(0);
    } else if (integerIsNegative(e)) {
      Mpz mi;
      if (mpz_invert(mi.get(), ma.get(), mm.get()) != 0) {
        Mpz ne = toMpz(integerNegate(e));
        expected = op([&](mpz_ptr r2) { mpz_powm(r2, mi.get(), ne.get(), mm.get()); });
      }
    } else {
      Mpz me = toMpz(e);
      expected = op([&](mpz_ptr r2) { mpz_powm(r2, ma.get(), me.get(), mm.get()); });
    }
    ASSERT_EQ(p.has_value(), expected.has_value());
    if (p) {
      EXPECT_VALUE(*p, *expected);
    }
  }
}

// The extended gcd of one-word values in every sign: cofactors GMP's own,
// where one operand is twice the gcd or divides the other, at the longest
// chains of steps (consecutive Fibonacci numbers), at the ends of the range
// and -2^63, and on random pairs of every length.
TEST(Differential, ExtendedGcdOfOneWordValues) {
  std::vector<std::pair<Int, Int>> pairs = {
      {1, 1},          {1, 2},         {2, 1},         {6, 4},         {4, 6},         {6, 3},
      {3, 6},          {10, 4},        {4, 10},        {12, 18},       {35, 14},       {14, 35},
      {INT64_MAX, 1},  {INT64_MAX, 2}, {INT64_MAX, INT64_MAX - 1},     {Int{1} << 62, 6},
      {INT64_MIN, 3},  {INT64_MIN, 6}, {5, INT64_MIN}, {INT64_MIN, INT64_MAX},
      {7540113804746346429, 4660046610375530309},  // Fibonacci numbers 92 and 91
      {4660046610375530309, 7540113804746346429},
  };
  Gen g(31);
  for (int i = 0; i < 3000; ++i) {
    const int bitsA = 1 + static_cast<int>(g.raw() % 63), bitsB = 1 + static_cast<int>(g.raw() % 63);
    Int x = static_cast<Int>(g.raw() >> (64 - bitsA)), y = static_cast<Int>(g.raw() >> (64 - bitsB));
    if (i % 3 == 0) {  // y twice the gcd: x an odd multiple of d, y = 2d
      const Int d = std::max<Int>(1, static_cast<Int>(g.raw() >> (4 + g.raw() % 58)));
      x = d * (1 + 2 * static_cast<Int>(g.raw() % 4));
      y = 2 * d;
    }
    pairs.push_back({x, y});
  }
  for (auto [x, y] : pairs) {
    for (int signs = 0; signs < 4; ++signs) {
      if ((x == INT64_MIN && (signs & 1)) || (y == INT64_MIN && (signs & 2))) continue;
      const Int a = (signs & 1) ? -x : x, b = (signs & 2) ? -y : y;
      SCOPED_TRACE(std::to_string(a) + " " + std::to_string(b));
      const Integer ia = integerFromInt64(a), ib = integerFromInt64(b);
      Mpz ma = toMpz(ia), mb = toMpz(ib), mg, ms, mt;
      mpz_gcdext(mg.get(), ms.get(), mt.get(), ma.get(), mb.get());
      IntegerGcde r = integerGcdeHash(ia, ib);
      EXPECT_VALUE(r.g, mg);
      EXPECT_VALUE(r.x, ms);
      EXPECT_VALUE(r.y, mt);
    }
  }
}

// The extended gcd of a large value and a one-word one, in either order and
// every sign: cofactors GMP's own, where the word divides the large value,
// is twice the gcd, or is 1, -2^63 or INT64_MAX, for large values from 2^63
// up to twenty words.
TEST(Differential, ExtendedGcdOfLargeAndOneWordValues) {
  Gen g(37);
  std::vector<std::pair<Mpz, Int>> pairs;
  const Mpz twoPow63 = mpzOfWords({Word{1} << 63});
  for (Int w : {Int{1}, Int{2}, Int{3}, Int{6}, INT64_MAX, INT64_MIN, Int{1000000007}}) pairs.push_back({twoPow63, w});
  for (int i = 0; i < 1500; ++i) {
    const std::size_t words = 1 + g.raw() % 20;
    Words big(words);
    for (Word& x : big) x = g.raw();
    big.back() |= Word{1} << 63 >> (g.raw() % 64);
    const int bits = 1 + static_cast<int>(g.raw() % 63);
    Int w = std::max<Int>(1, static_cast<Int>(g.raw() >> (64 - bits)));
    Mpz a = mpzOfWords(big);
    switch (i % 3) {
      case 0: break;
      case 1:  // w divides a
        mpz_mul_ui(a.get(), a.get(), static_cast<unsigned long>(w));
        break;
      case 2: {  // |w| = 2g: a an odd multiple of d, w = 2d
        const Int d = std::max<Int>(1, w / 2);
        mpz_mul_ui(a.get(), a.get(), static_cast<unsigned long>(d));
        if (mpz_even_p(a.get())) mpz_add_ui(a.get(), a.get(), static_cast<unsigned long>(d));
        w = 2 * d;
        break;
      }
    }
    if (mpz_sizeinbase(a.get(), 2) < 64) mpz_add(a.get(), a.get(), twoPow63.get());
    pairs.push_back({a, w});
  }
  for (const auto& [big, w] : pairs) {
    for (int signs = 0; signs < 4; ++signs) {
      if (w == INT64_MIN && (signs & 2)) continue;
      Mpz a = big;
      if (signs & 1) mpz_neg(a.get(), a.get());
      const Int b = (signs & 2) ? -w : w;
      const Integer ia = integerFromMpz(a.get()), ib = integerFromInt64(b);
      const Mpz mb = toMpz(ib);
      SCOPED_TRACE(a.str() + " " + std::to_string(b));
      for (bool largeFirst : {true, false}) {
        Mpz mg, ms, mt;
        if (largeFirst) mpz_gcdext(mg.get(), ms.get(), mt.get(), a.get(), mb.get());
        else mpz_gcdext(mg.get(), ms.get(), mt.get(), mb.get(), a.get());
        IntegerGcde r = largeFirst ? integerGcdeHash(ia, ib) : integerGcdeHash(ib, ia);
        EXPECT_VALUE(r.g, mg);
        EXPECT_VALUE(r.x, ms);
        EXPECT_VALUE(r.y, mt);
      }
    }
  }
}

// Powers modulo one and two words, through every entry that takes such a
// modulus: odd moduli up to 2^64 - 1 and 2^128 - 1 (sums of two residues
// that carry out of the top word), even ones, and 1; bases of one word and
// of up to 63, multiples of the modulus, either sign; exponents whose
// lengths fall either side of each window width, all ones or a lone top bit,
// with zero words inside; powers that are 0 modulo a composite modulus, their
// last product m itself before its reduction.
TEST(Differential, PowersModuloOneTwoAndFourWords) {
  const Word ones = ~Word{0};
  const std::vector<Words> moduli = {
      {1}, {3}, {5}, {1000000007}, {(Word{1} << 61) - 1}, {(Word{1} << 63) + 1}, {ones - 58}, {ones}, {2}, {6},
      {Word{1} << 63}, {ones - 1}, {0xd5a1b3c4e6f70819}, {0x8000000000000003},
      {45}, {12157665459056928801u},                    // 3^2 * 5 and 3^40: some powers are 0
      {1, 1}, {ones, ones}, {ones, ones >> 1},           // 2^64 + 1, 2^128 - 1, 2^127 - 1
      {0x9e3779b97f4a7c15, 0xd5a1b3c4e6f70819}, {0x8000000000000003, 0x8000000000000000},
      {0x3fd2b66f6ea8f3b1, 2}, {0x3cea59789c79d441, 0x6f32f1ef8b18a2bc},  // 3^80
      {0, 1}, {ones - 1, ones},                          // even
      {ones, ones, ones, ones}, {ones, ones, ones, ones >> 1},  // 2^256 - 1, 2^255 - 1
      {0x9e3779b97f4a7c15, 0xd5a1b3c4e6f70819, 0x0123456789abcdef, 0x8000000000000000},
      {0xfedcba9876543211, 0, 0, 1},
      {0x4644e3998d6db881, 0xb4f9165c9ede434e, 0x34550e63d9bb9c14, 0x304d37f120d696c8},  // 3^160
      {2, 0, 0, 1}};                                     // even
  std::vector<Mpz> exponents;
  for (long v : {0L, 1L, 2L, 3L}) exponents.push_back(Mpz(v));
  for (unsigned bits : {7u, 8u, 25u, 26u, 64u, 81u, 82u, 241u, 242u, 673u, 674u, 1000u}) {
    Mpz allOnes, topBit;
    mpz_setbit(topBit.get(), bits - 1);
    mpz_mul_2exp(allOnes.get(), Mpz(1).get(), bits);
    mpz_sub_ui(allOnes.get(), allOnes.get(), 1);
    exponents.push_back(allOnes);
    exponents.push_back(topBit);
  }
  exponents.push_back(mpzOfWords({0x123456789abcdef1, 0, 0, 0x5a5a5a5a5a5a5a5a}));
  exponents.push_back(mpzOfWords({0, 0, 1}));
  // An exponent array with zero words above its value is that value.
  const WordArray untrimmed = withNewWordArray(3, [](MutableWordArray& a) {
    a[0] = 0x8badf00d;
    a[1] = a[2] = 0;
  });
  for (const Words& mw : moduli) {
    const Mpz mm = mpzOfWords(mw);
    const WordArray m = magnitudeFromMpz(mm.get());
    const Natural nm = naturalFromBigNat(m);
    std::vector<Mpz> bases;
    for (Word b : {Word{0}, Word{1}, Word{2}, Word{3}, Word{15}, ones, Word{0x9e3779b97f4a7c15}})
      bases.push_back(mpzOfWords({b}));
    for (long d : {-1L, 0L, 1L}) {
      Mpz v = mm;
      if (d < 0) mpz_sub_ui(v.get(), v.get(), 1);
      if (d > 0) mpz_add_ui(v.get(), v.get(), 1);
      bases.push_back(v);
    }
    bases.push_back(mpzOfWords({1, 2, 3}));
    bases.push_back(mpzOfWords({0, 0, 1}));
    bases.push_back(mpzOfWords(Words(62, 0x5555555555555555)));
    bases.push_back(mpzOfWords(Words(63, ones)));
    Mpz multiple;
    mpz_mul(multiple.get(), mm.get(), mpzOfWords({0x0123456789abcdef, 0x77}).get());
    bases.push_back(multiple);
    for (const Mpz& mb : bases) {
      const WordArray b = magnitudeFromMpz(mb.get());
      for (const Mpz& me : exponents) {
        const WordArray e = magnitudeFromMpz(me.get());
        SCOPED_TRACE("m=" + mm.str() + " b=" + mb.str() + " e=" + me.str());
        Mpz expected, expectedNeg, negB;
        mpz_powm(expected.get(), mb.get(), me.get(), mm.get());
        mpz_neg(negB.get(), mb.get());
        mpz_powm(expectedNeg.get(), negB.get(), me.get(), mm.get());
        if (mw.size() == 1) {
          EXPECT_EQ(toMpz(bigNatFromWord(bigNatPowModWord(b, e, mw[0]))).str(), expected.str());
        }
        EXPECT_VALUE(bigNatPowMod(b, e, m), expected);
        EXPECT_VALUE(naturalPowMod(naturalFromBigNat(b), naturalFromBigNat(e), nm), expected);
        const Integer ie = integerFromNatural(naturalFromBigNat(e));
        std::optional<Natural> p = integerPowMod(integerFromBigNat(b), ie, nm);
        std::optional<Natural> pn = integerPowMod(integerFromBigNatNeg(b), ie, nm);
        ASSERT_TRUE(p.has_value() && pn.has_value());
        EXPECT_VALUE(*p, expected);
        EXPECT_VALUE(*pn, expectedNeg);
      }
      Mpz expected;
      mpz_powm(expected.get(), mb.get(), Mpz(0x8badf00d).get(), mm.get());
      EXPECT_VALUE(bigNatPowMod(b, untrimmed, m), expected);
      if (mw.size() == 1) {
        EXPECT_EQ(toMpz(bigNatFromWord(bigNatPowModWord(b, untrimmed, mw[0]))).str(), expected.str());
      }
    }
  }
}

TEST(Differential, IntegerBitsAndDoubles) {
  Gen g(6);
  for (int round = 0; round < kRounds * 2; ++round) {
    Integer x = g.integer(), y = g.integer();
    Mpz mx = toMpz(x), my = toMpz(y);
    Word n = g.raw() % 300;
    EXPECT_VALUE(x & y, op([&](mpz_ptr r) { mpz_and(r, mx.get(), my.get()); }));
    EXPECT_VALUE(x | y, op([&](mpz_ptr r) { mpz_ior(r, mx.get(), my.get()); }));
    EXPECT_VALUE(x ^ y, op([&](mpz_ptr r) { mpz_xor(r, mx.get(), my.get()); }));
    EXPECT_VALUE(~x, op([&](mpz_ptr r) { mpz_com(r, mx.get()); }));
    EXPECT_VALUE(x << n, op([&](mpz_ptr r) { mpz_mul_2exp(r, mx.get(), n); }));
    EXPECT_VALUE(x >> n, op([&](mpz_ptr r) { mpz_fdiv_q_2exp(r, mx.get(), n); }));
    EXPECT_EQ(integerTestBitHash(x, n), mpz_tstbit(mx.get(), n));
    Word big = n + (g.raw() % 2 ? 0 : 5000);
    EXPECT_EQ(integerTestBitHash(x, big), mpz_tstbit(mx.get(), big));
    Mpz absx = op([&](mpz_ptr r) { mpz_abs(r, mx.get()); });
    Int pc = mpz_sgn(mx.get()) == 0 ? 0 : static_cast<Int>(mpz_popcount(absx.get()));
    EXPECT_EQ(integerPopCount(x), mpz_sgn(mx.get()) < 0 ? -pc : pc);

    // IS values as the machine converts them; the others truncate (mpz_get_d).
    double expected = x.isSmall() ? static_cast<double>(x.smallValue())
                                   : (x.form() == Integer::Form::IN ? -1.0 : 1.0) *
                                         ardeck::test::engineDouble(x.magnitude(), 0, std::fabs(mpz_get_d(mx.get())));
    EXPECT_EQ(integerEncodeDouble(x, 0), expected);
    EXPECT_EQ(integerEncodeFloat(x, 0), static_cast<float>(expected));
    if (!x.isSmall()) {
      long ex;
      double d = mpz_get_d_2exp(&ex, mx.get());
      EXPECT_EQ(integerEncodeDouble(x, -7), (x.form() == Integer::Form::IN ? -1.0 : 1.0) *
                                               ardeck::test::engineDouble(x.magnitude(), -7,
                                                                          std::fabs(std::ldexp(d, static_cast<int>(ex - 7)))));
    }
    if (mpz_sgn(mx.get()) > 0) {
      EXPECT_EQ(integerLog2(x), mpz_sizeinbase(mx.get(), 2) - 1);
    }
    if (mpz_sgn(mx.get()) != 0) {
      EXPECT_EQ(integerSizeInBase(2, x), mpz_sizeinbase(mx.get(), 2));
    }

    // The image of the magnitude: mpz_export's bytes, and nothing past them.
    unsigned char buf[8 * 72 + 8], ref[8 * 72];
    for (int be : {0, 1}) {
      std::memset(buf, 0xAA, sizeof buf);
      Word count = integerToAddr(x, buf, be);
      std::size_t refCount = 0;
      if (mpz_sgn(absx.get()) != 0) mpz_export(ref, &refCount, be ? 1 : -1, 1, 0, 0, absx.get());
      ASSERT_EQ(count, refCount);
      EXPECT_EQ(std::memcmp(buf, ref, count), 0);
      for (std::size_t i = count; i < sizeof buf; ++i) EXPECT_EQ(buf[i], 0xAA);
      EXPECT_VALUE(integerFromAddr(count, buf, be), absx);
    }
  }
}

}  // namespace
