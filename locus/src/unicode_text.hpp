#pragma once
// Strict conversions between UTF-8, UTF-16 and other encodings.
#include <string>
#include <string_view>

#include "locus/os_string.hpp"

namespace locus::detail {

// The first byte of s that does not start a well-formed UTF-8 sequence.
std::string_view::size_type firstIllFormedUtf8(std::string_view s);

os::EncodingResult<std::u16string> utf8ToUtf16(std::string_view s);
os::EncodingResult<std::string> utf16ToUtf8(std::u16string_view s);

// Through the system's converter (iconv), failing on anything it cannot
// convert exactly.
os::EncodingResult<std::string> convert(std::string_view bytes, const std::string& from,
                                        const std::string& to);

}  // namespace locus::detail
