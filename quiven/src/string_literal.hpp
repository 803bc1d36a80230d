#pragma once
// The language's string literal: the text in double quotes with its escapes.
// UTF-8 is decoded code point by code point; a byte that is not part of a
// valid sequence stands for the code point 0xDC00 + byte, so it still shows
// (and reads back) as itself.
#include <string>
#include <string_view>

namespace quiven::detail {

std::string showStringLiteral(std::string_view s);

}  // namespace quiven::detail
