#pragma once
// A tool: the path of an executable and the flags always passed to it first,
// and the user's override for one tool.
//
//   quiven::Program cc{"/usr/bin/gcc", {"-O0"}};
//   quiven::ProgOpt opt{.poPath = "clang", .poFlags = std::nullopt};
//   quiven::show(cc)   // Program { prgPath =  "/usr/bin/gcc" , prgFlags = ["-O0"] }
//
// The printed form writes the path normalised and is never put in
// parentheses; it reads back with the record reader:
//
// | path            | printed path |
// |-----------------|--------------|
// | "/usr//bin/./cc"| "/usr/bin/cc"|
// | ""              | "."          |
#include <optional>
#include <string>
#include <vector>

#include "quiven/export.hpp"
#include "quiven/lens.hpp"
#include "quiven/record.hpp"

namespace quiven {

// A program path as the printed form writes it: normalised, after a blank
// of its own; it reads as any string.
struct PaddedPath {
  QUIVEN_API static void showsPrec(std::string& out, int d, const std::string& path);
};

struct Program {
  std::string prgPath;
  std::vector<std::string> prgFlags{};

  LUMO_RECORD(Program, (prgPath, PaddedPath), prgFlags)
};

// "Program { prgPath =  " path " , prgFlags = " flags " }", whatever d.
inline void showsPrec(std::string& out, int, const Program& p) { showSpaced(out, p); }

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

}  // namespace quiven
