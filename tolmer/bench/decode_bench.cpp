// Decoding a million constructor objects of the runtime heap, beside the
// runtime's own copy of the same objects (unpackClosure alone), which every
// decode starts with, and a plain memcpy of as many bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "runtime/heap.hpp"
#include "tolmer/closure_decoder.hpp"

namespace {

constexpr std::size_t kObjects = 1'000'000;

struct Objects {
  rt::Heap heap;
  std::vector<rt::HeapRef> refs;
  Objects() {
    rt::InfoPtr nil = heap.conInfo(0, 0, "base:OLVEX.Types.[]", 0);
    rt::InfoPtr cons = heap.conInfo(2, 0, "base:OLVEX.Types.:", 1);
    rt::InfoPtr box = heap.conInfo(0, 1, "base:OLVEX.Int.I64#", 0);
    rt::HeapRef tail = heap.constr(nil, {}, {});
    refs.reserve(kObjects);
    for (std::size_t i = 0; i < kObjects; ++i) {
      rt::HeapRef head = heap.constr(box, {}, {i});
      tail = heap.constr(cons, {head, tail}, {});
      refs.push_back(i % 2 ? head : tail);
    }
  }
};

Objects& objects() {
  static Objects o;
  return o;
}

void BM_DecodeConstructors(benchmark::State& state) {
  Objects& o = objects();
  for (auto _ : state) {
    std::size_t fields = 0;
    for (rt::HeapRef r : o.refs) {
      tolmer::Closure c = tolmer::getBoxedClosureData(tolmer::asBox(r));
      fields += tolmer::length(c);
    }
    benchmark::DoNotOptimize(fields);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kObjects));
}
BENCHMARK(BM_DecodeConstructors)->Unit(benchmark::kMillisecond);

void BM_UnpackOnly(benchmark::State& state) {
  Objects& o = objects();
  for (auto _ : state) {
    std::size_t words = 0;
    for (rt::HeapRef r : o.refs) words += rt::unpackClosure(r).heapRep.size();
    benchmark::DoNotOptimize(words);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kObjects));
}
BENCHMARK(BM_UnpackOnly)->Unit(benchmark::kMillisecond);

// A plain copy of as many bytes as the objects hold, in one block.
void BM_MemcpySameBytes(benchmark::State& state) {
  Objects& o = objects();
  std::size_t bytes = 0;
  for (rt::HeapRef r : o.refs) bytes += 8 * rt::measureClosure(r);
  std::vector<unsigned char> from(bytes, 1), to(bytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kObjects));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
