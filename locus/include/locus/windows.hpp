#pragma once
// Paths under Windows rules, over UTF-8 character strings, on any host.
//
//   #include <locus/windows.hpp>
//   namespace lw = locus::windows;
//   lw::combine("C:\\Top", "kit.txt")          == "C:\\Top\\kit.txt"
//   lw::splitDrive("\\\\srv\\vol\\x")          == {"\\\\srv\\", "vol\\x"}
//   lw::normalise("c:/a//b/./")                == "C:\\a\\b\\"
//   lw::equalLocus("C:\\w", "c:/W/")           == true
//   lw::makeValid("c:\\x\\aux.c\\y")           == "c:\\x\\aux_.c\\y"
//
// Both "\" and "/" separate; "\" is written.  In the tables below a backslash
// stands for itself (no C++ escaping).
//
//   drive split of          drive            rest
//   C:\/\w                  C:\/\            w
//   \\?\UNC\srv\vol\x       \\?\UNC\srv\     vol\x
//   \\?\C:\w                \\?\C:\          w
//   \\?\UNC                 \\?\             UNC       (not closed: a share named "?")
//   \\srv\vol               \\srv\           vol
//   \w                      (none)           \w
//
//   operation          argument(s)           result
//   joinDrive          C:, w                 C:w
//   combine            C:, \w                \w
//   addExtension       \\srv, txt            \\srv\.txt
//   splitFileName      \\?\UNC\srv\vol       {\\?\UNC\srv\vol, ""}
//   splitExtension     \\?\UNC\srv\sh.are    {\\?\UNC\srv\sh, .are}
//   normalise          c:a\                  C:a       (relative drive: no trailing "\")
//   normalise          a\c:                  c:        (an element read as a drive wins)
//   isValid            con .txt              false     (device name)
//   makeValid          \\\w                  \\drive
//
// Case is folded by code point with the simple Unicode mappings: "É" equals
// "é", and over UTF-8 a character may change its length when folded.
#include <array>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "locus/detail/core.hpp"
#include "locus/export.hpp"
#include "locus/search_path.hpp"

namespace locus::windows {

using Rules = detail::WindowsRules<char>;
using LocusChar = char;
using Locus = std::string;
using LocusArg = std::string_view;

#include "locus/detail/operations.inc"

inline constexpr char _slash = '/';
inline constexpr char _colon = ':';
inline constexpr char _nul = '\0';

// The reserved device names, upper case; an element whose name before its
// first "." (trailing spaces removed, case ignored) is one of them is invalid.
inline constexpr std::array<std::string_view, 23> badElements = {
    "CON",  "PRN",  "AUX",  "NUL",  "CLOCK$", "COM1", "COM2", "COM3",
    "COM4", "COM5", "COM6", "COM7", "COM8",   "COM9", "LPT1", "LPT2",
    "LPT3", "LPT4", "LPT5", "LPT6", "LPT7",   "LPT8", "LPT9"};

// The drive readers; whenever one succeeds, drive followed by rest is its
// argument.
[[nodiscard]] LOCUS_API std::optional<std::pair<Locus, Locus>> readDriveLetter(LocusArg x);
[[nodiscard]] LOCUS_API std::pair<Locus, Locus> readDriveShareName(LocusArg x);
[[nodiscard]] LOCUS_API std::optional<std::pair<Locus, Locus>> readDriveShare(LocusArg x);
[[nodiscard]] LOCUS_API std::optional<std::pair<Locus, Locus>> readDriveUNC(LocusArg x);
// The directory/file split, without the "./" splitFileName puts for an empty
// directory.
[[nodiscard]] LOCUS_API std::pair<Locus, Locus> splitFileName_(LocusArg path);
// A drive as normalise writes it: "c:/" is "C:\", "//srv/" is "\\srv\".
[[nodiscard]] LOCUS_API Locus normaliseDrive(LocusArg drive);

// The absolute part of a path as makeRelative compares it (separators as "\",
// lower case), and the path without it.
[[nodiscard]] LOCUS_API Locus takeAbs(LocusArg path);
[[nodiscard]] LOCUS_API Locus dropAbs(LocusArg path);
[[nodiscard]] inline Locus makeRelative_takeAbs(LocusArg path) { return takeAbs(path); }
[[nodiscard]] inline Locus makeRelative_dropAbs(LocusArg path) { return dropAbs(path); }

// The entries of the environment variable "PATH" under Windows rules.
// Throws MissingEnvironmentVariable when "PATH" is not set.
[[nodiscard]] LOCUS_API std::vector<Locus> getSearchPath();

}  // namespace locus::windows
