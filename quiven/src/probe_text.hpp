#pragma once
// Small text operations of the tool probes.
#include <string>
#include <string_view>
#include <vector>

namespace quiven::detail {

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The lines of a text split at line feeds; a final line feed adds no empty
// line, and the empty text has no lines.
inline std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// One argument as a line of an "@" response file: the readers of those files
// split at white space and treat quotes and backslashes specially, so each
// such character is escaped with a backslash.
inline std::string responseFileArgument(std::string_view arg) {
  std::string out;
  out.reserve(arg.size());
  for (const char c : arg) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\'' || c == '"' ||
        c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

}  // namespace quiven::detail
