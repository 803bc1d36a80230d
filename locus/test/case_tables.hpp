#pragma once
// Tables of example cases over the character-string modules, whose operations
// share one signature per kind.  A row names the operation, its arguments and
// the expected result:
//   check(std::vector<UnaryCase>{OP(takeDirectory, "p", ".")});
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace locus::test {

using Str = std::string;
using Arg = std::string_view;

// The expected halves of a split, spelled as two plain values in a row.
struct PairOut {
  Arg first, second;
};

template <class Expected, class Result, class... In>
struct Case {
  const char* op;
  Result (*f)(In...);
  std::array<Arg, sizeof...(In)> in;
  Expected out;
};

using UnaryCase = Case<Arg, Str, Arg>;
using BinaryCase = Case<Arg, Str, Arg, Arg>;
using PairCase = Case<PairOut, std::pair<Str, Str>, Arg>;
using PredicateCase = Case<bool, bool, Arg>;
using BinaryPredicateCase = Case<bool, bool, Arg, Arg>;
using ListCase = Case<std::vector<Str>, std::vector<Str>, Arg>;

template <class Expected, class Result, class... In>
void check(const std::vector<Case<Expected, Result, In...>>& cases) {
  for (const auto& c : cases) {
    const Result got = std::apply([&](auto... args) { return c.f(args...); }, c.in);
    std::string where = c.op;
    for (Arg a : c.in) (where += " [").append(a) += "]";
    if constexpr (std::is_same_v<Expected, PairOut>) {
      EXPECT_EQ(got.first, c.out.first) << where;
      EXPECT_EQ(got.second, c.out.second) << where;
    } else {
      EXPECT_EQ(got, c.out) << where;
    }
  }
}

}  // namespace locus::test

// A case row naming the operation it calls: OP(takeDirectory, "p", ".").
#define OP(f, ...) {#f, &MODULE::f, __VA_ARGS__}
