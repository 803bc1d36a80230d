// Byte images in both orders: the examples, round trips against mpz's own
// images, and the checked forms' capacity errors.
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

#include "oracle.hpp"

namespace pellow::test {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr Word kBE = 1, kLE = 0;

// mpz's image of |v|: most significant first when bigEndian.
Bytes mpzImage(const Mpz& v, bool bigEndian) {
  // The bit count is rounded up to whole bytes, with one byte spare. mpz_sizeinbase gives 1 for
  // zero, so the buffer is never empty.
  Bytes out((mpz_sizeinbase(v.get(), 2) + 7) / 8 + 1);
  std::size_t n = 0;
  // Word size 1 makes each exported unit a single byte, so only the order argument, 1 or -1,
  // affects the layout. mpz_export ignores the sign, which is how a negative v gives the image of
  // |v|.
  mpz_export(out.data(), &n, bigEndian ? 1 : -1, 1, 0, 0, v.get());
  out.resize(mpz_sgn(v.get()) == 0 ? 0 : n);
  return out;
}

TEST(ByteImage, ExportExamples) {
  struct Case {
    BigNat a;
    Word flag;
    Bytes expected;
  } cases[] = {
      {wordToBigNat(258), kBE, {0x01, 0x02}},
      {wordToBigNat(258), kLE, {0x02, 0x01}},
      {zeroBigNat(), kBE, {}},
      {zeroBigNat(), kLE, {}},
      {wordToBigNat2(1, 0), kBE, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {wordToBigNat2(1, 0), kLE, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {wordToBigNat2(0x0a0b, 0x0102030405060708), kBE, {0x0a, 0x0b, 1, 2, 3, 4, 5, 6, 7, 8}},
      {wordToBigNat2(0x0a0b, 0x0102030405060708), kLE, {8, 7, 6, 5, 4, 3, 2, 1, 0x0b, 0x0a}},
      {wordToBigNat(7), 2, {7}},  // any non-zero flag is big-endian
  };
  for (const Case& c : cases) {
    std::array<unsigned char, 16> buf{};
    // The filler makes a stray write visible. The longest image in the table is 10 bytes, so
    // buf[n] below stays inside the 16.
    buf.fill(0xee);
    Word n = exportBigNatToAddr(c.a, std::span(buf), c.flag);
    EXPECT_EQ(n, c.expected.size());
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + n), c.expected);
    EXPECT_EQ(buf[n], 0xee) << "nothing written past the image";
    // The bytes of the image are the base-256 digits of the value, so both counts must agree: 258
    // is 0x0102, with two digits and two bytes.
    EXPECT_EQ(n, c.expected.size() == 0 ? 0 : sizeInBaseBigNat(c.a, 256));

    // The raw address writes the same.
    std::array<unsigned char, 16> raw{};
    EXPECT_EQ(exportBigNatToAddr(c.a, static_cast<void*>(raw.data()), c.flag), n);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + n), c.expected);
  }
}

TEST(ByteImage, ImportReadsBothOrdersAndIgnoresLeadingZeroBytes) {
  struct Case {
    Bytes bytes;
    Word flag;
    std::vector<Word> expected;
  } cases[] = {
      {{0x01, 0x02}, kBE, {0x0102}},
      {{0x01, 0x02}, kLE, {0x0201}},
      {{}, kBE, {}},
      {{0, 0, 0}, kLE, {}},
      {{0, 0, 0x05}, kBE, {5}},
      {{0x05, 0, 0}, kLE, {5}},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0}, kBE, {0, 1}},
      {{0, 0, 0, 0, 0, 0, 0, 0, 1}, kLE, {0, 1}},
  };
  // Each case goes through the span, the raw address and the byte array, which must agree. The
  // nine-byte rows put a single byte into the second word.
  for (const Case& c : cases) {
    EXPECT_EQ(words(importBigNatFromAddr(std::span<const unsigned char>(c.bytes), c.flag)), c.expected);
    EXPECT_EQ(words(importBigNatFromAddr(c.bytes.data(), c.bytes.size(), c.flag)), c.expected);
    rt::ByteArray ba = bytesArray(c.bytes);
    EXPECT_EQ(words(importBigNatFromByteArray(ba, 0, c.bytes.size(), c.flag)), c.expected);
    Integer i = importIntegerFromByteArray(ba, 0, c.bytes.size(), c.flag);
    // Comparing values alone would miss a wrong representation: an IP around one small word has
    // the right value but is not in normal form.
    EXPECT_EQ(isValidInteger(i), 1);
    EXPECT_EQ(mpz(i), mpzOfWords(c.expected.data(), c.expected.size()));
  }
}

TEST(ByteImage, RoundTripsAgainstMpzInBothOrders) {
  Operands gen(11);
  for (int k = 0; k < 200; ++k) {
    Integer x = gen.integer(5);
    Mpz mx = mpz(x);
    for (Word flag : {kBE, kLE}) {
      Bytes expected = mpzImage(mx, flag != 0);
      // The buffer holds six 64-bit words. A longer image would make the span form throw rather
      // than write past the end.
      Bytes buf(48, 0xee);
      Word n = exportIntegerToAddr(x, std::span(buf), flag);
      ASSERT_EQ(Bytes(buf.begin(), buf.begin() + n), expected) << mx << " flag " << flag;
      ASSERT_EQ(n, sizeInBaseInteger(x, 256));

      // The sign is dropped on the way out, so the way back gives |x|.
      Integer back = importIntegerFromAddr(std::span<const unsigned char>(buf.data(), n), flag);
      Mpz abs;
      mpz_abs(abs.get(), mx.get());
      ASSERT_EQ(mpz(back), abs);
      ASSERT_EQ(isValidInteger(back), 1);
      ASSERT_EQ(mpz(importIntegerFromAddr(buf.data(), n, flag)), abs);

      // The image holds only the magnitude, so exporting it as a BigNat must give the same bytes
      // as the signed Integer did.
      BigNat m{ardeck::integerToBigNatSign(x).magnitude};
      Bytes viaBigNat(48, 0);
      ASSERT_EQ(exportBigNatToAddr(m, std::span(viaBigNat), flag), n);
      ASSERT_EQ(Bytes(viaBigNat.begin(), viaBigNat.begin() + n), expected);
    }
  }
}

TEST(ByteImage, ByteArraysReadAndWriteFromTheOffset) {
  rt::ByteArray ba = bytesArray({0xaa, 0xbb, 0x01, 0x02, 0x03, 0xcc});
  // Offset 2 and length 3 select 01 02 03. The neighbours 0xbb and 0xcc would show up in the
  // result if the range were off by one.
  EXPECT_EQ(words(importBigNatFromByteArray(ba, 2, 3, kBE)), std::vector<Word>{0x010203});
  EXPECT_EQ(words(importBigNatFromByteArray(ba, 2, 3, kLE)), std::vector<Word>{0x030201});
  EXPECT_EQ(mpz(importIntegerFromByteArray(ba, 5, 1, kLE)), Mpz(0xcc));
  // An offset equal to the array's size is within range as long as no bytes are asked for, and the
  // empty range reads as zero.
  EXPECT_TRUE(words(importBigNatFromByteArray(ba, 6, 0, kLE)).empty());

  rt::MutableByteArray mba = rt::allocateByteArray(8);
  std::memset(mba.data(), 0xee, 8);
  EXPECT_EQ(exportBigNatToMutableByteArray(wordToBigNat(0x010203), mba, 3, kBE), 3u);
  // The first export fills bytes 3 to 5, and this one fills the last two exactly. The value is
  // negative, but only the bytes of 0x0405 are written, low byte first.
  EXPECT_EQ(exportIntegerToMutableByteArray(S(-0x0405), mba, 6, kLE), 2u);
  const auto* p = reinterpret_cast<const unsigned char*>(mba.data());
  EXPECT_EQ(Bytes(p, p + 8), (Bytes{0xee, 0xee, 0xee, 0x01, 0x02, 0x03, 0x05, 0x04}));
  // Offset 8 leaves no room at all, which is enough because zero has an empty image.
  EXPECT_EQ(exportBigNatToMutableByteArray(zeroBigNat(), mba, 8, kBE), 0u);
}

// The checked forms refuse, before touching memory, an image or a range that
// does not fit.
TEST(ByteImage, CheckedFormsRefuseWhatDoesNotFit) {
  // 2^64 needs one byte more than the eight that the buffer and the array below offer.
  BigNat nineBytes = wordToBigNat2(1, 0);
  std::array<unsigned char, 8> buf{};
  buf.fill(0xee);
  EXPECT_THROW((void)exportBigNatToAddr(nineBytes, std::span(buf), kBE), std::out_of_range);
  EXPECT_THROW((void)exportIntegerToAddr(Jn(nineBytes), std::span(buf), kLE),
               std::out_of_range);
  // 0x10000 needs three bytes and 0xffff two, so these two calls sit on either side of the limit
  // of a two-byte span.
  EXPECT_THROW((void)exportIntegerToAddr(S(0x10000), std::span(buf).first(2), kLE), std::out_of_range);
  EXPECT_EQ(exportIntegerToAddr(S(0xffff), std::span(buf).first(2), kLE), 2u);
  // The filler here shows that the refused exports wrote nothing and that the fitting one stopped
  // after its two bytes.
  EXPECT_EQ(buf[2], 0xee);
  EXPECT_EQ(exportBigNatToAddr(zeroBigNat(), std::span<unsigned char>(), kBE), 0u);

  rt::MutableByteArray mba = rt::allocateByteArray(8);
  std::memset(mba.data(), 0xee, 8);
  EXPECT_THROW((void)exportBigNatToMutableByteArray(nineBytes, mba, 0, kBE), std::out_of_range);
  // Offset 7 leaves room for one byte while the image takes two. The next call fails earlier, on
  // an offset already past the end of the array.
  EXPECT_THROW((void)exportBigNatToMutableByteArray(wordToBigNat(0x0102), mba, 7, kBE), std::out_of_range);
  EXPECT_THROW((void)exportIntegerToMutableByteArray(S(1), mba, 9, kBE), std::out_of_range);
  EXPECT_THROW((void)exportIntegerToMutableByteArray(S(-0x0102), mba, 7, kLE), std::out_of_range);
  const auto* p = reinterpret_cast<const unsigned char*>(mba.data());
  // After four refused exports the whole array must still hold the filler, so not even the part
  // that would have fitted was written.
  EXPECT_EQ(Bytes(p, p + 8), Bytes(8, 0xee));

  rt::ByteArray ba = bytesArray({1, 2, 3});
  struct Range {
    // The pairs overrun by one byte, start past the end with nothing to read, or use kOnes on
    // either side, where testing an unsigned sum of offset and n could wrap.
    Word offset, n;
  } outside[] = {{0, 4}, {1, 3}, {3, 1}, {4, 0}, {kOnes, 2}, {2, kOnes}};
  for (const Range& r : outside) {
    EXPECT_THROW((void)importBigNatFromByteArray(ba, r.offset, r.n, kBE), std::out_of_range) << r.offset << "+" << r.n;
    EXPECT_THROW((void)importIntegerFromByteArray(ba, r.offset, r.n, kLE), std::out_of_range) << r.offset << "+" << r.n;
  }
}

}  // namespace
}  // namespace pellow::test
