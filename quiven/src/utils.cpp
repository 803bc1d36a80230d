/*
 * Checks for files through stat, which follows links: a dangling link or a directory does not
 * count, a device does.
 */
#include "quiven/utils.hpp"

#include <sys/stat.h>

#include <string>

namespace quiven {

bool doesFileExist(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Result<Unit> expectFileExists(M& m, const std::string& path, const std::string& message) {
  if (doesFileExist(path)) return Unit{};
  return m.throwE(message);
}

}  // namespace quiven
