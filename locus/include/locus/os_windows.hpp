#pragma once
// Paths under Windows rules over platform strings of 16-bit units.
//
//   #include <locus/os_windows.hpp>
//   using namespace locus::os::windows::literals;
//   namespace ow = locus::os::windows;
//   ow::normalise("c:/a//b"_pstr) == locus::os::WindowsString(u"C:\\a\\b")
//   ow::equalLocus("C:\\W"_pstr, "c:\\w"_pstr)              // true
//
// Every operation of locus::windows, with the same rules, over units.  Case is
// folded unit by unit: a unit is taken as a code point, mapped, and cut to 16
// bits, so a character outside the Basic Multilingual Plane (a surrogate pair)
// is never folded.  "_pstr" converts its UTF-8 text to UTF-16 at compile time
// and checks it with the Windows isValid; an invalid literal stops the build:
//
//   "c:\\a<b"_pstr   error: locus not valid   (reserved character)
//   "\\\\"_pstr      error: locus not valid   (share without a server)
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "locus/detail/core.hpp"
#include "locus/detail/literal.hpp"
#include "locus/export.hpp"
#include "locus/os_string.hpp"

namespace locus::os::windows {

using Rules = detail::WindowsRules<char16_t>;
using LocusChar = char16_t;
using Locus = WindowsString;
using LocusArg = const WindowsString&;

#include "locus/detail/operations.inc"

// Character strings to units and back, strictly: ill-formed UTF-8 and lone
// surrogate units throw EncodingError.  The file-system conversion of a
// Windows host is the same UTF-16 conversion.
[[nodiscard]] LOCUS_API WindowsString encodeUtf(std::string_view text);
[[nodiscard]] LOCUS_API std::string decodeUtf(const WindowsString& path);
[[nodiscard]] LOCUS_API WindowsString encodeFS(std::string_view text);
[[nodiscard]] LOCUS_API std::string decodeFS(const WindowsString& path);

[[nodiscard]] inline WindowsString operator/(const WindowsString& a, const WindowsString& b) {
  return combine(a, b);
}

namespace literals {
template <detail::FixedString S>
WindowsString operator""_pstr() {
  static_assert(detail::isValidUtf8(S.view()), "literal is not well-formed UTF-8");
  constexpr std::size_t n = detail::utf16Length(S.view());
  constexpr auto units = detail::toUtf16<n>(S.view());
  static_assert(detail::Core<Rules>::isValid(std::u16string_view(units.data(), n)),
                "locus not valid");
  return WindowsString(std::u16string_view(units.data(), n));
}
}  // namespace literals

}  // namespace locus::os::windows

namespace locus::os {
using windows::operator/;
}  // namespace locus::os
