#pragma once
// The language's display of string literals, which attribute values and the
// debugging views are written with.
#include <string>
#include <string_view>

namespace vellum::detail {

// The string (UTF-8) as a double-quoted literal with the language's escapes.
std::string showStringLiteral(std::string_view utf8);

}  // namespace vellum::detail
