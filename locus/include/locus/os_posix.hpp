#pragma once
// Paths under POSIX rules over platform strings of bytes.
//
//   #include <locus/os_posix.hpp>
//   using namespace locus::os::posix::literals;
//   namespace op = locus::os::posix;
//   op::combine("/usr"_pstr, "lib"_pstr) == "/usr/lib"_pstr
//   op::takeFileName(locus::os::PosixString("/\xC3\x28"))  // the two bytes, as they are
//
// Every operation of locus::posix, with the same rules, over bytes: nothing is
// decoded, and bytes that are not UTF-8 are ordinary elements.  "_pstr" checks
// at compile time that its text is well-formed UTF-8 and a valid path
// (non-empty, no NUL); an invalid literal stops the build:
//
//   ""_pstr         error: locus not valid
//   "a\0b"_pstr     error: locus not valid
//   "\xC3("_pstr    error: literal is not well-formed UTF-8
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

namespace locus::os::posix {

using Rules = detail::PosixRules<char>;
using LocusChar = char;
using Locus = PosixString;
using LocusArg = const PosixString&;

#include "locus/detail/operations.inc"

// The file-system encoding of a POSIX host keeps bytes as they are, so that
// every file name survives the round trip.
[[nodiscard]] LOCUS_API PosixString encodeFS(std::string_view text);
[[nodiscard]] LOCUS_API std::string decodeFS(const PosixString& path);

// The operator form of combine.
[[nodiscard]] inline PosixString operator/(const PosixString& a, const PosixString& b) {
  return combine(a, b);
}

namespace literals {
template <detail::FixedString S>
PosixString operator""_pstr() {
  static_assert(detail::isValidUtf8(S.view()), "literal is not well-formed UTF-8");
  static_assert(detail::Core<Rules>::isValid(S.view()), "locus not valid");
  return PosixString(S.view());
}
}  // namespace literals

}  // namespace locus::os::posix

namespace locus::os {
using posix::operator/;
}  // namespace locus::os
