/*
 * Checks what LUMO_ENUM supplies for a scoped enumeration and for an unscoped one nested in a
 * class. Names, count and bounds are verified at compile time; display, reading and the
 * range-checked steps between values are verified at run time.
 */
#include "lumo/enum.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace palette {

enum class Colour { Red, Green, Blue };
LUMO_ENUM(Colour, Red, Green, Blue)

// An unscoped enumeration inside a class, as a tag of a richer type.
struct Light {
  enum Tag : unsigned char { Off, Dim, Bright };
};
LUMO_ENUM(Light::Tag, Off, Dim, Bright)

}  // namespace palette

namespace {

using lumo::readsPrec;
using lumo::showsPrec;
using palette::Colour;
using palette::Light;

constexpr std::size_t kColours = 3;
static_assert(lumo::enumCount<Colour> == kColours);
static_assert(lumo::minBound<Colour> == Colour::Red && lumo::maxBound<Colour> == Colour::Blue);
static_assert(lumo::enumName(Colour::Green) == "Green");
static_assert(lumo::fromEnum(Light::Bright) == 2);

TEST(EnumTable, DisplayIsTheNameAtEveryPrecedence) {
  // Eleven is the precedence of a constructor's argument, where a negative number would gain
  // parentheses; a bare name must not.
  for (int prec : {0, 11}) {
    std::string s;
    showsPrec(s, prec, Colour::Blue);
    EXPECT_EQ(s, "Blue");
  }
  EXPECT_EQ(lumo::show(std::vector<Colour>{Colour::Red, Colour::Blue}), "[Red,Blue]");
  EXPECT_EQ(lumo::show(std::optional<Light::Tag>(Light::Dim)), "Just Dim");
  // The cast is defined because a scoped enumeration has int as its underlying type; a value
  // without an enumerator gets an empty name.
  EXPECT_EQ(lumo::enumName(static_cast<Colour>(7)), "");
}

TEST(EnumTable, Reading) {
  struct Case {
    const char* text;
    std::optional<Colour> value;
  } cases[] = {{"Green", Colour::Green}, {" ((Blue)) ", Colour::Blue}, {"green", std::nullopt},
               {"Gree", std::nullopt},   {"Greenish", std::nullopt},   {"(Red", std::nullopt}};
  // Case and length must match exactly, so a prefix such as "Gree" and a longer word such as
  // "Greenish" both fail, while outer spaces and paired parentheses are accepted.
  for (const Case& c : cases) EXPECT_EQ(lumo::read<Colour>(c.text), c.value) << c.text;
  EXPECT_EQ(lumo::read<std::vector<Light::Tag>>("[Off,(Bright)]"), (std::vector<Light::Tag>{Light::Off, Light::Bright}));
  // An enumeration value stands as a constructor argument without parentheses.
  lumo::Reader r("Red");
  Colour c{};
  EXPECT_TRUE(readsPrec(r, 11, c));
  EXPECT_EQ(c, Colour::Red);
}

TEST(EnumTable, Operations) {
  EXPECT_EQ(lumo::succ(Colour::Red), Colour::Green);
  EXPECT_EQ(lumo::pred(Colour::Blue), Colour::Green);
  EXPECT_EQ(lumo::toEnum<Colour>(2), Colour::Blue);
  EXPECT_EQ(lumo::toEnum<Light::Tag>(0), Light::Off);
  struct Failure {
    std::function<void()> call;
    std::string message;
  } failures[] = {
      {[] { (void)lumo::succ(Colour::Blue); }, "succ{Colour}: tried to take `succ' of last tag in enumeration"},
      {[] { (void)lumo::pred(Colour::Red); }, "pred{Colour}: tried to take `pred' of first tag in enumeration"},
      {[] { (void)lumo::toEnum<Colour>(3); }, "toEnum{Colour}: tag (3) is outside of enumeration's range (0,2)"},
      {[] { (void)lumo::toEnum<Colour>(-1); }, "toEnum{Colour}: tag (-1) is outside of enumeration's range (0,2)"},
  };
  for (const Failure& f : failures) {
    try {
      f.call();
      ADD_FAILURE() << "no failure for " << f.message;
    } catch (const lumo::ErrorCall& e) {
      EXPECT_EQ(e.message(), f.message);
      EXPECT_FALSE(e.callSite().has_value());
    }
  }
  // The same call was caught as an ErrorCall in the loop above, so EnumRangeError has to stay
  // derived from that class for both checks to hold.
  EXPECT_THROW((void)lumo::toEnum<Colour>(3), lumo::EnumRangeError);
}

}  // namespace
