#pragma once
// Strict UTF-8 decoding and encoding of one code point, usable at compile
// time: lumostd's codec with malformed input rejected.
//
//   decodeUtf8("\xC3\xA9")          -> {U+00E9, 2}
//   decodeUtf8("\xC0\xAF")          -> {0, 0}   overlong
//   decodeUtf8("\xED\xA0\x80")      -> {0, 0}   surrogate
//   decodeUtf8("\xE2\x82")          -> {0, 0}   truncated
#include <cstddef>
#include <string_view>

#include <lumo/utf8.hpp>

namespace locus::detail {

// length is 0 when the bytes at the start are not well-formed UTF-8.
using Decoded = lumo::utf8::Decoded;

constexpr Decoded decodeUtf8(std::string_view s) noexcept {
  return lumo::utf8::decodeOne(s, lumo::utf8::Malformed::Reject);
}

constexpr bool isValidUtf8(std::string_view s) noexcept { return lumo::utf8::isValid(s); }

// Writes the UTF-8 form of cp (a scalar value) into out, returns its length.
constexpr std::size_t encodeUtf8(char32_t cp, char* out) noexcept { return lumo::utf8::encodeOne(cp, out); }

}  // namespace locus::detail
