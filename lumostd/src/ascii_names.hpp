#pragma once
// The names of the ASCII control characters as literal escapes use them.
#include <array>
#include <string_view>

namespace lumo::detail {

inline constexpr std::array<std::string_view, 32> kAsciiNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS", "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};

}  // namespace lumo::detail
