#pragma once
// What the benchmark rows share across the translation units that build them.
// Nothing here names the number library: the rows of the library are compiled
// once per engine, each copy in its own namespace, from the same source.
#include <benchmark/benchmark.h>

#include <array>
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

// The operands of one operation at one size: up to three values.  A row whose
// work branches on the values' bits (a gcd, a power, a division) would let
// the branch predictor learn one pair repeated, so such rows also carry
// further sets of the same shape in `sets` (every set, this one first), and
// their loops take the next set on each iteration.
struct Operands : std::vector<Value> {
  using std::vector<Value>::vector;
  std::vector<std::vector<Value>> sets;
};

inline std::size_t setCount(const Operands& o) { return o.sets.empty() ? 1 : o.sets.size(); }
inline const std::vector<Value>& setAt(const Operands& o, std::size_t k) { return o.sets.empty() ? o : o.sets[k]; }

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

// Every operand set converted by `convert` into an array of T.
template <class T, class C>
std::vector<std::array<T, 3>> convertedSets(const Operands& o, C convert) {
  std::vector<std::array<T, 3>> sets(setCount(o));
  for (std::size_t k = 0; k < sets.size(); ++k) {
    const std::vector<Value>& set = setAt(o, k);
    for (std::size_t i = 0; i < set.size(); ++i) sets[k][i] = convert(set[i]);
  }
  return sets;
}

// The loop over prepared operand sets: f(set) on the next set each
// iteration; with one set, the loop above with the set kept beside it.
template <class S, class F>
Runner loopOver(std::vector<S> sets, F f) {
  if (sets.size() == 1) return loop([v = std::move(sets[0]), f]() mutable { f(v); });
  return [sets = std::move(sets), f](benchmark::State& st) mutable {
    std::size_t i = 0;
    for (auto _ : st) {
      f(sets[i]);
      if (++i == sets.size()) i = 0;
    }
  };
}

// The library's rows, by operation name.
using Rows = std::map<std::string, Prepare>;

}  // namespace benchkit
