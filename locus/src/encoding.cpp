/*
 * Checks and converts path text between UTF-8, UTF-16 and the encodings iconv knows, and packs
 * 16-bit units into little-endian bytes and back. The detail converters return a failure as an
 * EncodingResult, with an offset when a sequence is at fault; encodeWith and decodeWith hand it on
 * as a value, while encodeUtf, decodeUtf and fromBytes throw. UTF-8 and UTF-16LE are handled here,
 * and other encoding names go to convert.
 */
#include <iconv.h>
#include <langinfo.h>

#include <cerrno>
#include <memory>

#include "locus/detail/utf8.hpp"
#include "locus/os_path.hpp"
#include "lumo/exceptions.hpp"
#include "unicode_text.hpp"

namespace locus {
namespace os {

namespace {
std::string describe(const std::string& d, const std::optional<std::size_t>& at) {
  return at ? d + " at position " + std::to_string(*at) : d;
}
}  // namespace

// The base is initialised before the members, so describe reads the description before it is moved
// from.
EncodingError::EncodingError(std::string description, std::optional<std::size_t> position)
    : std::runtime_error(describe(description, position)),
      description_(std::move(description)),
      position_(position) {}
EncodingError::~EncodingError() = default;

WindowsString WindowsString::fromBytes(std::string_view bytes) {
  if (bytes.size() % 2 != 0) {
    throw EncodingError("fromBytes: an odd number of bytes (" + std::to_string(bytes.size()) +
                        ") cannot hold 16-bit units");
  }
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    // The casts to unsigned char stop sign extension: bytes E9 00 give 0x00E9, where a signed char
    // would give 0xFFE9.
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return WindowsString(std::move(units));
}

std::string WindowsString::toBytes() const {
  std::string out(2 * units_.size(), '\0');
  for (std::size_t i = 0; i < units_.size(); ++i) {
    out[2 * i] = static_cast<char>(units_[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(units_[i] >> 8);
  }
  return out;
}

// The name is copied, since a later nl_langinfo or setlocale call may overwrite the C library's
// string.
TextEncoding TextEncoding::locale() { return TextEncoding(nl_langinfo(CODESET)); }

}  // namespace os

namespace detail {

std::string_view::size_type firstIllFormedUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const Decoded d = decodeUtf8(s.substr(i));
    // Length 0 marks an ill-formed sequence and must end the scan, because i would no longer
    // advance.
    if (d.length == 0) return i;
    i += d.length;
  }
  return std::string_view::npos;
}

os::EncodingResult<std::u16string> utf8ToUtf16(std::string_view s) {
  std::u16string out;
  // Enough for any input: one to three bytes yield one unit, four bytes yield two.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const Decoded d = decodeUtf8(s.substr(i));
    if (d.length == 0) return os::EncodingError("invalid UTF-8 byte sequence", i);
    if (d.codePoint > 0xFFFF) {
      // Above the BMP, the 20 bits left after subtracting 0x10000 are split in two: U+10428 gives
      // v = 0x428, hence 0xD801 and 0xDC28.
      const char32_t v = d.codePoint - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(d.codePoint));
    }
    i += d.length;
  }
  return out;
}

os::EncodingResult<std::string> utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  char buf[4];
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // Units are joined only when a low surrogate follows a high one: D801 DC28 becomes U+10428.
    // Any other surrogate, a high one at the end included, is an error.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return os::EncodingError("invalid UTF-16: a lone surrogate unit", i);
    }
    out.append(buf, encodeUtf8(c, buf));
  }
  return out;
}

os::EncodingResult<std::string> convert(std::string_view bytes, const std::string& from,
                                        const std::string& to) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    return os::EncodingError("no conversion from " + from + " to " + to);
  }
  // Closes the descriptor on each return, and also when an append throws.
  std::unique_ptr<void, int (*)(iconv_t)> guard(cd, iconv_close);
  std::string out;
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  char buffer[256];
  while (true) {
    char* o = buffer;
    std::size_t oLeft = sizeof buffer;
    // iconv advances the pointers and lowers the counts, so the next pass resumes where this one
    // stopped. With no input left, null input asks for the closing shift sequence.
    const std::size_t r = inLeft == 0 ? iconv(cd, nullptr, nullptr, &o, &oLeft)
                                      : iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (r != static_cast<std::size_t>(-1)) {
      if (inLeft == 0) {
        // Flush the converter's shift state, then stop.
        o = buffer;
        // The last call moved o, and its bytes are already in out; without the reset they would be
        // appended twice.
        oLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &o, &oLeft);
        out.append(buffer, static_cast<std::size_t>(o - buffer));
        return out;
      }
      continue;
    }
    // The full buffer has already been drained into out, so the loop goes on with the rest.
    if (errno == E2BIG) continue;
    const std::size_t at = bytes.size() - inLeft;
    if (errno == EILSEQ) {
      return os::EncodingError("cannot convert from " + from + " to " + to, at);
    }
    return os::EncodingError("incomplete " + from + " input", at);
  }
}

}  // namespace detail

namespace os {

namespace {
void requireUtf8(std::string_view text, const char* who) {
  const auto at = detail::firstIllFormedUtf8(text);
  if (at != std::string_view::npos) {
    throw EncodingError(std::string(who) + ": invalid UTF-8 byte sequence", at);
  }
}
}  // namespace

OsPath encodeUtf(std::string_view text) {
  requireUtf8(text, "encodeUtf");
  return OsPath(text);
}

OsPath unsafeEncodeUtf(std::string_view text) {
  try {
    requireUtf8(text, "unsafeEncodeUtf");
  } catch (const EncodingError& e) {
    // Carries the same text, position included, as a different exception type.
    throw lumo::ErrorCall(e.what(), lumo::CallSite{"unsafeEncodeUtf", "locus", "System.OsPath.Internal",
                                                   "System/OsPath/Internal", 0, 0, 0, 0});
  }
  return OsPath(text);
}

std::string decodeUtf(const OsPath& path) {
  requireUtf8(path.view(), "decodeUtf");
  return path.bytes();
}

EncodingResult<OsPath> encodeWith(const TextEncoding& encoding, std::string_view text) {
  // Encodings compare by exact name, so a locale whose codeset is "UTF-8" comes here too, while
  // named("utf-8") goes to iconv.
  if (encoding == TextEncoding::utf8()) {
    const auto at = detail::firstIllFormedUtf8(text);
    if (at != std::string_view::npos) return EncodingError("invalid UTF-8 byte sequence", at);
    return OsPath(text);
  }
  if (encoding == TextEncoding::utf16le()) {
    auto units = detail::utf8ToUtf16(text);
    if (!units) return units.error();
    // The path holds the units' bytes: "A" is stored as 41 00.
    return OsPath(WindowsString(std::move(units).value()).toBytes());
  }
  auto bytes = detail::convert(text, "UTF-8", encoding.name());
  if (!bytes) return bytes.error();
  return OsPath(std::move(bytes).value());
}

EncodingResult<std::string> decodeWith(const TextEncoding& encoding, const OsPath& path) {
  if (encoding == TextEncoding::utf8()) {
    const auto at = detail::firstIllFormedUtf8(path.view());
    if (at != std::string_view::npos) return EncodingError("invalid UTF-8 byte sequence", at);
    return path.bytes();
  }
  if (encoding == TextEncoding::utf16le()) {
    // Tested first because fromBytes would throw, while this function returns its failures. Three
    // bytes give position 2, the unpaired last byte.
    if (path.size() % 2 != 0) {
      return EncodingError("UTF-16LE: an odd number of bytes", path.size() - 1);
    }
    return detail::utf16ToUtf8(WindowsString::fromBytes(path.view()).view());
  }
  return detail::convert(path.view(), encoding.name(), "UTF-8");
}

}  // namespace os
}  // namespace locus
