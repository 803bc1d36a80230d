/*
 * Pins down the rules that the probes build on: what is logged at each verbosity, how errors and
 * their contexts pile up, how alternatives are tried, and how values are shown and read back. The
 * actions are small lambdas and helpers that return a fixed result or failure, so no outside tool
 * runs. Log tests capture stderr around runM and compare it character by character, which makes
 * indentation and blank lines part of the contract. The final test covers lenses, which copy and
 * update nested structs.
 */
#include "quiven/context.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe_log.hpp"
#include "quiven/lens.hpp"
#include "quiven/utils.hpp"

namespace quiven {
namespace {

Env atVerbosity(std::int64_t v) { return Env{.verbosity = v}; }

// Runs the probe at the given verbosity and gives what it wrote to stderr.
template <class F>
std::string logOf(std::int64_t verbosity, F&& probe) {
  // Capturing has to start before runM, which writes as it goes. The result is discarded because
  // only the log matters here.
  testing::internal::CaptureStderr();
  (void)runM(atVerbosity(verbosity), probe);
  return testing::internal::GetCapturedStderr();
}

// Places one info line and one debug line at different depths, so a single run shows both the
// verbosity filter and the indentation.
Result<bool> nestedProbe(M& m) {
  return checking(m, "outer", [](M& m) -> Result<bool> {
    m.logInfo("inside outer");
    return checking(m, "inner", [](M& m) -> Result<bool> {
      m.logDebug("deep detail");
      return true;
    });
  });
}

TEST(Logging, NestedCheckingAtEachVerbosity) {
  struct Case {
    std::int64_t verbosity;
    std::string log;
  };
  // Level 0 is silent, level 1 adds the checking, found and info lines, and level 2 adds the
  // Entering and debug lines. A checking line is written at its caller's depth and its body one
  // step deeper: inner is indented by 2 and deep detail by 4.
  const std::vector<Case> cases = {
      {0, ""},
      {1,
       "checking outer...\n"
       "  inside outer\n"
       "  checking inner...\n"
       "  found inner: True\n"
       "found outer: True\n"},
      {2,
       "checking outer...\n"
       "Entering: checking outer\n"
       "  inside outer\n"
       "  checking inner...\n"
       "  Entering: checking inner\n"
       "    deep detail\n"
       "  found inner: True\n"
       "found outer: True\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(logOf(c.verbosity, nestedProbe), c.log) << c.verbosity;
}

TEST(Logging, FailedCheckingWritesNoFoundLineAndKeepsErrors) {
  auto probe = [](M& m) {
    return checking(m, "for thing", [](M& m) -> Result<Unit> {
      return withLogContext(m, "ctx", [](M& m) -> Result<Unit> { return m.throwE("broken"); });
    });
  };
  // The message is indented by 4 because it sits inside two contexts. That holds at level 1 too,
  // where the Entering line for ctx is not shown.
  EXPECT_EQ(logOf(1, probe), "checking for thing...\n    broken\n");
  EXPECT_EQ(logOf(2, probe),
            "checking for thing...\nEntering: checking for thing\n  Entering: ctx\n    broken\n");

  testing::internal::CaptureStderr();
  auto r = runM(atVerbosity(0), probe);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(r);
  // Silence in the log doesn't affect the error itself, whose contexts run from the innermost
  // outwards.
  EXPECT_EQ(r.errors(), (Errors{{"broken", {"ctx", "checking for thing"}}}));
}

TEST(Logging, MultiLineMessagesAndFoundValues) {
  auto probe = [](M& m) {
    // The logger appends its own newline, so text that already ends in one leaves a blank line
    // behind it.
    m.logInfo("two\nlines\n");
    // The last argument decides how the found value is displayed. This one returns the string as
    // it is, so its newline splits the found line in two; the default display would quote and
    // escape it.
    return checking(
        m, "multi", [](M&) -> Result<std::string> { return std::string("a\nb"); },
        [](const std::string& s) { return s; });
  };
  EXPECT_EQ(logOf(1, probe), "two\nlines\n\nchecking multi...\nfound multi: a\nb\n");
}

TEST(Logging, FoundLineShowsUnitAndStrings) {
  auto probe = [](M& m) {
    (void)checking(m, "unit", [](M&) -> Result<Unit> { return Unit{}; });
    // The default display escapes the quote and the newline and writes é by its code point, 233.
    return checking(m, "str", [](M&) -> Result<std::string> { return std::string("q\"é\n"); });
  };
  EXPECT_EQ(logOf(1, probe), "checking unit...\nfound unit: ()\nchecking str...\nfound str: \"q\\\"\\233\\n\"\n");
}

TEST(Logging, ImmediateSuccessWritesNothing) {
  EXPECT_EQ(logOf(2, [](M&) -> Result<int> { return 3; }), "");
}

// The message is captured by value, so the returned action stays usable after this call ends.
Action<int> failingWith(std::string msg) {
  return [msg](M& m) -> Result<int> { return m.throwE(msg); };
}
Action<int> succeedingWith(int v) {
  return [v](M&) -> Result<int> { return v; };
}
// Joins two failures into one, to test an alternative that contributes more than one error. Both
// throwE calls still write their own log line.
Action<int> failingTwice(std::string a, std::string b) {
  return [a, b](M& m) -> Result<int> {
    Errors e = m.throwE(a).errors;
    e.push_back(m.throwE(b).errors.front());
    return Failure{e};
  };
}

using testing_support::messages;

TEST(Alternatives, ErrorsAccumulateInOrder) {
  M m(Env{});
  auto r = alt(m, failingWith("e1"), failingTwice("e2", "e3"));
  ASSERT_FALSE(r);
  // The lists are joined flat: one error from the first alternative and two from the second make
  // three.
  EXPECT_EQ(messages(r.errors()), (std::vector<std::string>{"e1", "e2", "e3"}));

  // A later success discards the errors gathered before it.
  auto s = alt(m, failingWith("e1"), succeedingWith(7), failingWith("never"));
  ASSERT_TRUE(s);
  EXPECT_EQ(*s, 7);
}

TEST(Alternatives, EmptyIsTheNeutralElement) {
  M m(Env{});
  // Fails without any error, so combining it with another alternative adds nothing to the outcome.
  auto emptyInt = [](M&) -> Result<int> { return empty(); };
  EXPECT_EQ(alt(m, emptyInt, succeedingWith(2)), Result<int>(2));
  auto r = alt(m, failingWith("e1"), emptyInt);
  ASSERT_FALSE(r);
  EXPECT_EQ(messages(r.errors()), (std::vector<std::string>{"e1"}));
  auto e = runM(Env{}, emptyInt);
  ASSERT_FALSE(e);
  // A failure can have an empty error list, so callers have to test the Result and not the number
  // of errors.
  EXPECT_TRUE(e.errors().empty());
}

TEST(Alternatives, OneOfAddsTheSummaryLast) {
  testing::internal::CaptureStderr();
  M m(atVerbosity(1));
  auto r = oneOf(m, "m", failingWith("e1"), failingTwice("e2", "e3"));
  // Errors are logged as they happen, so the summary comes out last, just as it does in the list.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "e1\ne2\ne3\nm\n");
  ASSERT_FALSE(r);
  EXPECT_EQ(messages(r.errors()), (std::vector<std::string>{"e1", "e2", "e3", "m"}));

  testing::internal::CaptureStderr();
  auto s = oneOf(m, "m", std::vector<Action<int>>{failingWith("e1"), succeedingWith(4)});
  // The failed first attempt has already been logged when the second succeeds, but no summary
  // follows.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "e1\n");
  EXPECT_EQ(s, Result<int>(4));

  testing::internal::CaptureStderr();
  // With nothing to try, the summary is the only error.
  auto none = oneOf(m, "nothing", std::vector<Action<int>>{});
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "nothing\n");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.errors(), (Errors{{"nothing", {}}}));
}

TEST(Alternatives, LaterAlternativesAreNotRun) {
  M m(Env{});
  int runs = 0;
  // Counts its own runs; a second run would return 2 and change both the result and the counter.
  auto counted = [&](M&) -> Result<int> { return ++runs; };
  EXPECT_EQ(oneOf(m, "m", counted, counted), Result<int>(1));
  EXPECT_EQ(runs, 1);
}

TEST(Alternatives, ManyAndSome) {
  M m(Env{});
  int n = 0;
  auto upToThree = [&](M& m) -> Result<int> {
    if (n == 3) return m.throwE("done");
    return ++n;
  };
  // Collects 1, 2 and 3 until the fourth call fails. That failure ends the loop and its error is
  // dropped.
  EXPECT_EQ(many(m, upToThree), (Result<std::vector<int>>(std::vector<int>{1, 2, 3})));
  // n is still 3, so the first call fails at once, and an empty list counts as success. The next
  // step, some, needs at least one value and so passes the failure on.
  EXPECT_EQ(many(m, upToThree), (Result<std::vector<int>>(std::vector<int>{})));
  auto s = some(m, upToThree);
  ASSERT_FALSE(s);
  EXPECT_EQ(messages(s.errors()), (std::vector<std::string>{"done"}));
}

TEST(Sequencing, TryMacroStopsAtTheFirstFailure) {
  bool reachedSecond = false;
  auto probe = [&](M& m) -> Result<int> {
    // On failure the macro returns from the enclosing lambda, so nothing after it runs; on success
    // it declares a with the value.
    QUIVEN_TRY(int a, failingWith("first")(m));
    reachedSecond = true;
    return a;
  };
  auto r = runM(Env{}, probe);
  ASSERT_FALSE(r);
  EXPECT_FALSE(reachedSecond);
  EXPECT_EQ(messages(r.errors()), (std::vector<std::string>{"first"}));
}

TEST(Context, CrossCompilingBranchAndEnv) {
  auto probe = [](M& m) {
    return ifCrossCompiling(
        m, [](M&) -> Result<std::string> { return std::string("cross"); },
        [](M&) -> Result<std::string> { return std::string("native"); });
  };
  EXPECT_EQ(*runM(Env{.canLocallyExecute = false}, probe), "cross");
  EXPECT_EQ(*runM(Env{.canLocallyExecute = true}, probe), "native");

  // Turns a plain function of Env into an action that runM can run.
  auto viaEnv = makeM([](const Env& e) -> Result<std::int64_t> { return e.verbosity; });
  EXPECT_EQ(*runM(atVerbosity(5), viaEnv), 5);
}

TEST(Context, ErrorDisplay) {
  const Error e{"a \"b\"\n", {"c", "d"}};
  EXPECT_EQ(show(e), "Error {errorMessage = \"a \\\"b\\\"\\n\", errorLogContexts = [\"c\",\"d\"]}");
  // List elements are separated by a comma without a space.
  EXPECT_EQ(show(Errors{e, Error{"x", {}}}),
            "[Error {errorMessage = \"a \\\"b\\\"\\n\", errorLogContexts = [\"c\",\"d\"]},"
            "Error {errorMessage = \"x\", errorLogContexts = []}]");
  // Reading must undo showing, escapes included. The text has to be a bare Error: wrapped in Just
  // it gives no value.
  EXPECT_EQ(read<Error>(show(e)), e);
  EXPECT_EQ(read<Error>("Just (Error {errorMessage = \"\", errorLogContexts = []})"), std::nullopt);
}

TEST(Context, StringLiteralEscapes) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"", "\"\""},
      {"\\", "\"\\\\\""},
      {std::string("\0", 1), "\"\\NUL\""},
      {"\x0e" "H", "\"\\SO\\&H\""},
      {"\x0e" "I", "\"\\SOI\""},
      {"\x7f", "\"\\DEL\""},
      {"\t\r\a\b\f\v\x1b", "\"\\t\\r\\a\\b\\f\\v\\ESC\""},
      {"\xc3\xa9" "1", "\"\\233\\&1\""},
      {"\xc3\xa9x", "\"\\233x\""},
      {"\xff", "\"\\56575\""},
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.in), c.out);
}

struct Rec {
  std::vector<std::string> flags;
  std::string path;
};
struct Outer {
  Rec rec;
  int other = 0;
};

TEST(Lens, ViewSetComposeAppend) {
  auto flags = fieldLens(&Rec::flags);
  auto rec = fieldLens(&Outer::rec);
  // The outer lens goes on the left: the composed lens reaches flags through rec.
  auto outerFlags = rec % flags;
  const Outer o{Rec{{}, "p"}, 9};
  // Gives back a changed copy and leaves its argument alone, so the second append has to start
  // from o2 to keep x.
  Outer o2 = appendVia(outerFlags, std::string("x"), o);
  o2 = appendVia(outerFlags, std::string("y"), o2);
  EXPECT_EQ(view(outerFlags, o2), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(o2.rec.path, "p");
  EXPECT_EQ(o2.other, 9);
  EXPECT_TRUE(o.rec.flags.empty());
  // Reads the field, applies the function and stores the result in a copy, so 9 becomes 10.
  Outer o3 = over(fieldLens(&Outer::other), [](int v) { return v + 1; }, o);
  EXPECT_EQ(o3.other, 10);
  EXPECT_EQ(set(fieldLens(&Rec::path), std::string("q"), o.rec).path, "q");
}

}  // namespace
}  // namespace quiven
