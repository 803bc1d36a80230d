/*
 * Checks semaphores across real process boundaries, so that the units counted are those the system
 * shares under a name and not state inside one process. The tests make names here, start helpers
 * that act on the same names, and trade units with them. A helper's result comes back as its exit
 * status and, for fresh names, the line it prints.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "falkin/semaphore.hpp"
#include "test_support.hpp"

namespace {

using namespace falkin;
using falkin::test_support::Child;
using falkin::test_support::NameGuard;
using falkin::test_support::spawnHelper;
using falkin::test_support::uniqueName;
using falkin::test_support::waitExit;

TEST(MultiProcess, OneProcessWaitsAnotherReleases) {
  NameGuard g(uniqueName());
  Semaphore s = createSemaphore(SemaphoreName(g.name()), 0);
  Child waiter = spawnHelper({"wait", g.name()});
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int status = 0;
  // With WNOHANG a result of 0 means the child still runs. A helper slow to start passes too, and
  // still gets the later unit, because the count keeps it.
  EXPECT_EQ(::waitpid(waiter.pid, &status, WNOHANG), 0) << "the waiter ended without a unit";
  releaseSemaphore(s, 1);
  EXPECT_EQ(waitExit(waiter), 0);
  EXPECT_EQ(getSemaphoreValue(s), 0) << "the other process took the unit";

  Child poster = spawnHelper({"post", g.name(), "3"});
  // These waits block until the helper has posted, so no pause is needed: 3 units given, 3 taken,
  // 0 left.
  for (int i = 0; i < 3; ++i) waitOnSemaphore(s);
  EXPECT_EQ(waitExit(poster), 0);
  EXPECT_EQ(getSemaphoreValue(s), 0);
}

TEST(MultiProcess, PingPong) {
  NameGuard pingName(uniqueName("ping")), pongName(uniqueName("pong"));
  Semaphore ping = createSemaphore(SemaphoreName(pingName.name()), 0);
  Semaphore pong = createSemaphore(SemaphoreName(pongName.name()), 0);
  constexpr int kRounds = 2000;
  Child other = spawnHelper({"pong", pingName.name(), pongName.name(), std::to_string(kRounds)});
  // Both semaphores start at 0, so one side must give first. If this side also took first, both
  // processes would block.
  for (int i = 0; i < kRounds; ++i) {
    releaseSemaphore(ping, 1);
    waitOnSemaphore(pong);
  }
  EXPECT_EQ(waitExit(other), 0);
  EXPECT_EQ(getSemaphoreValue(ping), 0);
  EXPECT_EQ(getSemaphoreValue(pong), 0);
}

TEST(MultiProcess, NameOutlivesItsCreator) {
  NameGuard g(uniqueName());
  Child creator = spawnHelper({"create", g.name(), "5"});
  ASSERT_EQ(waitExit(creator), 0);
  Semaphore s = openSemaphore(SemaphoreName(g.name()));
  EXPECT_EQ(getSemaphoreValue(s), 5);
  destroySemaphore(s);
  EXPECT_TRUE(test_support::leftoverSemaphores().empty());
}

TEST(MultiProcess, ErrorsComeBackFromTheOtherProcess) {
  Child opener = spawnHelper({"wait", uniqueName("missing")});
  EXPECT_EQ(waitExit(opener), 1);
}

// 34 creators, one more than the attempts of one creator, start together.
TEST(MultiProcess, ConcurrentFreshCreatorsGetDistinctNames) {
  constexpr int kCreators = 34;
  NameGuard gate(uniqueName("gate"));
  Semaphore start = createSemaphore(SemaphoreName(gate.name()), 0);
  std::string prefix = uniqueName("fresh");
  std::vector<Child> children;
  for (int i = 0; i < kCreators; ++i) children.push_back(spawnHelper({"fresh", gate.name(), prefix}, true));
  // One unit per helper: with fewer, some would stay at the gate until their alarm ended them.
  releaseSemaphore(start, kCreators);

  std::set<std::string> names;
  // The guards outlive the loop. Were a name removed early, a slower helper could rightly get it
  // again and look like a duplicate.
  std::vector<std::unique_ptr<NameGuard>> cleanup;
  for (Child& c : children) {
    std::string out = test_support::readAll(c);
    EXPECT_EQ(waitExit(c), 0);
    std::istringstream lines(out);
    std::string name;
    if (std::getline(lines, name)) {
      cleanup.push_back(std::make_unique<NameGuard>(name));
      EXPECT_EQ(name.compare(0, prefix.size() + 1, prefix + "_"), 0) << name;
      EXPECT_TRUE(names.insert(name).second) << "two creators got " << name;
      EXPECT_EQ(getSemaphoreValue(openSemaphore(SemaphoreName(name))), 0);
    }
  }
  EXPECT_EQ(names.size(), std::size_t{kCreators});
}

}  // namespace
