#pragma once
// Paths under POSIX rules, over UTF-8 character strings.
//
//   #include <locus/posix.hpp>
//   namespace lp = locus::posix;
//   lp::combine("/usr/lib", "libz.so")    == "/usr/lib/libz.so"
//   lp::addExtension("test.o", "c")       == "test.o.c"
//   lp::splitExtension("d/r.log")         == {"d/r", ".log"}
//   lp::normalise("//a/./b//")            == "/a/b/"
//
// Paths are taken as views and returned as new strings; no operation rejects
// its input (the empty string included), only getSearchPath can fail.
//
// The drive is the leading run of "/", and nothing is ever resolved:
//
//   operation                 argument(s)          result
//   splitExtension            ".rc"                {"", ".rc"}
//   splitExtension            "r."                 {"r", "."}
//   splitFileName             "k"                  {"./", "k"}
//   takeDirectory             "//x"                "//"
//   combine                   "a", ""              "a"
//   combine                   "d", "/r"            "/r"
//   normalise                 "/p/q/../r/"         "/p/q/../r/"
//   equalLocus                "p", "./p/"          true
//   makeRelative              "/p/q", "/p/q/r/"    "r/"
//   makeRelative              "//a", "/a/b"        "/a/b"   (different roots)
//   stripExtension            "b/c", "a.b/c"       "a"      (the whole path ends so)
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "locus/detail/core.hpp"
#include "locus/export.hpp"
#include "locus/search_path.hpp"

namespace locus::posix {

using Rules = detail::PosixRules<char>;
using LocusChar = char;
// A path: a UTF-8 character string.
using Locus = std::string;
using LocusArg = std::string_view;

#include "locus/detail/operations.inc"

// A letter followed by ":" and no separator: "c:" and "c:x" pass, "c:/x" not.
[[nodiscard]] LOCUS_API bool isRelativeDrive(LocusArg drive);

// The directories of the environment variable "PATH", split by
// splitSearchPath.  Throws MissingEnvironmentVariable when "PATH" is not set.
// Reads the environment: do not call it while another thread changes it.
[[nodiscard]] LOCUS_API std::vector<Locus> getSearchPath();

}  // namespace locus::posix
