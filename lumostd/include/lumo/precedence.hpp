#pragma once
// The precedences of Lumo's display and reading that concern numbers.
//
//   prec     -5 shown as     reading "-5"
//   0..6     -5              accepted
//   7..11    (-5)            no parse (needs the parentheses)
#include "lumo/export.hpp"

namespace lumo {

// The precedence of the language's prefix minus.
inline constexpr int kNegationPrec = 6;

// A negative number (or any value written with a leading minus) stands in
// parentheses in a context of precedence prec; a reader accepts the bare
// minus exactly where the display writes none.
[[nodiscard]] constexpr bool negativeNeedsParens(int prec) noexcept { return prec > kNegationPrec; }

}  // namespace lumo
