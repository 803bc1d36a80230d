#include "quiven/temp_dir.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "paths.hpp"

namespace quiven {

namespace detail {

namespace {

// The directories made by createTempDirectory and not yet removed, for a
// program that must remove them when a signal ends it.  Never destroyed, so
// that a thread may still reach them while the process exits.
struct LiveTempDirectories {
  std::mutex mutex;
  std::vector<std::string> paths;
};

LiveTempDirectories& live() {
  static auto* dirs = new LiveTempDirectories;
  return *dirs;
}

void forget(std::vector<std::string>& paths, const std::string& dir) {
  for (auto it = paths.begin(); it != paths.end(); ++it) {
    if (*it == dir) {
      paths.erase(it);
      return;
    }
  }
}

}  // namespace

std::string systemTempDirectory() {
  const char* t = std::getenv("TMPDIR");
  if (t && *t) return t;
  return "/tmp";
}

std::string createTempDirectory() {
  const std::string base = systemTempDirectory();
  LiveTempDirectories& dirs = live();
  const std::lock_guard lock(dirs.mutex);
  for (unsigned long long n = 0;; ++n) {
    std::string candidate = paths::combine(base, "tmp" + std::to_string(n));
    if (::mkdir(candidate.c_str(), 0700) == 0) {
      dirs.paths.push_back(candidate);
      return candidate;
    }
    if (errno != EEXIST) throw IoError(errno, "createTempDirectory " + candidate);
  }
}

void removeTree(const std::string& dir) {
  LiveTempDirectories& dirs = live();
  const std::lock_guard lock(dirs.mutex);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (ec) throw IoError(ec.value(), "removeDirectoryRecursive " + dir);
  forget(dirs.paths, dir);
}

void removeTreeQuietly(const std::string& dir) noexcept {
  LiveTempDirectories& dirs = live();
  const std::lock_guard lock(dirs.mutex);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (!ec) forget(dirs.paths, dir);
}

void removeLiveTempDirectories() noexcept {
  LiveTempDirectories& dirs = live();
  // Held for the rest of the process: no probe makes or removes a directory
  // any more.
  dirs.mutex.lock();
  for (const std::string& dir : dirs.paths) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
}

}  // namespace detail

}  // namespace quiven
