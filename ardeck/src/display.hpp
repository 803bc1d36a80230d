#pragma once
// Decimal digits of words and magnitudes, appended to a string.
#include <string>

#include "ardeck/word_array.hpp"

namespace ardeck::detail {

void appendDecimal(std::string& out, Word w);
// The magnitude's digits after a '-' when negative; GMP's subquadratic
// conversion, written straight into the string.
void appendDecimal(std::string& out, const WordArray& magnitude, bool negative);

}  // namespace ardeck::detail
