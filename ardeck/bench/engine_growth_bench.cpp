// The portable engine against the GMP engine, through the engine interface,
// for the operations whose cost grows faster than the operands: mul, quotRem
// (a dividend of 2n words by n words), gcd and gcdExt, at 1 to 16384 limbs.
// Names are <operation>/<engine>/<limbs>.  After the usual output a table gives
// native / gmp for each operation and size, from the medians when the run
// repeats (--benchmark_repetitions=5) and from the single times otherwise.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "backend/engine.hpp"

namespace {

using namespace ardeck;
namespace eg = ardeck::backend::gmp;
namespace en = ardeck::backend::native;

constexpr std::size_t kSizes[] = {1, 4, 16, 64, 256, 1024, 4096, 16384};

// n random words, the top one non-zero; the same seed gives the same operand.
WordArray operand(std::size_t n, unsigned seed) {
  std::mt19937_64 rng(seed * 1000003u + n);
  return withNewWordArray(n, [&](MutableWordArray& m) {
    for (std::size_t i = 0; i < n; ++i) m[i] = rng();
    if (m[n - 1] == 0) m[n - 1] = 1;
  });
}

struct Pair {
  WordArray a, b;
};

Pair operands(const std::string& op, std::size_t n) {
  if (op == "quotRem") return {operand(2 * n, 1), operand(n, 2)};
  return {operand(n, 1), operand(n, 2)};
}

template <bool Native>
void mul(benchmark::State& st) {
  std::size_t n = static_cast<std::size_t>(st.range(0));
  Pair p = operands("mul", n);
  for (auto _ : st) {
    MutableWordArray r = newWordArray(2 * n);
    if constexpr (Native) en::bignat_mul(r, p.a, p.b);
    else eg::bignat_mul(r, p.a, p.b);
    benchmark::DoNotOptimize(r.data());
  }
}

template <bool Native>
void quotRem(benchmark::State& st) {
  std::size_t n = static_cast<std::size_t>(st.range(0));
  Pair p = operands("quotRem", n);
  for (auto _ : st) {
    MutableWordArray q = newWordArray(n + 1), r = newWordArray(n);
    if constexpr (Native) en::bignat_quotrem(q, r, p.a, p.b);
    else eg::bignat_quotrem(q, r, p.a, p.b);
    benchmark::DoNotOptimize(q.data());
    benchmark::DoNotOptimize(r.data());
  }
}

template <bool Native>
void gcd(benchmark::State& st) {
  std::size_t n = static_cast<std::size_t>(st.range(0));
  Pair p = operands("gcd", n);
  for (auto _ : st) {
    MutableWordArray r = newWordArray(n);
    if constexpr (Native) en::bignat_gcd(r, p.a, p.b);
    else eg::bignat_gcd(r, p.a, p.b);
    benchmark::DoNotOptimize(r.data());
  }
}

template <bool Native>
void gcdExt(benchmark::State& st) {
  std::size_t n = static_cast<std::size_t>(st.range(0));
  Pair p = operands("gcdExt", n);
  // Of different signs, as the extended gcd is most often called (inverses).
  Integer a = integerFromBigNat(p.a), b = integerNegate(integerFromBigNat(p.b));
  for (auto _ : st) {
    Integer g, x, y;
    if constexpr (Native) en::integer_gcde(a, b, g, x, y);
    else eg::integer_gcde(a, b, g, x, y);
    benchmark::DoNotOptimize(g);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
  }
}

void sizes(benchmark::internal::Benchmark* b) {
  for (std::size_t n : kSizes) b->Arg(static_cast<int64_t>(n));
  b->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(mul<false>)->Name("mul/gmp")->Apply(sizes);
BENCHMARK(mul<true>)->Name("mul/native")->Apply(sizes);
BENCHMARK(quotRem<false>)->Name("quotRem/gmp")->Apply(sizes);
BENCHMARK(quotRem<true>)->Name("quotRem/native")->Apply(sizes);
BENCHMARK(gcd<false>)->Name("gcd/gmp")->Apply(sizes);
BENCHMARK(gcd<true>)->Name("gcd/native")->Apply(sizes);
BENCHMARK(gcdExt<false>)->Name("gcdExt/gmp")->Apply(sizes);
BENCHMARK(gcdExt<true>)->Name("gcdExt/native")->Apply(sizes);

namespace {

// The console output, and the times kept for the ratio table at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      const std::string& fn = r.run_name.function_name;  // "<op>/<engine>"
      std::size_t slash = fn.find('/');
      if (slash == std::string::npos) continue;
      Key k{fn.substr(0, slash), std::stol(r.run_name.args)};
      auto& slot = fn.substr(slash + 1) == "native" ? times_[k].second : times_[k].first;
      // A median replaces a single run; single runs keep the last.
      if (median || !haveMedian_.count({fn, k.second})) slot = r.GetAdjustedRealTime();
      if (median) haveMedian_.insert({fn, k.second});
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-8s %7s %14s %14s %8s\n", "op", "limbs", "gmp", "native", "ratio");
    for (const auto& [k, t] : times_) {
      if (t.first <= 0 || t.second <= 0) continue;
      std::printf("%-8s %7ld %14.3f %14.3f %7.2fx\n", k.first.c_str(), k.second, t.first, t.second,
                  t.second / t.first);
    }
  }

 private:
  using Key = std::pair<std::string, long>;
  std::map<Key, std::pair<double, double>> times_;
  std::set<std::pair<std::string, long>> haveMedian_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
