// Growth of display, comparison and freeing of record chains with the chain
// length, from a thousand to a million cells: each is one pass along the
// chain, so time per cell stays flat.
//
//   lumostd_bench --benchmark_filter=Chain --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "lumo/record.hpp"

namespace {

struct Cell {
  std::int64_t id = 0;
  lumo::Link<Cell> next;
  bool flag = false;
  LUMO_RECORD(Cell, id, (next, lumo::ChainLink), flag)
};

Cell chain(std::int64_t n) {
  lumo::Link<Cell> next;
  for (std::int64_t i = n; i-- > 1;) next = Cell{i, std::move(next), false};
  return Cell{0, std::move(next), false};
}

void BM_ChainShow(benchmark::State& state) {
  const Cell c = chain(state.range(0));
  std::string out;
  for (auto _ : state) {
    out.clear();
    using lumo::showsPrec;
    showsPrec(out, 0, c);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChainShow)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Unit(benchmark::kMillisecond);

void BM_ChainCompare(benchmark::State& state) {
  const Cell a = chain(state.range(0));
  const Cell b = chain(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(a <=> b);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChainCompare)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Unit(benchmark::kMillisecond);

void BM_ChainFree(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Cell* c = new Cell(chain(state.range(0)));
    state.ResumeTiming();
    delete c;
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ChainFree)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace
