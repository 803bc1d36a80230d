#include "locus/detail/case_fold.hpp"

#include <unicode/uchar.h>

namespace locus::detail {

char32_t simpleLowerCase(char32_t c) noexcept {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return c;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

}  // namespace locus::detail
