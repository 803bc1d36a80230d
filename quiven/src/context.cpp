/*
 * Implements the logging context that probes pass along and the file helpers they use. Each M
 * holds its own Env; enter returns a copy with one more context, and that list sets both the
 * indentation of log lines and the trail stored in an Error. Probe failures travel as Failure
 * values, whereas the file helpers throw IoError built from errno.
 */
#include "quiven/context.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>


namespace quiven {

IoError::IoError(int errnum, const std::string& what)
    : std::system_error(errnum, std::generic_category(), what) {}
IoError::~IoError() = default;

void M::logMsg(std::int64_t level, std::string_view msg) const {
  if (env_.verbosity < level) return;
  std::string line;
  line.reserve(2 * env_.logContexts.size() + msg.size() + 1);
  line.append(2 * env_.logContexts.size(), ' ');
  line.append(msg);
  line += '\n';
  // One write per line, so that lines never interleave.
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

Error M::makeError(std::string msg) const { return Error{std::move(msg), env_.logContexts}; }

Failure M::throwE(std::string msg) const {
  // Logs before msg is moved into the error; afterwards its text could be gone.
  logInfo(msg);
  return Failure{{makeError(std::move(msg))}};
}

M M::enter(std::string ctx) const {
  Env inner = env_;
  // The innermost context comes first: entering "for 'ar'" and then "that ar works" gives ["that
  // ar works", "for 'ar'"].
  inner.logContexts.insert(inner.logContexts.begin(), std::move(ctx));
  return M(std::move(inner));
}

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now, so that a failing close is reported.
  void close(const std::string& path) {
    const int fd = fd_;
    // Cleared before the close, so that the destructor does not close the same number again when
    // this throws.
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) throw IoError(errno, "close " + path);
  }

 private:
  int fd_;
};

Fd openOrThrow(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) throw IoError(errno, "open " + path);
  // Fd can be neither copied nor moved; returning a fresh temporary works because C++17 constructs
  // it directly in the caller.
  return Fd(fd);
}

void writeAll(int fd, std::string_view text, const std::string& path) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(errno, "write " + path);
    }
    // write may take only part of the text: 4 of 10 bytes leave 6 for the next round.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string readFile(const std::string& path) {
  Fd fd = openOrThrow(path, O_RDONLY);
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw IoError(errno, "read " + path);
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  return text;
}

void writeFile(const std::string& path, std::string_view text) {
  Fd fd = openOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC);
  writeAll(fd.get(), text, path);
  fd.close(path);
}

void appendFile(const std::string& path, std::string_view text) {
  Fd fd = openOrThrow(path, O_WRONLY | O_CREAT | O_APPEND);
  writeAll(fd.get(), text, path);
  fd.close(path);
}

void createFile(const std::string& path) {
  Fd fd = openOrThrow(path, O_WRONLY | O_CREAT | O_TRUNC);
  fd.close(path);
}

}  // namespace quiven
