#pragma once
// Platform strings: the operating system's own representation of a path.
//
//   PosixString   bytes, any values, no encoding implied (an element is a byte)
//   WindowsString 16-bit code units, normally UTF-16 (an element is a unit)
//   OsString      the host's platform string: PosixString on this platform
//
//   auto p = locus::os::PosixString("/usr/lib");
//   auto w = locus::os::WindowsString::fromBytes(std::string("C\0:\0", 4));  // u"C:"
//   w.toBytes();                                  // little-endian units again
//   locus::os::WindowsString::fromBytes("odd");   // throws EncodingError
//
// Conversions between character strings (UTF-8 std::string) and platform
// strings are in os_path.hpp; the path operations in os_posix.hpp and
// os_windows.hpp.
#include <compare>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "locus/export.hpp"

namespace locus::os {

// A failure to encode or decode text.  what() is the description, followed
// by " at position <n>" when the failure has a place (a byte offset in UTF-8
// or in bytes, a unit offset in 16-bit text).
class LOCUS_API EncodingError : public std::runtime_error {
 public:
  explicit EncodingError(std::string description, std::optional<std::size_t> position = {});
  ~EncodingError() override;
  const std::string& description() const noexcept { return description_; }
  const std::optional<std::size_t>& position() const noexcept { return position_; }

 private:
  std::string description_;
  std::optional<std::size_t> position_;
};

// A value, or the encoding failure that prevented it.
template <class T>
class [[nodiscard]] EncodingResult {
 public:
  EncodingResult(T value) : v_(std::move(value)) {}
  EncodingResult(EncodingError error) : v_(std::move(error)) {}
  bool ok() const noexcept { return v_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }
  // The value; throws the failure when there is none.
  const T& value() const& {
    if (!ok()) throw std::get<1>(v_);
    return std::get<0>(v_);
  }
  T&& value() && {
    if (!ok()) throw std::get<1>(v_);
    return std::get<0>(std::move(v_));
  }
  const EncodingError& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, EncodingError> v_;
};

class LOCUS_API PosixString {
 public:
  using value_type = char;
  PosixString() = default;
  explicit PosixString(std::string bytes) noexcept : bytes_(std::move(bytes)) {}
  explicit PosixString(std::string_view bytes) : bytes_(bytes) {}
  explicit PosixString(const char* bytes) : bytes_(bytes) {}

  static PosixString fromBytes(std::string_view bytes) { return PosixString(bytes); }
  static PosixString pack(const std::vector<char>& elements) {
    return PosixString(std::string(elements.begin(), elements.end()));
  }
  std::vector<char> unpack() const { return {bytes_.begin(), bytes_.end()}; }

  std::string_view view() const noexcept { return bytes_; }
  const std::string& bytes() const noexcept { return bytes_; }
  std::size_t size() const noexcept { return bytes_.size(); }
  bool empty() const noexcept { return bytes_.empty(); }

  friend bool operator==(const PosixString&, const PosixString&) = default;
  friend std::strong_ordering operator<=>(const PosixString& a, const PosixString& b) noexcept {
    return a.bytes_.compare(b.bytes_) <=> 0;
  }

 private:
  std::string bytes_;
};

class LOCUS_API WindowsString {
 public:
  using value_type = char16_t;
  WindowsString() = default;
  explicit WindowsString(std::u16string units) noexcept : units_(std::move(units)) {}
  explicit WindowsString(std::u16string_view units) : units_(units) {}
  explicit WindowsString(const char16_t* units) : units_(units) {}

  // Units from their little-endian bytes; an odd count of bytes throws
  // EncodingError.
  static WindowsString fromBytes(std::string_view bytes);
  static WindowsString pack(const std::vector<char16_t>& elements) {
    return WindowsString(std::u16string(elements.begin(), elements.end()));
  }
  std::vector<char16_t> unpack() const { return {units_.begin(), units_.end()}; }
  // The units as little-endian bytes.
  std::string toBytes() const;

  std::u16string_view view() const noexcept { return units_; }
  const std::u16string& units() const noexcept { return units_; }
  std::size_t size() const noexcept { return units_.size(); }
  bool empty() const noexcept { return units_.empty(); }

  friend bool operator==(const WindowsString&, const WindowsString&) = default;
  friend std::strong_ordering operator<=>(const WindowsString& a, const WindowsString& b) noexcept {
    return a.units_.compare(b.units_) <=> 0;
  }

 private:
  std::u16string units_;
};

// The host's platform string and path.
using OsString = PosixString;
using OsPath = OsString;
using OsChar = char;

// A text encoding for encodeWith and decodeWith.
class LOCUS_API TextEncoding {
 public:
  static TextEncoding utf8() { return TextEncoding("UTF-8"); }
  static TextEncoding utf16le() { return TextEncoding("UTF-16LE"); }
  // The encoding of the current C locale (LC_CTYPE), as the program set it.
  static TextEncoding locale();
  // Any encoding the system's converter knows by this name ("ISO-8859-1").
  static TextEncoding named(std::string name) { return TextEncoding(std::move(name)); }
  const std::string& name() const noexcept { return name_; }
  friend bool operator==(const TextEncoding&, const TextEncoding&) = default;

 private:
  explicit TextEncoding(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

}  // namespace locus::os
