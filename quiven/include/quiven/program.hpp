#pragma once
// A tool: the path of an executable and the flags always passed to it first,
// and the user's override for one tool.
//
//   quiven::Program cc{"/usr/bin/gcc", {"-O0"}};
//   quiven::ProgOpt opt{.poPath = "clang", .poFlags = std::nullopt};
#include <optional>
#include <string>
#include <vector>

#include "quiven/export.hpp"
#include "quiven/lens.hpp"

namespace quiven {

struct Program {
  std::string prgPath;
  std::vector<std::string> prgFlags{};

  friend bool operator==(const Program&, const Program&) = default;
  friend auto operator<=>(const Program&, const Program&) = default;
};

struct ProgOpt {
  std::optional<std::string> poPath{};
  std::optional<std::vector<std::string>> poFlags{};

  friend bool operator==(const ProgOpt&, const ProgOpt&) = default;
};

inline const ProgOpt emptyProgOpt{};
inline const Program shProgram{"sh", {}};

inline const Lens<Program, std::string> _prgPath = fieldLens(&Program::prgPath);
inline const Lens<Program, std::vector<std::string>> _prgFlags = fieldLens(&Program::prgFlags);
inline const Lens<ProgOpt, std::optional<std::string>> _poPath = fieldLens(&ProgOpt::poPath);
inline const Lens<ProgOpt, std::optional<std::vector<std::string>>> _poFlags = fieldLens(&ProgOpt::poFlags);

// "Program { prgPath =  \"<normalised path>\" , prgFlags = [...] }"
QUIVEN_API std::string show(const Program& p);

}  // namespace quiven
