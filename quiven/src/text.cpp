#include "text.hpp"

#include <lumo/unicode.hpp>

namespace quiven::detail {

std::string lastLine(std::string_view text) {
  if (text.empty()) return {};
  if (text.back() == '\n') text.remove_suffix(1);
  const auto nl = text.rfind('\n');
  return std::string(nl == std::string_view::npos ? text : text.substr(nl + 1));
}

namespace {

// The length of the white space (lumo::isSpace) that ends s, 0 when none does.
std::size_t spaceAtBack(std::string_view s) {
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
    text.remove_prefix(next);
  }
  while (std::size_t n = spaceAtBack(text)) text.remove_suffix(n);
  return std::string(text);
}

}  // namespace quiven::detail
