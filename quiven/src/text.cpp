/*
 * Cuts tool output into lines, trims it, and escapes arguments for response files. The functions
 * share no state, and each returns fresh strings that do not point into the input.
 */
#include "text.hpp"

#include <lumo/unicode.hpp>

namespace quiven::detail {

std::vector<std::string> splitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, nl - start));
    // After a final line feed start equals the size, which ends the loop before an empty line is
    // added.
    start = nl + 1;
  }
  return lines;
}

std::string lastLine(std::string_view text) {
  if (text.empty()) return {};
  if (text.back() == '\n') text.remove_suffix(1);
  const auto nl = text.rfind('\n');
  return std::string(nl == std::string_view::npos ? text : text.substr(nl + 1));
}

namespace {

// The length of the white space (lumo::isSpace) that ends s, 0 when none does.
std::size_t spaceAtBack(std::string_view s) {
  // A UTF-8 character has at most four bytes, so that many ends are tried. The decoder must also
  // stop exactly at the end: for " x" the two-byte tail starts with a blank, but pos stops at 1,
  // so nothing is stripped.
  for (std::size_t len = 1; len <= 4 && len <= s.size(); ++len) {
    std::size_t pos = s.size() - len;
    if (lumo::isSpace(lumo::decodeUtf8At(s, pos)) && pos == s.size()) return len;
  }
  return 0;
}

}  // namespace

std::string stripSpace(std::string_view text) {
  while (!text.empty()) {
    std::size_t next = 0;
    if (!lumo::isSpace(lumo::decodeUtf8At(text, next))) break;
    // next is the byte length of the character just decoded, so a multi-byte space goes whole.
    text.remove_prefix(next);
  }
  while (std::size_t n = spaceAtBack(text)) text.remove_suffix(n);
  return std::string(text);
}

std::string responseFileArgument(std::string_view arg) {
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
