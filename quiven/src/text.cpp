#include "text.hpp"

namespace quiven::detail {

std::string lastLine(std::string_view text) {
  if (text.empty()) return {};
  if (text.back() == '\n') text.remove_suffix(1);
  const auto nl = text.rfind('\n');
  return std::string(nl == std::string_view::npos ? text : text.substr(nl + 1));
}

bool isUnicodeSpace(std::uint32_t c) {
  return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

namespace {

// The code point of a well-formed UTF-8 sequence of `len` bytes at p, or
// 0xFFFFFFFF when the bytes are not one.
std::uint32_t decodeAt(std::string_view s, std::size_t p, std::size_t len) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[p + k]); };
  if (len == 1) return b(0) < 0x80 ? b(0) : 0xFFFFFFFF;
  static constexpr unsigned char leadMask[5] = {0, 0, 0x1F, 0x0F, 0x07};
  static constexpr unsigned char leadTag[5] = {0, 0, 0xC0, 0xE0, 0xF0};
  if ((b(0) & ~leadMask[len] & 0xFF) != leadTag[len]) return 0xFFFFFFFF;
  std::uint32_t cp = b(0) & leadMask[len];
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  return cp;
}

// Length of the space at the front (or back) of s, 0 when there is none.
std::size_t spaceAtFront(std::string_view s) {
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len)
    if (isUnicodeSpace(decodeAt(s, 0, len))) return len;
  return 0;
}
std::size_t spaceAtBack(std::string_view s) {
  for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len)
    if (isUnicodeSpace(decodeAt(s, s.size() - len, len))) return len;
  return 0;
}

}  // namespace

std::string stripSpace(std::string_view text) {
  while (std::size_t n = spaceAtFront(text)) text.remove_prefix(n);
  while (std::size_t n = spaceAtBack(text)) text.remove_suffix(n);
  return std::string(text);
}

}  // namespace quiven::detail
