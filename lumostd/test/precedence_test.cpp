#include "lumo/precedence.hpp"

#include <gtest/gtest.h>

#include <string>

#include "lumo/read.hpp"
#include "lumo/show.hpp"

namespace {

// The display and the reader of every signed number keep the one rule.
TEST(Precedence, NegativeNumbersTakeParenthesesAboveSix) {
  for (int prec = 0; prec <= lumo::kAppPrec; ++prec) {
    const bool paren = lumo::negativeNeedsParens(prec);
    EXPECT_EQ(paren, prec > 6) << prec;
    std::string s;
    lumo::showsPrec(s, prec, -5);
    EXPECT_EQ(s, paren ? "(-5)" : "-5") << prec;
    lumo::Reader r("-5");
    long v = 0;
    EXPECT_EQ(lumo::readsPrec(r, prec, v), !paren) << prec;
  }
}

}  // namespace
