// The older interface beside the same work done with Ardeck directly (what
// the layer costs) and with GMP's mpz (the peer), on operands of 1, 4 and 32
// words.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "pellow/internals.hpp"

namespace {

using namespace pellow;

std::vector<Word> randomWords(std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::vector<Word> w(n);
  for (Word& x : w) x = rng();
  w.back() |= Word{1} << 63;
  return w;
}
BigNat bigNatOf(const std::vector<Word>& w) {
  return BigNat{ardeck::withNewWordArray(w.size(), [&](ardeck::MutableWordArray& m) {
    std::memcpy(m.data(), w.data(), w.size() * 8);
  })};
}
struct MpzOf {
  explicit MpzOf(const std::vector<Word>& w) {
    mpz_init(z);
    mpz_import(z, w.size(), -1, 8, 0, 0, w.data());
  }
  ~MpzOf() { mpz_clear(z); }
  mpz_t z;
};

void Args(benchmark::internal::Benchmark* b) { b->Arg(1)->Arg(4)->Arg(32); }

// Two operands of s.range(0) words (the larger first where asked, as a
// subtraction needs) and one call of `op` on them per iteration.
template <class Op>
void bigNatBinary(benchmark::State& s, Op op, bool largerFirst = false) {
  BigNat a = bigNatOf(randomWords(s.range(0), 1)), b = bigNatOf(randomWords(s.range(0), 2));
  if (largerFirst && compareBigNat(a, b) == Ordering::LT) std::swap(a, b);
  for (auto _ : s) benchmark::DoNotOptimize(op(a, b));
}
// The peer's side of the same: a fresh result per iteration, as the
// interface makes one.
template <class Op>
void mpzBinary(benchmark::State& s, Op op) {
  MpzOf a(randomWords(s.range(0), 1)), b(randomWords(s.range(0), 2));
  for (auto _ : s) {
    mpz_t r;
    mpz_init(r);
    op(r, a.z, b.z);
    benchmark::DoNotOptimize(r[0]._mp_d);
    mpz_clear(r);
  }
}

// ---- Addition ----
void BM_plusBigNat(benchmark::State& s) {
  bigNatBinary(s, [](const BigNat& a, const BigNat& b) { return plusBigNat(a, b); });
}
void BM_ardeck_bigNatAdd(benchmark::State& s) {
  bigNatBinary(s, [](const BigNat& a, const BigNat& b) { return ardeck::bigNatAdd(a.unBigNat, b.unBigNat); });
}
void BM_mpz_add(benchmark::State& s) { mpzBinary(s, mpz_add); }
BENCHMARK(BM_plusBigNat)->Apply(Args);
BENCHMARK(BM_ardeck_bigNatAdd)->Apply(Args);
BENCHMARK(BM_mpz_add)->Apply(Args);

// ---- Subtraction with its underflow test ----
void BM_minusBigNat(benchmark::State& s) {
  bigNatBinary(s, [](const BigNat& a, const BigNat& b) { return minusBigNat(a, b); }, true);
}
void BM_mpz_sub(benchmark::State& s) { mpzBinary(s, mpz_sub); }
BENCHMARK(BM_minusBigNat)->Apply(Args);
BENCHMARK(BM_mpz_sub)->Apply(Args);

// ---- Multiplication ----
void BM_timesBigNat(benchmark::State& s) {
  bigNatBinary(s, [](const BigNat& a, const BigNat& b) { return timesBigNat(a, b); });
}
void BM_mpz_mul(benchmark::State& s) { mpzBinary(s, mpz_mul); }
BENCHMARK(BM_timesBigNat)->Apply(Args);
BENCHMARK(BM_mpz_mul)->Apply(Args);

// ---- Counting and testing bits ----
void BM_popCountBigNat(benchmark::State& s) {
  BigNat a = bigNatOf(randomWords(s.range(0), 1));
  for (auto _ : s) benchmark::DoNotOptimize(popCountBigNat(a));
}
void BM_mpz_popcount(benchmark::State& s) {
  MpzOf a(randomWords(s.range(0), 1));
  for (auto _ : s) benchmark::DoNotOptimize(mpz_popcount(a.z));
}
BENCHMARK(BM_popCountBigNat)->Apply(Args);
BENCHMARK(BM_mpz_popcount)->Apply(Args);

void BM_testBitBigNat(benchmark::State& s) {
  BigNat a = bigNatOf(randomWords(s.range(0), 1));
  Word i = 0;
  for (auto _ : s) benchmark::DoNotOptimize(testBitBigNat(a, i++ & 2047));
}
void BM_mpz_tstbit(benchmark::State& s) {
  MpzOf a(randomWords(s.range(0), 1));
  Word i = 0;
  for (auto _ : s) benchmark::DoNotOptimize(mpz_tstbit(a.z, i++ & 2047));
}
BENCHMARK(BM_testBitBigNat)->Apply(Args);
BENCHMARK(BM_mpz_tstbit)->Apply(Args);

// ---- Byte images ----
void BM_exportBigNatToAddr(benchmark::State& s) {
  BigNat a = bigNatOf(randomWords(s.range(0), 1));
  std::vector<unsigned char> buf(8 * s.range(0));
  for (auto _ : s) benchmark::DoNotOptimize(exportBigNatToAddr(a, std::span(buf), 1));
}
void BM_mpz_export(benchmark::State& s) {
  MpzOf a(randomWords(s.range(0), 1));
  std::vector<unsigned char> buf(8 * s.range(0));
  for (auto _ : s) {
    std::size_t n = 0;
    // Whole big-endian words, most significant first: GMP's fastest way to
    // these bytes (a top word with leading zero bytes keeps them).
    benchmark::DoNotOptimize(mpz_export(buf.data(), &n, 1, 8, 1, 0, a.z));
  }
}
BENCHMARK(BM_exportBigNatToAddr)->Apply(Args);
BENCHMARK(BM_mpz_export)->Apply(Args);

void BM_importBigNatFromAddr(benchmark::State& s) {
  std::vector<Word> w = randomWords(s.range(0), 1);
  std::span<const std::byte> bytes = std::as_bytes(std::span(w));
  for (auto _ : s) benchmark::DoNotOptimize(importBigNatFromAddr(bytes, 0));
}
void BM_mpz_import(benchmark::State& s) {
  std::vector<Word> w = randomWords(s.range(0), 1);
  for (auto _ : s) {
    mpz_t r;
    mpz_init(r);
    mpz_import(r, w.size(), -1, 8, -1, 0, w.data());  // little-endian words, as the bytes are
    benchmark::DoNotOptimize(r[0]._mp_d);
    mpz_clear(r);
  }
}
BENCHMARK(BM_importBigNatFromAddr)->Apply(Args);
BENCHMARK(BM_mpz_import)->Apply(Args);

// ---- Modular power ----
void BM_powModInteger(benchmark::State& s) {
  Integer b = bigNatToInteger(bigNatOf(randomWords(s.range(0), 1)));
  Integer e = bigNatToInteger(bigNatOf(randomWords(s.range(0), 2)));
  Integer m = bigNatToInteger(bigNatOf(randomWords(s.range(0), 3)));
  for (auto _ : s) benchmark::DoNotOptimize(powModInteger(b, e, m));
}
void BM_mpz_powm(benchmark::State& s) {
  MpzOf b(randomWords(s.range(0), 1)), e(randomWords(s.range(0), 2)), m(randomWords(s.range(0), 3));
  for (auto _ : s) {
    mpz_t r;
    mpz_init(r);
    mpz_powm(r, b.z, e.z, m.z);
    benchmark::DoNotOptimize(r[0]._mp_d);
    mpz_clear(r);
  }
}
BENCHMARK(BM_powModInteger)->Arg(1)->Arg(4)->Arg(16);
BENCHMARK(BM_mpz_powm)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
