// Integer arithmetic beside the same work with GMP's mpz: in place into a
// kept result, and into a fresh result each time.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <random>
#include <vector>

#include "ardeck/integer.hpp"

namespace {

using namespace ardeck;

// The same n and seed give the same words, which lets the Integer and mpz sides work on equal
// operands. n must be at least 1, as the last word is modified.
std::vector<Word> randomWords(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Word> w(n);
  for (Word& x : w) x = rng();
  // Setting bit 62 keeps the top word non-zero, so the value really fills n words; bit 63 stays
  // random.
  w.back() |= Word{1} << 62;
  return w;
}

Integer integerOfWords(std::size_t n, std::uint64_t seed) {
  // Only the first small operand comes from here; ardeckBinary supplies the second itself, as this
  // branch ignores the seed.
  if (n == 0) return integerFromInt64(123456789);
  std::vector<Word> w = randomWords(n, seed);
  return integerFromBigNat(withNewWordArray(n, [&](MutableWordArray& m) {
    for (std::size_t i = 0; i < n; ++i) m[i] = w[i];
  }));
}

struct MpzPair {
  mpz_t a, b, r;
  MpzPair(std::size_t n, std::uint64_t sa, std::uint64_t sb) {
    // All three are initialised before the early return below, because the destructor clears them
    // on either path.
    mpz_inits(a, b, r, nullptr);
    if (n == 0) {
      mpz_set_si(a, 123456789);
      mpz_set_si(b, 987654321);
      return;
    }
    std::vector<Word> wa = randomWords(n, sa), wb = randomWords(n, sb);
    // Least significant word first, eight bytes each in native byte order with no unused bits,
    // which matches the word order of integerOfWords.
    mpz_import(a, n, -1, 8, 0, 0, wa.data());
    mpz_import(b, n, -1, 8, 0, 0, wb.data());
  }
  ~MpzPair() { mpz_clears(a, b, r, nullptr); }
};

// range(0): limbs per operand, 0 meaning a small (one-word) value.
template <class Op>
void ardeckBinary(benchmark::State& st, Op op) {
  std::size_t n = static_cast<std::size_t>(st.range(0));
  // Seeds 1 and 2 and the two small constants must stay the same as in MpzPair, or the two sides
  // would time different numbers.
  Integer a = integerOfWords(n, 1), b = n == 0 ? integerFromInt64(987654321) : integerOfWords(n, 2);
  for (auto _ : st) {
    Integer r = op(a, b);
    benchmark::DoNotOptimize(r);
  }
}

// p.r lives across iterations, so once it has grown to fit the result its storage is reused and
// allocation drops out of the time.
template <class Op>
void mpzInPlace(benchmark::State& st, Op op) {
  MpzPair p(static_cast<std::size_t>(st.range(0)), 1, 2);
  for (auto _ : st) {
    op(p.r, p.a, p.b);
    benchmark::DoNotOptimize(p.r);
  }
}

// Initialising and clearing r inside the loop charges each iteration for the result's storage, as
// the Integer loop does with its own r.
template <class Op>
void mpzFresh(benchmark::State& st, Op op) {
  MpzPair p(static_cast<std::size_t>(st.range(0)), 1, 2);
  for (auto _ : st) {
    mpz_t r;
    mpz_init(r);
    op(r, p.a, p.b);
    benchmark::DoNotOptimize(r);
    mpz_clear(r);
  }
}

void BM_Add(benchmark::State& st) { ardeckBinary(st, [](const Integer& a, const Integer& b) { return a + b; }); }
void BM_AddMpzInPlace(benchmark::State& st) { mpzInPlace(st, mpz_add); }
void BM_AddMpzFresh(benchmark::State& st) { mpzFresh(st, mpz_add); }
void BM_Mul(benchmark::State& st) { ardeckBinary(st, [](const Integer& a, const Integer& b) { return a * b; }); }
void BM_MulMpzInPlace(benchmark::State& st) { mpzInPlace(st, mpz_mul); }
void BM_MulMpzFresh(benchmark::State& st) { mpzFresh(st, mpz_mul); }
void BM_Quot(benchmark::State& st) {
  // Squaring a gives a dividend about twice as long as b. The multiplication is timed too, so the
  // mpz row below also repeats it every time.
  ardeckBinary(st, [](const Integer& a, const Integer& b) { return integerQuot(a * a, b); });
}
void BM_QuotMpzInPlace(benchmark::State& st) {
  mpzInPlace(st, [](mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
    mpz_mul(r, a, a);
    mpz_tdiv_q(r, r, b);
  });
}
void BM_Gcd(benchmark::State& st) { ardeckBinary(st, [](const Integer& a, const Integer& b) { return integerGcd(a, b); }); }
void BM_GcdMpzInPlace(benchmark::State& st) { mpzInPlace(st, mpz_gcd); }
void BM_AndNeg(benchmark::State& st) {
  ardeckBinary(st, [](const Integer& a, const Integer& b) { return integerAnd(integerNegate(a), b); });
}
void BM_AndNegMpzInPlace(benchmark::State& st) {
  mpzInPlace(st, [](mpz_ptr r, mpz_srcptr a, mpz_srcptr b) {
    // The negation goes into r so that a keeps its value for the next iteration.
    mpz_neg(r, a);
    mpz_and(r, r, b);
  });
}

void BM_AddOverflowing(benchmark::State& st) {
  // The sum is 2^63, one more than a signed 64-bit word can hold, so every iteration takes the
  // overflowing case.
  Integer a = integerFromInt64(INT64_MAX), b = integerFromInt64(1);
  for (auto _ : st) {
    Integer r = a + b;
    benchmark::DoNotOptimize(r);
  }
}
void BM_AddInt64Checked(benchmark::State& st) {
  std::int64_t a = 123456789, b = 987654321;
  for (auto _ : st) {
    // This makes the compiler treat a as changed on each pass; otherwise it could compute the
    // constant sum 1111111110 once and leave nothing to time.
    benchmark::DoNotOptimize(a);
    std::int64_t r;
    bool o = __builtin_add_overflow(a, b, &r);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(o);
  }
}

#define SIZES Arg(0)->Arg(1)->Arg(2)->Arg(4)->Arg(16)->Arg(64)->Arg(1024)
BENCHMARK(BM_Add)->SIZES;
BENCHMARK(BM_AddMpzInPlace)->SIZES;
BENCHMARK(BM_AddMpzFresh)->SIZES;
BENCHMARK(BM_Mul)->SIZES;
BENCHMARK(BM_MulMpzInPlace)->SIZES;
BENCHMARK(BM_MulMpzFresh)->SIZES;
// Each mpz row needs the same sizes as its Integer row for the two to be compared.
BENCHMARK(BM_Quot)->Arg(0)->Arg(2)->Arg(16)->Arg(64);
BENCHMARK(BM_QuotMpzInPlace)->Arg(0)->Arg(2)->Arg(16)->Arg(64);
BENCHMARK(BM_Gcd)->Arg(0)->Arg(2)->Arg(16)->Arg(64);
BENCHMARK(BM_GcdMpzInPlace)->Arg(0)->Arg(2)->Arg(16)->Arg(64);
BENCHMARK(BM_AndNeg)->Arg(0)->Arg(4)->Arg(64);
BENCHMARK(BM_AndNegMpzInPlace)->Arg(0)->Arg(4)->Arg(64);
BENCHMARK(BM_AddOverflowing);
BENCHMARK(BM_AddInt64Checked);

}  // namespace
