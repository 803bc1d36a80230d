// The cost every fresh big-number result pays: allocate, fill, freeze, release.
#include <benchmark/benchmark.h>

#include <cstring>

#include "runtime/byte_array.hpp"

namespace {

void allocateFreezeRelease(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    rt::MutableByteArray m = rt::allocateByteArray(bytes);
    std::memset(m.data(), 0, bytes < 16 ? bytes : 16);
    rt::ByteArray a = std::move(m).freeze();
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(allocateFreezeRelease)->Arg(16)->Arg(32)->Arg(128)->Arg(1024);

}  // namespace
