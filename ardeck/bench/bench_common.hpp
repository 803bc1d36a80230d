#pragma once
// What the benchmark rows share across the translation units that build them.
// Nothing here names the number library: the rows of the library are compiled
// once per engine, each copy in its own namespace, from the same source.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace benchkit {

// A signed value as magnitude words, least significant first.
struct Value {
  std::vector<std::uint64_t> mag;
  bool neg = false;
};

// The operands of one operation at one size: up to three values.
using Operands = std::vector<Value>;

// One row: the whole timed loop, so that the body is inlined into the loop of
// every row alike and nothing but the operation runs per iteration.
using Runner = std::function<void(benchmark::State&)>;
// Prepares a row from its operands; an empty Runner leaves the row out.
using Prepare = std::function<Runner(const Operands&)>;

template <class F>
Runner loop(F f) {
  return [f](benchmark::State& st) mutable {
    for (auto _ : st) f();
  };
}

// The library's rows, by operation name.
using Rows = std::map<std::string, Prepare>;

}  // namespace benchkit
