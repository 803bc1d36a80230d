// Display and reading beside the standard library's own conversions of the
// same values (std::to_chars / std::from_chars, snprintf), which do less work
// (no escapes, no precedence, no lexer) and so bound what is reachable.
//
//   lumostd_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "lumo/read.hpp"
#include "lumo/show.hpp"

namespace {

std::vector<double> sampleDoubles() {
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  std::uniform_int_distribution<int> exp10(-12, 12);
  std::vector<double> v(1024);
  for (auto& d : v) d = mant(rng) * std::pow(10.0, exp10(rng));
  return v;
}

// Text of the kind target descriptions carry: paths and flags, a few escapes.
std::string sampleText() {
  std::string s;
  for (int i = 0; i < 64; ++i) s += "/usr/lib/gcc/x86_64-linux-gnu/12/include \"-fPIC\"\t";
  return s;
}

void BM_ShowDouble(benchmark::State& state) {
  auto values = sampleDoubles();
  std::string out;
  for (auto _ : state) {
    out.clear();
    for (double d : values) lumo::showsPrec(out, 0, d);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_ShowDouble);

void BM_PeerToCharsDouble(benchmark::State& state) {
  auto values = sampleDoubles();
  std::string out;
  char buf[64];
  for (auto _ : state) {
    out.clear();
    for (double d : values) {
      auto r = std::to_chars(buf, buf + sizeof buf, d);
      out.append(buf, r.ptr);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_PeerToCharsDouble);

void BM_PeerSnprintfDouble(benchmark::State& state) {
  auto values = sampleDoubles();
  std::string out;
  char buf[64];
  for (auto _ : state) {
    out.clear();
    for (double d : values) out.append(buf, static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%.17g", d)));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_PeerSnprintfDouble);

void BM_ShowStringLiteral(benchmark::State& state) {
  std::string text = sampleText();
  std::string out;
  for (auto _ : state) {
    out.clear();
    lumo::showStringLiteral(out, text);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ShowStringLiteral);

// The peer: a plain copy of the same bytes, the floor for any escaping.
void BM_PeerCopyString(benchmark::State& state) {
  std::string text = sampleText();
  std::string out;
  for (auto _ : state) {
    out.clear();
    out += '"';
    out += text;
    out += '"';
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_PeerCopyString);

void BM_ReadStringLiteral(benchmark::State& state) {
  std::string shown = lumo::show(sampleText());
  for (auto _ : state) {
    auto v = lumo::read<std::string>(shown);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * shown.size()));
}
BENCHMARK(BM_ReadStringLiteral);

void BM_ReadDoubleList(benchmark::State& state) {
  std::string shown = lumo::show(sampleDoubles());
  for (auto _ : state) {
    auto v = lumo::read<std::vector<double>>(shown);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 1024));
}
BENCHMARK(BM_ReadDoubleList);

// The peer: from_chars over the same numbers, split at the commas by hand.
void BM_PeerFromCharsDoubleList(benchmark::State& state) {
  std::string shown;
  char buf[64];
  for (double d : sampleDoubles()) {
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    shown.append(buf, r.ptr);
    shown += ',';
  }
  for (auto _ : state) {
    std::vector<double> v;
    const char* p = shown.data();
    const char* end = p + shown.size();
    while (p < end) {
      double d;
      p = std::from_chars(p, end, d).ptr + 1;
      v.push_back(d);
    }
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 1024));
}
BENCHMARK(BM_PeerFromCharsDoubleList);

// Redundant parentheses around one value: the work grows with the text, from a
// thousand pairs to a million (Complexity reports the fitted order).
void BM_ReadParenthesisedInt(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string text = std::string(n, '(') + "7" + std::string(n, ')');
  for (auto _ : state) benchmark::DoNotOptimize(lumo::read<int>(text));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadParenthesisedInt)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();

// A pair's own "(" inside the redundant ones.
void BM_ReadParenthesisedPair(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const std::string text = std::string(n, '(') + "(1,2)" + std::string(n, ')');
  for (auto _ : state) benchmark::DoNotOptimize((lumo::read<std::pair<int, int>>(text)));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadParenthesisedPair)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();

}  // namespace
