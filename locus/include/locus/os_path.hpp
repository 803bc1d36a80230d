#pragma once
// Paths over the host's platform strings, and the conversions between
// character strings (UTF-8 std::string) and platform strings.
//
//   #include <locus/os_path.hpp>
//   using namespace locus::os::literals;
//   locus::os::OsPath p = locus::os::encodeUtf("/tmp/caf\u00e9");
//   locus::os::combine(p, "x.o"_osp);                   // host (POSIX) rules
//   locus::os::decodeUtf(p) == "/tmp/caf\u00e9"
//   auto r = locus::os::encodeWith(locus::os::TextEncoding::named("ISO-8859-1"), "\u20ac");
//   r.ok() == false;  r.error().what()                  // cannot be encoded
//
//   conversion        failure
//   encodeUtf         ill-formed UTF-8 input            throws EncodingError
//   unsafeEncodeUtf   ill-formed UTF-8 input            throws lumo::ErrorCall
//   decodeUtf         bytes that are not UTF-8          throws EncodingError
//   encodeWith        text the encoding cannot hold     EncodingResult with the error
//   decodeWith        bytes the encoding cannot read    EncodingResult with the error
//   encodeFS/decodeFS none: the bytes are kept as they are
//
// "_osp" checks at compile time that its text is well-formed UTF-8 and a
// valid path under the host's rules; an invalid literal stops the build.
#include <string>
#include <string_view>
#include <vector>

#include "locus/export.hpp"
#include "locus/os_posix.hpp"
#include "locus/os_string.hpp"
#include "locus/os_windows.hpp"

namespace locus::os {

// Every path operation over OsPath under the host's rules.
using namespace locus::os::posix;

[[nodiscard]] LOCUS_API OsPath encodeUtf(std::string_view text);
// As encodeUtf, but a failure raises the error call (lumo::ErrorCall) whose
// message is the encoding failure and whose call site names unsafeEncodeUtf.
[[nodiscard]] LOCUS_API OsPath unsafeEncodeUtf(std::string_view text);
[[nodiscard]] LOCUS_API EncodingResult<OsPath> encodeWith(const TextEncoding& encoding,
                                                          std::string_view text);
[[nodiscard]] LOCUS_API std::string decodeUtf(const OsPath& path);
[[nodiscard]] LOCUS_API EncodingResult<std::string> decodeWith(const TextEncoding& encoding,
                                                               const OsPath& path);
[[nodiscard]] inline OsPath fromBytes(std::string_view bytes) { return OsPath::fromBytes(bytes); }
[[nodiscard]] inline OsPath pack(const std::vector<OsChar>& elements) {
  return OsPath::pack(elements);
}
[[nodiscard]] inline std::vector<OsChar> unpack(const OsPath& path) { return path.unpack(); }

namespace literals {
template <detail::FixedString S>
OsPath operator""_osp() {
  return posix::literals::operator""_pstr<S>();
}
}  // namespace literals

}  // namespace locus::os
