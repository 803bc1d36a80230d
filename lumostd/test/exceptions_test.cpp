/*
 * Pins the text that each tested exception reports, and shows that a call site given to an error
 * can be read back after a throw.
 */
#include <gtest/gtest.h>

#include "lumo/exceptions.hpp"

namespace {

TEST(Exceptions, MessagesOfEachKind) {
  EXPECT_STREQ(lumo::DivideByZero().what(), "divide by zero");
  EXPECT_STREQ(lumo::Underflow().what(), "arithmetic underflow");
  EXPECT_STREQ(lumo::Overflow().what(), "arithmetic overflow");
  EXPECT_STREQ(lumo::RecordFieldError("tipe").what(), "No match in record selector tipe");
  EXPECT_STREQ(lumo::UserError("Expected x").what(), "user error (Expected x)");
  EXPECT_EQ(lumo::UserError("Expected x").message(), "Expected x");
}

TEST(Exceptions, CallSiteTravelsWithTheError) {
  lumo::CallSite site{"error", "vellum", "Text.Vellum.Table", "Table.hs", 12, 5, 12, 30};
  try {
    throw lumo::ErrorCall("no table", site);
  } catch (const std::runtime_error& e) {
    // Catching the base by reference keeps the thrown object whole, so this cast succeeds; a catch
    // by value would slice it and the cast would throw.
    auto& call = dynamic_cast<const lumo::ErrorCall&>(e);
    EXPECT_EQ(call.message(), "no table");
    ASSERT_TRUE(call.callSite());
    EXPECT_EQ(*call.callSite(), site);
    EXPECT_EQ(lumo::describeCallSite(site), "Table.hs:12:5 in vellum:Text.Vellum.Table");
  }
}

}  // namespace
