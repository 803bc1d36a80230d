/*
 * Lower-cases one code point through lumo's mapping, for case folding.
 */
#include "locus/detail/case_fold.hpp"

#include "lumo/unicode.hpp"

namespace locus::detail {

char32_t simpleLowerCase(char32_t c) noexcept { return lumo::toLower(c); }

}  // namespace locus::detail
