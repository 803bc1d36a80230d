#pragma once
// The path operations the prober builds its file names with (POSIX rules,
// "/" the only separator).
#include <string>
#include <string_view>
#include <utility>

namespace quiven::paths {

// d </> n: n itself when it is absolute or d is empty, d when n is empty.
inline std::string combine(std::string_view d, std::string_view n) {
  if (!n.empty() && n.front() == '/') return std::string(n);
  if (d.empty()) return std::string(n);
  if (n.empty()) return std::string(d);
  if (d.back() == '/') return std::string(d) + std::string(n);
  return std::string(d) + "/" + std::string(n);
}

// p <.> ext: "test.o" and "c" give "test.o.c".
inline std::string addExtension(std::string_view p, std::string_view ext) {
  if (ext.empty()) return std::string(p);
  if (ext.front() == '.') return std::string(p) + std::string(ext);
  return std::string(p) + "." + std::string(ext);
}

// "d/test.o" gives ("d/test", ".o"); a file name without a dot gives (p, "").
inline std::pair<std::string, std::string> splitExtension(std::string_view p) {
  const auto slash = p.rfind('/');
  const auto dot = p.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return {std::string(p), std::string()};
  return {std::string(p.substr(0, dot)), std::string(p.substr(dot))};
}

}  // namespace quiven::paths
