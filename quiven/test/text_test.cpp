/*
 * Pins down the edge cases of taking a text's last line and stripping its surrounding white space.
 */
#include "text.hpp"

#include <gtest/gtest.h>

namespace quiven {
namespace {

TEST(Text, LastLineAndStrip) {
  EXPECT_EQ(detail::lastLine(""), "");
  EXPECT_EQ(detail::lastLine("a"), "a");
  EXPECT_EQ(detail::lastLine("a\nb\n"), "b");
  // One final newline merely ends a line; a second leaves an empty last line.
  EXPECT_EQ(detail::lastLine("a\n\n"), "");
  EXPECT_EQ(detail::lastLine("\n"), "");
  EXPECT_EQ(detail::stripSpace(" \t\xc2\xa0x y\r\n\xe3\x80\x80"), "x y");
  EXPECT_EQ(detail::stripSpace("\xe2\x80\x8bx"), "\xe2\x80\x8bx");  // U+200B is no space
  EXPECT_EQ(detail::stripSpace("\xc2\x85x"), "\xc2\x85x");          // nor U+0085
  EXPECT_EQ(detail::stripSpace("\xff "), "\xff");
  EXPECT_EQ(detail::stripSpace("   "), "");
}

}  // namespace
}  // namespace quiven
