// Growth of the operations that a report generator repeats: tables joined
// one cell at a time, deep debugging views, and lists joined at either end.
// Each runs at 10^3 ... 10^6; a linear operation keeps its time per item
// (items_per_second, or bytes_per_second for the debugging view) flat
// across the sizes.
#include <benchmark/benchmark.h>

#include <string>

#include "vellum/vellum.hpp"

namespace {

using namespace vellum;
using namespace vellum::strict::vocabulary;

enum Join { AboveAppend, AbovePrepend, BesideAppend, BesidePrepend };

// Builds the table pair by pair, renders it compactly and drops it.
void BM_PairwiseTable(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const auto join = static_cast<Join>(state.range(1));
  for (auto _ : state) {
    HtmlTable t = cell(td << "0");
    for (int i = 1; i < n; ++i) {
      const Html c = td << "x";
      switch (join) {
        case AboveAppend: t = t / c; break;
        case AbovePrepend: t = c / t; break;
        case BesideAppend: t = t | c; break;
        case BesidePrepend: t = c | t; break;
      }
    }
    std::string out = showHtmlFragment(t);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// debugHtml of n nested divs, rendered compactly.
void BM_DebugNested(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  Html h = toHtml("core");
  for (int i = 0; i < n; ++i) h = thediv << h;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string out = showHtmlFragment(debugHtml(h));
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// h = x + h (prepend) or h = h + x (append), n times.
void BM_JoinLoop(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const bool prepend = state.range(1) != 0;
  const Html x = toHtml("x");
  for (auto _ : state) {
    Html h;
    for (int i = 0; i < n; ++i) h = prepend ? x + h : h + x;
    benchmark::DoNotOptimize(h);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void sizesAndKinds(benchmark::internal::Benchmark* b, int kinds) {
  for (int k = 0; k < kinds; ++k) {
    for (int n = 1000; n <= 1000000; n *= 10) b->Args({n, k});
  }
}

BENCHMARK(BM_PairwiseTable)->Apply([](auto* b) { sizesAndKinds(b, 4); })->ArgNames({"n", "join"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DebugNested)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinLoop)->Apply([](auto* b) { sizesAndKinds(b, 2); })->ArgNames({"n", "prepend"})->Unit(benchmark::kMillisecond);

}  // namespace
