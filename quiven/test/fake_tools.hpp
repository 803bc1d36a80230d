#pragma once
// A private scratch area for one test: a directory of fake tools put first on
// PATH, and a private TMPDIR, both restored and removed afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

#include "quiven/context.hpp"

namespace quiven {
// Readable failures in test output.
inline void PrintTo(const Error& e, std::ostream* os) { *os << show(e); }
}  // namespace quiven

namespace quiven::testing_support {

class ScopedEnvVar {
 public:
  ScopedEnvVar(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvVar() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }
  ScopedEnvVar(const ScopedEnvVar&) = delete;
  ScopedEnvVar& operator=(const ScopedEnvVar&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class Scratch {
 public:
  Scratch() : root_(makeRoot()), bin_(root_ + "/bin"), tmp_(root_ + "/tmp"),
              path_("PATH", bin_ + ":/usr/bin:/bin"), tmpdir_("TMPDIR", tmp_) {}
  ~Scratch() { std::filesystem::remove_all(root_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& root() const { return root_; }
  const std::string& bin() const { return bin_; }
  const std::string& tmp() const { return tmp_; }

  // Writes an executable script bin/<name>; the body follows "#!/bin/sh".
  std::string tool(const std::string& name, const std::string& body) const {
    const std::string path = bin_ + "/" + name;
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    ::chmod(path.c_str(), 0755);
    return path;
  }

  // The entries of the private TMPDIR.
  std::size_t tmpEntries() const {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(tmp_)) ++n;
    return n;
  }

 private:
  static std::string makeRoot() {
    std::string t = std::filesystem::temp_directory_path().string() + "/quiven-test-XXXXXX";
    if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    std::filesystem::create_directory(t + "/bin");
    std::filesystem::create_directory(t + "/tmp");
    return t;
  }

  std::string root_, bin_, tmp_;
  ScopedEnvVar path_, tmpdir_;
};

}  // namespace quiven::testing_support
