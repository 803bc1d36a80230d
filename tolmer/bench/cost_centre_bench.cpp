// Cost-centre structures of growing size, 10^3 to 10^6: reading, printing,
// comparing and freeing a chain of parents, a chain of children reached
// through index tables, and one index table with many entries.  Beside them,
// a plain walk over the same memory (one load per stack) shows the cost of
// merely visiting it; every row should grow linearly (BigO "N").
//
//   tolmer_bench --benchmark_filter='Parents|Children|Entries'
//                --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/heap.hpp"
#include "tolmer/peek_prof_info.hpp"

namespace {

namespace pp = tolmer::prof_info_enabled;
using tolmer::Addr;
using tolmer::CostCentreStack;
using tolmer::Opt;

enum Shape { kParents, kChildren, kEntries };

// The runtime's structures at their byte offsets, in a heap that never moves.
struct Structures {
  rt::Heap heap;
  std::uintptr_t top = 0;

  static void put(std::byte* base, std::size_t off, std::uint64_t v) { std::memcpy(base + off, &v, 8); }
  static std::uintptr_t addr(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }

  std::byte* stack(std::int64_t id, std::byte* cc) {
    std::byte* s = heap.allocate(96);
    std::memset(s, 0, 96);
    put(s, 0, static_cast<std::uint64_t>(id));
    put(s, 8, addr(cc));
    return s;
  }
  std::byte* entry(std::byte* cc, std::byte* child, std::byte* next) {
    std::byte* e = heap.allocate(32);
    std::memset(e, 0, 32);
    put(e, 0, addr(cc));
    put(e, 8, addr(child));
    put(e, 16, addr(next));
    return e;
  }

  Structures(Shape shape, std::int64_t n) {
    std::byte* cc = heap.allocate(64);
    std::memset(cc, 0, 64);
    put(cc, 8, addr(heap.cString("f")));
    put(cc, 16, addr(heap.cString("M")));
    std::byte* first = stack(0, cc);
    std::byte* prev = first;
    switch (shape) {
      case kParents:  // read from the deepest; every root is the first stack
        for (std::int64_t i = 1; i < n; ++i) {
          std::byte* s = stack(i, cc);
          put(s, 16, addr(prev));
          put(s, 32, addr(first));
          prev = s;
        }
        top = addr(prev);
        break;
      case kChildren:  // read from the first; each child's parent points back
        for (std::int64_t i = 1; i < n; ++i) {
          std::byte* s = stack(i, cc);
          put(s, 16, addr(prev));
          put(prev, 24, addr(entry(cc, s, nullptr)));
          prev = s;
        }
        top = addr(first);
        break;
      case kEntries: {  // one table of n-1 entries, each with a leaf child
        std::byte* next = nullptr;
        for (std::int64_t i = 1; i < n; ++i) next = entry(cc, stack(i, cc), next);
        put(first, 24, addr(next));
        top = addr(first);
        break;
      }
    }
  }
};

void growth(benchmark::internal::Benchmark* b) {
  b->RangeMultiplier(10)->Range(1000, 1000000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

void BM_WalkParents(benchmark::State& state) {
  Structures s(kParents, state.range(0));
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::uintptr_t a = s.top; a; std::memcpy(&a, reinterpret_cast<const void*>(a + 16), 8)) {
      std::uint64_t id;
      std::memcpy(&id, reinterpret_cast<const void*>(a), 8);
      sum += id;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetComplexityN(state.range(0));
}

template <Shape kShape>
void BM_Read(benchmark::State& state) {
  Structures s(kShape, state.range(0));
  for (auto _ : state) {
    Opt<CostCentreStack> r = pp::peekTopCCS(Addr{s.top});
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    r = {};
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}

template <Shape kShape>
void BM_Free(benchmark::State& state) {
  Structures s(kShape, state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Opt<CostCentreStack> r = pp::peekTopCCS(Addr{s.top});
    state.ResumeTiming();
    r = {};
    benchmark::DoNotOptimize(r);
  }
  state.SetComplexityN(state.range(0));
}

template <Shape kShape>
void BM_Show(benchmark::State& state) {
  Structures s(kShape, state.range(0));
  Opt<CostCentreStack> r = pp::peekTopCCS(Addr{s.top});
  // One print ahead of the timing, so that the text's buffer is in place and
  // the loop measures the printing rather than the growth of a string of
  // hundreds of megabytes.
  std::string out;
  tolmer::showsPrec(out, 0, *r);
  for (auto _ : state) {
    out.clear();
    tolmer::showsPrec(out, 0, *r);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetComplexityN(state.range(0));
  state.counters["bytes"] = static_cast<double>(out.size());
}

template <Shape kShape>
void BM_Compare(benchmark::State& state) {
  Structures s(kShape, state.range(0));
  Opt<CostCentreStack> a = pp::peekTopCCS(Addr{s.top});
  Opt<CostCentreStack> b = pp::peekTopCCS(Addr{s.top});  // equal, no cell shared but cost centres
  for (auto _ : state) {
    bool same = *a == *b;
    benchmark::DoNotOptimize(same);
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_WalkParents)->Apply(growth);
BENCHMARK(BM_Read<kParents>)->Name("BM_ReadParents")->Apply(growth);
BENCHMARK(BM_Read<kChildren>)->Name("BM_ReadChildren")->Apply(growth);
BENCHMARK(BM_Read<kEntries>)->Name("BM_ReadEntries")->Apply(growth);
BENCHMARK(BM_Show<kParents>)->Name("BM_ShowParents")->Apply(growth);
BENCHMARK(BM_Show<kChildren>)->Name("BM_ShowChildren")->Apply(growth);
BENCHMARK(BM_Show<kEntries>)->Name("BM_ShowEntries")->Apply(growth);
BENCHMARK(BM_Compare<kParents>)->Name("BM_CompareParents")->Apply(growth);
BENCHMARK(BM_Compare<kChildren>)->Name("BM_CompareChildren")->Apply(growth);
BENCHMARK(BM_Compare<kEntries>)->Name("BM_CompareEntries")->Apply(growth);
BENCHMARK(BM_Free<kParents>)->Name("BM_FreeParents")->Apply(growth);
BENCHMARK(BM_Free<kChildren>)->Name("BM_FreeChildren")->Apply(growth);
BENCHMARK(BM_Free<kEntries>)->Name("BM_FreeEntries")->Apply(growth);

}  // namespace
