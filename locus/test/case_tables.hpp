#pragma once
// Tables of example cases over the character-string modules, whose operations
// share one signature per kind.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace locus::test {

using Str = std::string;
using Arg = std::string_view;

struct UnaryCase {
  const char* op;
  Str (*f)(Arg);
  Arg in;
  Arg out;
};
struct BinaryCase {
  const char* op;
  Str (*f)(Arg, Arg);
  Arg a, b;
  Arg out;
};
struct PairCase {
  const char* op;
  std::pair<Str, Str> (*f)(Arg);
  Arg in;
  Arg first, second;
};
struct PredicateCase {
  const char* op;
  bool (*f)(Arg);
  Arg in;
  bool out;
};
struct BinaryPredicateCase {
  const char* op;
  bool (*f)(Arg, Arg);
  Arg a, b;
  bool out;
};
struct ListCase {
  const char* op;
  std::vector<Str> (*f)(Arg);
  Arg in;
  std::vector<Str> out;
};

inline void check(const std::vector<UnaryCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.f(c.in), c.out) << c.op << " [" << c.in << "]";
  }
}
inline void check(const std::vector<BinaryCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.f(c.a, c.b), c.out) << c.op << " [" << c.a << "] [" << c.b << "]";
  }
}
inline void check(const std::vector<PairCase>& cases) {
  for (const auto& c : cases) {
    const auto r = c.f(c.in);
    EXPECT_EQ(r.first, c.first) << c.op << " [" << c.in << "]";
    EXPECT_EQ(r.second, c.second) << c.op << " [" << c.in << "]";
  }
}
inline void check(const std::vector<PredicateCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.f(c.in), c.out) << c.op << " [" << c.in << "]";
  }
}
inline void check(const std::vector<BinaryPredicateCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.f(c.a, c.b), c.out) << c.op << " [" << c.a << "] [" << c.b << "]";
  }
}
inline void check(const std::vector<ListCase>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(c.f(c.in), c.out) << c.op << " [" << c.in << "]";
  }
}

}  // namespace locus::test

// A case row naming the operation it calls: OP(takeDirectory, "p", ".").
#define OP(f, ...) {#f, &MODULE::f, __VA_ARGS__}
