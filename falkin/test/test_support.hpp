#pragma once
// Names that belong to this test process, and the helper program as the
// other process.
#include <semaphore.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace falkin::test_support {

// Every semaphore a test makes starts with this, so that leftovers can be
// found and none of another run is touched.
inline std::string processPrefix() { return "falkin_test_" + std::to_string(::getpid()); }

inline std::string uniqueName(const std::string& tag = "s") {
  static std::atomic<int> counter{0};
  return processPrefix() + "_" + std::to_string(counter++) + tag;
}

// Removes the name when the test ends, however it ends.
class NameGuard {
 public:
  explicit NameGuard(std::string name) : name_(std::move(name)) {}
  NameGuard(const NameGuard&) = delete;
  NameGuard& operator=(const NameGuard&) = delete;
  ~NameGuard() { ::sem_unlink(name_.c_str()); }
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

// The names of this process's semaphores still in the system.
std::vector<std::string> leftoverSemaphores();

struct Child {
  pid_t pid = -1;
  int out = -1;  // read end of the child's standard output, when captured
};

// Starts the helper program with `args`.
Child spawnHelper(const std::vector<std::string>& args, bool captureOutput = false);

// Everything the child wrote (when captured), then its exit status (or -1
// when it did not exit normally).
std::string readAll(Child& child);
int waitExit(Child& child);

}  // namespace falkin::test_support
