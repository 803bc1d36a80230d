#pragma once
// The rule primitives of the two path flavours, over any element type.
//
// A rule set answers the few questions from which every path operation is
// built: what separates elements, where the drive ends, where the directory
// ends.  It works on positions, so nothing here allocates, and all of it runs
// at compile time (the validated literals depend on that).
//
// Elements are `char` (UTF-8 text or raw bytes), `char16_t` (16-bit units) or
// `char32_t` (code points).  Every character a rule looks at is ASCII, and
// UTF-8 never places an ASCII byte inside a multi-byte sequence, so working on
// UTF-8 bytes gives the same splits as working on code points.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace locus::detail {

// The value of an element as an unsigned code, so that range tests do not
// trip over the sign of `char`.
template <class Ch>
constexpr std::uint32_t code(Ch c) noexcept {
  if constexpr (sizeof(Ch) == 1) {
    return static_cast<unsigned char>(c);
  } else {
    return static_cast<std::uint32_t>(c);
  }
}

template <class Ch>
constexpr bool is(Ch c, char ascii) noexcept {
  return code(c) == static_cast<unsigned char>(ascii);
}

template <class Ch>
constexpr bool isDriveLetter(Ch c) noexcept {
  const auto v = code(c);
  return (v >= 'A' && v <= 'Z') || (v >= 'a' && v <= 'z');
}

// The ASCII character that the simple upper-case mapping gives for c, or a
// value above 127 when that mapping leaves ASCII.  The rules only ever compare
// an upper-cased character with ASCII ("UNC", the device names), so this is all
// of the mapping they need.  Two non-ASCII code points map into ASCII: U+0131
// (dotless i) and U+017F (long s); over UTF-8 their bytes are not ASCII, which
// gives the same comparisons because no name the rules test holds "I" or "S".
template <class Ch>
constexpr std::uint32_t upperAscii(Ch c) noexcept {
  const auto v = code(c);
  if (v >= 'a' && v <= 'z') return v - 0x20;
  if constexpr (sizeof(Ch) > 1) {
    if (v == 0x131) return 'I';
    if (v == 0x17F) return 'S';
  }
  return v;
}

// Rules shared by both flavours that depend only on the separator test.
template <class Derived, class Ch>
struct RulesBase {
  using Char = Ch;
  using View = std::basic_string_view<Ch>;

  static constexpr std::size_t separatorRun(View x, std::size_t from) noexcept {
    std::size_t i = from;
    while (i < x.size() && Derived::isSeparator(x[i])) ++i;
    return i;
  }
  static constexpr std::size_t nextSeparator(View x, std::size_t from) noexcept {
    std::size_t i = from;
    while (i < x.size() && !Derived::isSeparator(x[i])) ++i;
    return i;
  }
  // Length of everything up to and including the last separator.
  static constexpr std::size_t afterLastSeparator(View x) noexcept {
    std::size_t i = x.size();
    while (i > 0 && !Derived::isSeparator(x[i - 1])) --i;
    return i;
  }
  // The relative-drive test: a letter, ":", and no separator after it.
  static constexpr bool isRelativeDrive(View d) noexcept {
    return d.size() >= 2 && isDriveLetter(d[0]) && is(d[1], ':') &&
           (d.size() == 2 || !Derived::isSeparator(d[2]));
  }
};

template <class Ch>
struct PosixRules : RulesBase<PosixRules<Ch>, Ch> {
  using Base = RulesBase<PosixRules<Ch>, Ch>;
  using typename Base::View;
  static constexpr bool windows = false;
  static constexpr Ch separator = Ch('/');
  static constexpr Ch searchPathSeparator = Ch(':');
  static constexpr Ch separatorList[1] = {Ch('/')};

  static constexpr bool isSeparator(Ch c) noexcept { return is(c, '/'); }
  static constexpr bool isSearchPathSeparator(Ch c) noexcept { return is(c, ':'); }

  // The drive is the leading run of separators.
  static constexpr std::size_t driveLength(View x) noexcept { return Base::separatorRun(x, 0); }
  static constexpr std::size_t directoryLength(View x) noexcept {
    return Base::afterLastSeparator(x);
  }
  // Can a path that starts with these characters have a drive without
  // starting with a separator?
  static constexpr bool startsWithLetterDrive(View) noexcept { return false; }
};

template <class Ch>
struct WindowsRules : RulesBase<WindowsRules<Ch>, Ch> {
  using Base = RulesBase<WindowsRules<Ch>, Ch>;
  using typename Base::View;
  static constexpr bool windows = true;
  static constexpr Ch separator = Ch('\\');
  static constexpr Ch searchPathSeparator = Ch(';');
  static constexpr Ch separatorList[2] = {Ch('\\'), Ch('/')};

  static constexpr bool isSeparator(Ch c) noexcept { return is(c, '\\') || is(c, '/'); }
  static constexpr bool isSearchPathSeparator(Ch c) noexcept { return is(c, ';'); }

  // A letter, ":" and the separators after it.
  static constexpr std::optional<std::size_t> readDriveLetter(View x) noexcept {
    if (x.size() < 2 || !isDriveLetter(x[0]) || !is(x[1], ':')) return std::nullopt;
    return Base::separatorRun(x, 2);
  }
  // The text up to the first separator, and the separators after it.
  static constexpr std::size_t readDriveShareName(View x) noexcept {
    return Base::separatorRun(x, Base::nextSeparator(x, 0));
  }
  static constexpr std::optional<std::size_t> readDriveShare(View x) noexcept {
    if (x.size() < 2 || !isSeparator(x[0]) || !isSeparator(x[1])) return std::nullopt;
    return 2 + readDriveShareName(x.substr(2));
  }
  static constexpr bool isExtendedPrefix(View x) noexcept {
    return x.size() >= 4 && isSeparator(x[0]) && isSeparator(x[1]) && is(x[2], '?') &&
           isSeparator(x[3]);
  }
  static constexpr std::optional<std::size_t> readDriveUNC(View x) noexcept {
    if (!isExtendedPrefix(x)) return std::nullopt;
    const View xs = x.substr(4);
    if (xs.size() >= 4 && upperAscii(xs[0]) == 'U' && upperAscii(xs[1]) == 'N' &&
        upperAscii(xs[2]) == 'C' && isSeparator(xs[3])) {
      return 8 + readDriveShareName(xs.substr(4));
    }
    if (auto d = readDriveLetter(xs)) return 4 + *d;
    return std::nullopt;
  }

  // Letter drives first, then extended drives, then share drives: the order
  // makes "\\?\UNC" (no separator after the marker) a share drive named "?".
  static constexpr std::size_t driveLength(View x) noexcept {
    // Every drive starts with a letter and ":" or with two separators.
    if (x.size() < 2 || !(is(x[1], ':') || (isSeparator(x[0]) && isSeparator(x[1])))) return 0;
    if (auto d = readDriveLetter(x)) return *d;
    if (auto d = readDriveUNC(x)) return *d;
    if (auto d = readDriveShare(x)) return *d;
    return 0;
  }

  // The directory/file split knows that a share or extended drive with nothing
  // after it is all directory, and that a letter drive is a directory even
  // without a separator.
  static constexpr std::size_t directoryLength(View fp) noexcept {
    const std::size_t d = Base::afterLastSeparator(fp);
    if (d == 0) return readDriveLetter(fp).value_or(0);
    if (d == 1 || !isSeparator(fp[0])) return d;
    if (d == 2) return fp.size();
    const View dir = fp.substr(0, d);
    if (readDriveUNC(dir) == d) {
      std::size_t e = d;
      while (e > 0 && isSeparator(dir[e - 1])) --e;
      if (e == 0 || !is(dir[e - 1], ':')) return fp.size();
    }
    if (d == 4 && isExtendedPrefix(dir)) {
      if (auto l = readDriveLetter(fp.substr(4))) return 4 + *l;
    }
    return d;
  }

  static constexpr bool startsWithLetterDrive(View x) noexcept {
    return x.size() >= 2 && isDriveLetter(x[0]) && is(x[1], ':');
  }
};

}  // namespace locus::detail
