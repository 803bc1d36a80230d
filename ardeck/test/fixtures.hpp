#pragma once
// Small builders for the table tests: arrays written least significant word
// first, as in [0, 1] for 2^64.
#include <initializer_list>
#include <vector>

#include "ardeck/bignat.hpp"
#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"

namespace ardeck::test {

inline constexpr Word kTop = Word{1} << 63;
inline constexpr Word kOnes = ~Word{0};

inline WordArray wa(std::initializer_list<Word> lsFirst) {
  std::vector<Word> w(lsFirst);
  if (w.empty()) return WordArray();
  return withNewWordArray(w.size(), [&](MutableWordArray& m) {
    for (std::size_t i = 0; i < w.size(); ++i) m[i] = w[i];
  });
}
inline std::vector<Word> words(const WordArray& a) { return std::vector<Word>(a.begin(), a.end()); }
inline Integer is(Int v) { return Integer::IS(v); }
inline Integer ip(std::initializer_list<Word> m) { return Integer::IP(wa(m)); }
inline Integer in(std::initializer_list<Word> m) { return Integer::IN(wa(m)); }
inline Natural ns(Word w) { return Natural::NS(w); }
inline Natural nb(std::initializer_list<Word> m) { return Natural::NB(wa(m)); }

// The same form and the same words.
inline bool sameRep(const Integer& a, const Integer& b) {
  if (a.form() != b.form()) return false;
  if (a.isSmall()) return a.smallValue() == b.smallValue();
  return words(a.magnitude()) == words(b.magnitude());
}
inline bool sameRep(const Natural& a, const Natural& b) {
  if (a.form() != b.form()) return false;
  if (a.isSmall()) return a.word() == b.word();
  return words(a.bigNat()) == words(b.bigNat());
}

}  // namespace ardeck::test

// Same form and words; on a miss the value is shown.
#define EXPECT_REP(actual, expected) \
  EXPECT_TRUE(::ardeck::test::sameRep((actual), (expected))) << ::ardeck::show(actual)
