// Reads and writes of word and byte arrays whose bounds the library knows stay
// inside them: what does not fit is std::out_of_range, with nothing touched.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <vector>

#include "ardeck/bignat.hpp"
#include "ardeck/integer.hpp"
#include "ardeck/natural.hpp"
#include "fixtures.hpp"

namespace {

using namespace ardeck;
using namespace ardeck::test;

// The index is signed, so negative values need rejecting as well as those past the end. The
// unchecked variant is called only with an index known to be valid.
TEST(Bounds, IndexInsideGivesTheWordOutsideThrows) {
  WordArray a = wa({3, 4});
  EXPECT_EQ(bigNatIndex(a, 0), 3u);
  EXPECT_EQ(bigNatIndex(a, 1), 4u);
  EXPECT_EQ(bigNatIndexUnchecked(a, 1), 4u);
  EXPECT_THROW((void)bigNatIndex(a, 2), std::out_of_range);
  EXPECT_THROW((void)bigNatIndex(a, -1), std::out_of_range);
  EXPECT_THROW((void)bigNatIndex(a, INT64_MIN), std::out_of_range);
  // Zero comes in two forms, a default WordArray and one made from an allocated array of no bytes;
  // neither has a word 0.
  EXPECT_THROW((void)bigNatIndex(WordArray(), 0), std::out_of_range);
  EXPECT_THROW((void)bigNatIndex(WordArray(rt::allocateByteArray(0).freeze()), 0), std::out_of_range);
}

rt::ByteArray bytes(std::vector<unsigned char> b) {
  rt::MutableByteArray m = rt::allocateByteArray(b.size());
  // data() of an empty vector may be null, which memcpy must not be given even for a length of
  // zero.
  if (!b.empty()) std::memcpy(m.data(), b.data(), b.size());
  return std::move(m).freeze();
}

TEST(Bounds, ByteArrayReadersReadOnlyInside) {
  rt::ByteArray b = bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  // Two bytes at offset 8 end exactly at the array's length of 10, the last range that fits.
  EXPECT_EQ(wordFromByteArrayLE(2, b, 8), 0x0a09u);
  // A count of zero is allowed at the very end, though at offset 11 below it throws.
  EXPECT_EQ(wordFromByteArrayBE(0, b, 10), 0u);
  EXPECT_EQ(words(bigNatFromByteArrayBE(2, b, 8)), std::vector<Word>{0x090a});
  EXPECT_EQ(show(naturalFromByteArray(1, b, 9, 0)), "10");
  EXPECT_EQ(show(integerFromByteArray(0, b, 10, 1)), "0");
  // {count, offset}: one byte too many, an offset past the end, a count that wraps the sum.
  const std::pair<Word, Word> outside[] = {{3, 8}, {0, 11}, {11, 0}, {~Word{0}, 2}, {2, ~Word{0}}};
  for (auto [n, ofs] : outside) {
    // Every reader is held in one list so that each faces the same ranges. For the last two ranges
    // count + offset wraps to 1, so a check made on the plain sum would let them through.
    const std::function<void()> reads[] = {
        [&] { (void)wordFromByteArrayLE(n, b, ofs); },
        [&] { (void)wordFromByteArrayBE(n, b, ofs); },
        [&] { (void)wordFromByteArray(n, b, ofs, 1); },
        [&] { (void)bigNatFromByteArrayLE(n, b, ofs); },
        [&] { (void)bigNatFromByteArrayBE(n, b, ofs); },
        [&] { (void)bigNatFromByteArray(n, b, ofs, 0); },
        [&] { (void)naturalFromByteArray(n, b, ofs, 1); },
        [&] { (void)integerFromByteArray(n, b, ofs, 0); },
    };
    for (const auto& r : reads) EXPECT_THROW(r(), std::out_of_range) << n << " bytes at " << ofs;
  }
}

TEST(Bounds, ByteArrayWritersWriteOnlyWhatFitsAndNothingElse) {
  const WordArray big = wa({0x1122, 0x33});  // a 9-byte image
  const Natural nbig = naturalFromBigNat(big);
  const Integer ibig = Integer::IN(big);
  // Pairs a writer with the number of bytes it must report, so one loop can test writers of
  // differing signatures. Where a writer returns nothing, its lambda supplies the 8 itself.
  struct Writer {
    Word bytes;  // the image's length
    std::function<Word(rt::MutableByteArray&, Word)> write;
  };
  const Writer writers[] = {
      {2, [](rt::MutableByteArray& m, Word o) { return wordToMutableByteArrayLE(0x0102, m, o); }},
      {2, [](rt::MutableByteArray& m, Word o) { return wordToMutableByteArrayBE(0x0102, m, o); }},
      {2, [](rt::MutableByteArray& m, Word o) { return wordToMutableByteArray(0x0102, m, o, 1); }},
      {8, [](rt::MutableByteArray& m, Word o) { wordWriteMutableByteArrayLE(1, m, o); return Word{8}; }},
      {8, [](rt::MutableByteArray& m, Word o) { wordWriteMutableByteArrayBE(1, m, o); return Word{8}; }},
      {9, [&](rt::MutableByteArray& m, Word o) { return bigNatToMutableByteArrayLE(big, m, o); }},
      {9, [&](rt::MutableByteArray& m, Word o) { return bigNatToMutableByteArrayBE(big, m, o); }},
      {9, [&](rt::MutableByteArray& m, Word o) { return bigNatToMutableByteArray(big, m, o, 0); }},
      {9, [&](rt::MutableByteArray& m, Word o) { return naturalToMutableByteArray(nbig, m, o, 1); }},
      {1, [](rt::MutableByteArray& m, Word o) { return naturalToMutableByteArray(naturalFromWord(7), m, o, 0); }},
      {9, [&](rt::MutableByteArray& m, Word o) { return integerToMutableByteArray(ibig, m, o, 1); }},
      {1, [](rt::MutableByteArray& m, Word o) { return integerToMutableByteArray(integerFromInt64(-7), m, o, 0); }},
  };
  for (const Writer& w : writers) {
    rt::MutableByteArray m = rt::allocateByteArray(12);
    std::memset(m.data(), 0xee, 12);
    // The last offset that fits: a 9-byte image starts at 3 and ends at 12.
    EXPECT_EQ(w.write(m, 12 - w.bytes), w.bytes);
    // The snapshot is taken after the good write, so it holds that image and the untouched 0xee
    // bytes around it.
    std::vector<unsigned char> before(12, 0xee);
    std::memcpy(before.data(), m.data(), 12);
    // One byte too far, past the end, and a sum that wraps: for nine bytes these are offsets 4, 13
    // and 2^64 - 1, the last summing to 8.
    for (Word ofs : {13 - w.bytes, Word{13}, ~Word{0}}) {
      EXPECT_THROW(w.write(m, ofs), std::out_of_range) << w.bytes << " bytes at " << ofs;
      // The whole buffer is compared, which catches a writer that stores some bytes before it
      // finds the rest do not fit.
      EXPECT_EQ(std::memcmp(before.data(), m.data(), 12), 0) << "written before the throw";
    }
  }
  // Zero writes nothing and fits anywhere up to the end.
  rt::MutableByteArray m = rt::allocateByteArray(4);
  // Offset 4 equals the array's size, and a nonempty image would throw here.
  EXPECT_EQ(bigNatToMutableByteArrayLE(WordArray(), m, 4), 0u);
  EXPECT_EQ(integerToMutableByteArray(integerZero(), m, 4, 1), 0u);
}

}  // namespace
