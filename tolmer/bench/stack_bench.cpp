// Decoding a stack of n frames held in one chunk, beside the same frames
// spread over chunks of 100 frames each: the time per frame and the bytes
// the decoded value holds per frame should not depend on the chunk count.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

#include "runtime/heap.hpp"
#include "tolmer/stack_decoder.hpp"

namespace {

constexpr std::uint32_t kFramesPerChunk = 100;

// n frames in chunks of `perChunk` (update frames, each chunk ended by an
// underflow frame, the last by a stop frame), built once per shape.
rt::StackSnapshot stackOf(std::uint32_t n, std::uint32_t perChunk) {
  struct Built {
    rt::Heap heap;
    rt::StackSnapshot snapshot;
  };
  static std::map<std::pair<std::uint32_t, std::uint32_t>, std::unique_ptr<Built>> cache;
  auto& b = cache[{n, perChunk}];
  if (!b) {
    b = std::make_unique<Built>();
    rt::Heap& h = b->heap;
    rt::HeapRef x = h.constr(h.conInfo(0, 0, "p:M.X", 0), {}, {});
    rt::InfoPtr update = h.standardFrameInfo(rt::kind::UPDATE_FRAME);
    rt::InfoPtr under = h.standardFrameInfo(rt::kind::UNDERFLOW_FRAME);
    rt::HeapRef next = 0;
    for (std::uint32_t left = n; left > 0;) {
      std::uint32_t frames = left < perChunk ? left : perChunk;
      rt::HeapRef c = h.stack(2 * frames);
      if (next)
        h.pushFrame(c, under, {next});
      else
        h.pushFrame(c, h.standardFrameInfo(rt::kind::STOP_FRAME), {});
      for (std::uint32_t f = 1; f < frames; ++f) h.pushFrame(c, update, {x});
      next = c;
      left -= frames;
    }
    b->snapshot = h.snapshot(next);
  }
  return b->snapshot;
}

// Bytes in use from malloc, the large blocks it maps included.
std::size_t heapInUse() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void decodeFrames(benchmark::State& state, std::uint32_t perChunk) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  rt::StackSnapshot s = stackOf(n, perChunk);
  double held = 0;
  for (auto _ : state) {
    std::size_t before = heapInUse();
    tolmer::StgStackClosure d = tolmer::decodeStack(s);
    held = static_cast<double>(heapInUse() - before);
    benchmark::DoNotOptimize(d.ssc_stack.size());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * n);
  state.SetComplexityN(n);
  state.counters["bytes_per_frame"] = held / n;
  state.counters["ns_per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * n,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_DecodeStackOneChunk(benchmark::State& state) { decodeFrames(state, ~std::uint32_t{0}); }
void BM_DecodeStackChunksOf100(benchmark::State& state) { decodeFrames(state, kFramesPerChunk); }

BENCHMARK(BM_DecodeStackOneChunk)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_DecodeStackChunksOf100)->RangeMultiplier(10)->Range(1'000, 1'000'000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
