#pragma once
// Decimal digits of words and magnitudes, appended to a string.
#include <string>

#include "ardeck/word_array.hpp"

namespace ardeck::detail {

void appendDecimal(std::string& out, Word w);
// The magnitude's digits after a '-' when negative, written straight into
// the string: by division into 19-digit chunks up to 16 words, by GMP's
// subquadratic conversion above.
void appendDecimal(std::string& out, const WordArray& magnitude, bool negative);

}  // namespace ardeck::detail
