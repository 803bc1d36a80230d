/*
 * Drives postTimes with a scripted post in place of a real semaphore, so that interruptions and
 * failures come at chosen calls. The tests then compare the number of calls made and the error
 * thrown.
 */
#include "falkin/semaphore.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>
#include <vector>

namespace {

using falkin::detail::postTimes;

// A post that follows a script of results (-1 with an errno, or 0).
struct ScriptedPost {
  struct Step {
    int result;
    int error;
  };
  std::vector<Step> script;
  std::size_t calls = 0;
  int operator()() {
    // Past the end of the script a call succeeds, so an empty script is a post that never fails.
    Step s = calls < script.size() ? script[calls] : Step{0, 0};
    ++calls;
    errno = s.error;
    return s.result;
  }
};

TEST(PostLoop, NothingForZeroOrNegativeCounts) {
  for (std::int64_t n : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN}) {
    ScriptedPost post;
    // The lambda refers to `post`, so the calls are counted in this object however postTimes takes
    // its argument.
    postTimes(n, [&] { return post(); });
    EXPECT_EQ(post.calls, 0u) << n;
  }
}

TEST(PostLoop, OnePostPerUnit) {
  ScriptedPost post;
  postTimes(3, [&] { return post(); });
  EXPECT_EQ(post.calls, 3u);
}

TEST(PostLoop, InterruptedPostIsRepeatedAndCountsOnce) {
  ScriptedPost post{{{-1, EINTR}, {-1, EINTR}, {0, 0}, {-1, EINTR}, {0, 0}}};
  postTimes(2, [&] { return post(); });
  EXPECT_EQ(post.calls, 5u);
}

TEST(PostLoop, FailureStopsTheLoopWithItsErrno) {
  ScriptedPost post{{{0, 0}, {0, 0}, {-1, EOVERFLOW}}};
  try {
    postTimes(5, [&] { return post(); });
    FAIL() << "the failing post did not throw";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::error_code(EOVERFLOW, std::system_category()));
  }
  EXPECT_EQ(post.calls, 3u) << "no post after the failing one";
}

}  // namespace
