/*
 * Finds semaphores this test process left behind, and runs the helper program as a child. The
 * Child from spawnHelper holds a pid and, when output is captured, the read end of a pipe. readAll
 * empties and closes that end; waitExit does so too before reaping and discards the text, so call
 * readAll first when the text matters. An environment registered during static initialisation
 * looks for leftovers once the tests have run.
 */
#include "test_support.hpp"

#include <dirent.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace falkin::test_support {

std::vector<std::string> leftoverSemaphores() {
  std::vector<std::string> found;
  // The closing "_" keeps pid 12 from matching the names of pid 123.
  const std::string mine = "sem." + processPrefix() + "_";
  if (DIR* d = ::opendir("/dev/shm")) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      // Cuts the file's "sem." so that the rest is a name sem_unlink takes.
      if (n.compare(0, mine.size(), mine) == 0) found.push_back(n.substr(4));
    }
    ::closedir(d);
  }
  return found;
}

Child spawnHelper(const std::vector<std::string>& args, bool captureOutput) {
  std::vector<std::string> all{FALKIN_HELPER};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers refer into all, which must not change before the spawn.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  int fds[2] = {-1, -1};
  if (captureOutput) {
    if (::pipe(fds) != 0) throw std::system_error(errno, std::system_category(), "pipe");
    ::posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_addclose(&actions, fds[0]);
    ::posix_spawn_file_actions_addclose(&actions, fds[1]);
  }
  Child child;
  int rc = ::posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  // While the parent holds a write end, readAll would never reach end of file.
  if (captureOutput) {
    ::close(fds[1]);
    child.out = fds[0];
  }
  if (rc != 0) throw std::system_error(rc, std::system_category(), "posix_spawn");
  return child;
}

std::string readAll(Child& child) {
  std::string text;
  if (child.out < 0) return text;
  char buf[256];
  for (;;) {
    ssize_t r = ::read(child.out, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    text.append(buf, static_cast<std::size_t>(r));
  }
  ::close(child.out);
  child.out = -1;
  return text;
}

int waitExit(Child& child) {
  // A child blocked on a full pipe would never exit, so drain it before waiting.
  readAll(child);
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  child.pid = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// No test may leave a semaphore in the system.
class LeftoverCheck : public ::testing::Environment {
 public:
  void TearDown() override {
    for (const std::string& name : leftoverSemaphores()) {
      ADD_FAILURE() << "semaphore left in the system: " << name;
      ::sem_unlink(name.c_str());
    }
  }
};

[[maybe_unused]] ::testing::Environment* const leftoverCheck =
    ::testing::AddGlobalTestEnvironment(new LeftoverCheck);

}  // namespace

}  // namespace falkin::test_support
