#pragma once
// A semaphore name as error messages show it.  Names come from the caller and
// may hold anything: a NUL would cut the message short where it is printed as
// a C string, other control bytes would garble a terminal or a log line, and a
// name of a megabyte would be copied into every message.
//
//   abc           -> "abc"
//   a<NUL>b       -> "a\x00b"
//   say "hi"\     -> "say \"hi\"\\"
//   300 x 'n'     -> "nnn...n" (the first 64 bytes)... (300 bytes)
#include <cstddef>
#include <string>
#include <string_view>

namespace falkin::detail {

inline constexpr std::size_t kShownNameBytes = 64;

inline std::string quotedName(std::string_view name) {
  std::size_t shown = name.size() <= kShownNameBytes ? name.size() : kShownNameBytes;
  // Never cut a UTF-8 sequence in two.
  while (shown > 0 && shown < name.size() && (static_cast<unsigned char>(name[shown]) & 0xC0) == 0x80) --shown;
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (char c : name.substr(0, shown)) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) {
      out += "\\x";
      out += hex[u >> 4];
      out += hex[u & 0xF];
    } else {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
  }
  out += '"';
  if (shown < name.size()) out += "... (" + std::to_string(name.size()) + " bytes)";
  return out;
}

}  // namespace falkin::detail
