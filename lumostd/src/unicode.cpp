/*
 * Classifies code points and maps their case through ICU's character tables. The predicates
 * compare general categories obtained from one shared helper, and some answer for ASCII or Latin-1
 * by plain ranges first.
 */
#include "lumo/unicode.hpp"

#include <unicode/uchar.h>

namespace lumo {

namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

// Values above 0x10FFFF count as unassigned, so the predicates answer false for them and ICU is
// not handed a number outside its range.
int category(char32_t c) noexcept {
  return c > kMaxCodePoint ? static_cast<int>(U_UNASSIGNED) : u_charType(static_cast<UChar32>(c));
}

bool isLetterCategory(int cat) noexcept {
  return cat == U_UPPERCASE_LETTER || cat == U_LOWERCASE_LETTER || cat == U_TITLECASE_LETTER ||
         cat == U_MODIFIER_LETTER || cat == U_OTHER_LETTER;
}

}  // namespace

bool isSpace(char32_t c) noexcept {
  // Tab to carriage return are control characters by category, so the space separator test alone
  // would reject them.
  if (c < 0x100) return c == U' ' || (c >= U'\t' && c <= U'\r') || c == 0xA0;
  return category(c) == U_SPACE_SEPARATOR;
}

bool isUpper(char32_t c) noexcept {
  int cat = category(c);
  return cat == U_UPPERCASE_LETTER || cat == U_TITLECASE_LETTER;
}

bool isLower(char32_t c) noexcept { return category(c) == U_LOWERCASE_LETTER; }

bool isAlpha(char32_t c) noexcept {
  if (c < 0x80) return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
  return isLetterCategory(category(c));
}

bool isAlphaNum(char32_t c) noexcept {
  if (c < 0x80)
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
  int cat = category(c);
  return isLetterCategory(cat) || cat == U_DECIMAL_DIGIT_NUMBER || cat == U_LETTER_NUMBER ||
         cat == U_OTHER_NUMBER;
}

char32_t toUpper(char32_t c) noexcept {
  if (c > kMaxCodePoint) return c;
  return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
}

char32_t toLower(char32_t c) noexcept {
  if (c > kMaxCodePoint) return c;
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

}  // namespace lumo
