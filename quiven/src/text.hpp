#pragma once
// Small text helpers of the probes.
//
// | helper              | input            | result        |
// |---------------------|------------------|---------------|
// | lastLine            | ""               | ""            |
// | lastLine            | "a\nb\n"         | "b"           |
// | lastLine            | "a\n\n"          | ""            |
// | stripSpace          | " \u00a0x y\n"   | "x y"         |
#include <string>
#include <string_view>

namespace quiven::detail {

// The last line of a text split at line feeds; a final line feed ends the
// last line and adds no empty one.
std::string lastLine(std::string_view text);

// The text without white space (lumo::isSpace: the ASCII spaces and controls
// \t \n \v \f \r, and the Unicode space separators) at either end.
std::string stripSpace(std::string_view text);

}  // namespace quiven::detail
