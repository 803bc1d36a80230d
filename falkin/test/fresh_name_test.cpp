/*
 * Checks the base-62 digits, the names built from seed plus attempt, and the retry loop that walks
 * through those names. No system semaphore is made: the loop takes its create step as a callable,
 * so the tests pass lambdas that record the name and then throw or return a dummy.
 */
#include "fresh_name.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using falkin::Semaphore;
using falkin::SemaphoreName;
using falkin::detail::createFresh;
using falkin::detail::freshName;
using falkin::detail::iToBase62;

TEST(Base62, DigitsOfTheMagnitude) {
  struct Case {
    std::int64_t x;
    const char* digits;
  };
  const Case cases[] = {
      {0, "0"},           {9, "9"},         {10, "a"},          {61, "Z"},
      {62, "10"},         {3843, "ZZ"},     {3844, "100"},      {-61, "Z"},
      {-3844, "100"},     {INT64_MAX, "aZl8N0y58M7"},
      {INT64_MIN, "aZl8N0y58M7"},            // no 64-bit magnitude: that of 2^63-1
      {INT64_MIN + 1, "aZl8N0y58M7"},
  };
  for (const Case& c : cases) EXPECT_EQ(iToBase62(c.x), c.digits) << c.x;
}

TEST(Base62, RoundTripsThroughTheAlphabet) {
  for (std::int64_t x : {std::int64_t{1}, std::int64_t{123456789}, std::int64_t{1} << 40, INT64_MAX - 7}) {
    std::string d = iToBase62(x);
    std::uint64_t back = 0;
    // Rebuilds the value digit by digit: "10" gives 1 * 62 + 0 = 62.
    for (char c : d) back = back * 62 + falkin::base62Digits.find(c);
    EXPECT_EQ(back, static_cast<std::uint64_t>(x)) << d;
    // Holds because no input here is 0, the one value whose digits start with '0'.
    EXPECT_NE(d.front(), '0');
  }
}

TEST(FreshName, PrefixSeparatorAndSuffixOfSeedPlusAttempt) {
  EXPECT_EQ(freshName("job", 61, 0).getSemaphoreName(), "job_Z");
  EXPECT_EQ(freshName("job", 61, 1).getSemaphoreName(), "job_10");
  EXPECT_EQ(freshName("job", 61, 2).getSemaphoreName(), "job_11");
  EXPECT_EQ(freshName("", 0, 0).getSemaphoreName(), "_0");
  // seed + k wraps: past 2^63-1 comes -2^63, then -(2^63-1), -(2^63-2), ...
  EXPECT_EQ(freshName("p", INT64_MAX, 1).getSemaphoreName(), "p_aZl8N0y58M7");
  // Three steps past 2^63-1 is -2^63 + 2, whose magnitude is 2^63-2, that is INT64_MAX - 1.
  EXPECT_EQ(freshName("p", INT64_MAX, 3).getSemaphoreName(), "p_" + iToBase62(INT64_MAX - 1));
  EXPECT_EQ(freshName("p", -3, 1).getSemaphoreName(), "p_2");
}

// Carries the attempt's number, so the test can tell the last failure from the earlier ones.
struct AttemptFailed : std::runtime_error {
  explicit AttemptFailed(int k) : std::runtime_error("attempt"), k(k) {}
  int k;
};

TEST(FreshName, ThirtyThreeAttemptsThenTheLastFailure) {
  std::vector<std::string> tried;
  try {
    (void)createFresh("job", 61, [&](const SemaphoreName& n) -> Semaphore {
      tried.push_back(n.getSemaphoreName());
      // The name is already recorded, so size - 1 is the zero-based attempt: 0 for the first, 32
      // for the 33rd.
      throw AttemptFailed(static_cast<int>(tried.size()) - 1);
    });
    FAIL() << "no failure came through";
  } catch (const AttemptFailed& e) {
    EXPECT_EQ(e.k, 32) << "the exception of the 33rd attempt, unchanged";
  }
  ASSERT_EQ(tried.size(), 33u);
  for (int k = 0; k < 33; ++k) EXPECT_EQ(tried[static_cast<std::size_t>(k)], "job_" + iToBase62(61 + k));
}

TEST(FreshName, AnyFailureMovesOnAndTheFirstSuccessIsKept) {
  int calls = 0;
  std::string made;
  // Plain heap memory with the default deleter: dropping the last copy frees it and never calls
  // sem_close.
  auto dummy = std::make_shared<sem_t>();
  Semaphore s = createFresh("job", 61, [&](const SemaphoreName& n) -> Semaphore {
    ++calls;
    if (calls == 1) throw std::system_error(EEXIST, std::system_category());
    if (calls == 2) throw 42;  // not even an exception class
    made = n.getSemaphoreName();
    return Semaphore(n, dummy);
  });
  EXPECT_EQ(calls, 3);
  // The third attempt has k = 2, and 61 + 2 = 63 is written "11".
  EXPECT_EQ(made, "job_11");
  EXPECT_EQ(s.semaphoreName().getSemaphoreName(), "job_11");
}

}  // namespace
