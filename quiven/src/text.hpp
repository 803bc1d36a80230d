#pragma once
// The text operations of the probes: looking into a tool's output and
// writing response files.
//
// | helper               | input            | result            |
// |----------------------|------------------|-------------------|
// | contains             | "GNU ar", "GNU"  | true              |
// | splitLines           | "a\nb\n"         | ["a", "b"]        |
// | splitLines           | ""               | []                |
// | lastLine             | ""               | ""                |
// | lastLine             | "a\nb\n"         | "b"               |
// | lastLine             | "a\n\n"          | ""                |
// | stripSpace           | " \u00a0x y\n"   | "x y"             |
// | responseFileArgument | "a b"            | "a\ b"            |
#include <string>
#include <string_view>
#include <vector>

namespace quiven::detail {

inline bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The lines of a text split at line feeds; a final line feed adds no empty
// line, and the empty text has no lines.
std::vector<std::string> splitLines(std::string_view text);

// The last line of a text split at line feeds; a final line feed ends the
// last line and adds no empty one.
std::string lastLine(std::string_view text);

// The text without white space (lumo::isSpace: the ASCII spaces and controls
// \t \n \v \f \r, and the Unicode space separators) at either end.
std::string stripSpace(std::string_view text);

// One argument as a line of an "@" response file: the readers of those files
// split at white space and treat quotes and backslashes specially, so each
// such character is escaped with a backslash.
std::string responseFileArgument(std::string_view arg);

}  // namespace quiven::detail
