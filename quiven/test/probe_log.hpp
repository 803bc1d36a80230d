#pragma once
// Reading a probe's log and errors in tests, and the host most probes are
// asked about.
#include <sstream>
#include <string>
#include <vector>

#include "platform/arch_os.hpp"
#include "quiven/context.hpp"

namespace quiven::testing_support {

// The lines of the log that start (after the indentation) with prefix.
inline std::vector<std::string> linesStarting(const std::string& log, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const auto start = line.find_first_not_of(' ');
    if (start != std::string::npos && line.compare(start, prefix.size(), prefix) == 0) out.push_back(line);
  }
  return out;
}

// The messages of a failure's errors, in order.
inline std::vector<std::string> messages(const Errors& es) {
  std::vector<std::string> out;
  for (const auto& e : es) out.push_back(e.errorMessage);
  return out;
}

// The machine most probes are asked about.
inline const platform::ArchOS hostLinux{platform::Arch::of(platform::ArchKind::ArchX86_64), platform::OS::OSLinux};

inline bool has(const std::string& log, const std::string& part) { return log.find(part) != std::string::npos; }

}  // namespace quiven::testing_support
