#include "quiven/utils.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "paths.hpp"

namespace quiven {

namespace detail {

std::string systemTempDirectory() {
  const char* t = std::getenv("TMPDIR");
  if (t && *t) return t;
  return "/tmp";
}

std::string createTempDirectory() {
  const std::string base = systemTempDirectory();
  for (unsigned long long n = 0;; ++n) {
    std::string candidate = paths::combine(base, "tmp" + std::to_string(n));
    if (::mkdir(candidate.c_str(), 0700) == 0) return candidate;
    if (errno != EEXIST) throw IoError(errno, "createTempDirectory " + candidate);
  }
}

void removeTree(const std::string& dir) {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (ec) throw IoError(ec.value(), "removeDirectoryRecursive " + dir);
}

void removeTreeQuietly(const std::string& dir) noexcept {
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace detail

bool doesFileExist(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Result<Unit> expectFileExists(M& m, const std::string& path, const std::string& message) {
  if (doesFileExist(path)) return Unit{};
  return m.throwE(message);
}

}  // namespace quiven
