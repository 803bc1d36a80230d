#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "runtime/byte_array.hpp"

namespace {

TEST(ByteArray, AllocateFillShrinkFreeze) {
  rt::MutableByteArray m = rt::allocateByteArray(24);
  ASSERT_EQ(m.size(), 24u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.data()) % 16, 0u);
  for (int i = 0; i < 24; ++i) m.data()[i] = std::byte(i);
  const std::byte* where = m.data();
  m.shrink(10);
  EXPECT_EQ(m.size(), 10u);
  rt::ByteArray a = std::move(m).freeze();
  EXPECT_EQ(a.data(), where) << "freezing must not copy";
  EXPECT_EQ(a.size(), 10u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.data()[i], std::byte(i));
}

TEST(ByteArray, CopiesShareTheBlock) {
  rt::ByteArray a = rt::allocatePinnedByteArray(12).freeze();
  EXPECT_TRUE(a.pinned());
  rt::ByteArray b = a;
  EXPECT_TRUE(a.sameArray(b));
  EXPECT_EQ(a.header()->refs.load(), 2u);
  b = rt::ByteArray();
  EXPECT_EQ(a.header()->refs.load(), 1u);
}

TEST(ByteArray, ZeroBytes) {
  rt::ByteArray a = rt::allocateByteArray(0).freeze();
  EXPECT_EQ(a.size(), 0u);
  EXPECT_NE(a.data(), nullptr);
}

constinit rt::StaticByteArray<1> kOne{{1}};

TEST(ByteArray, StaticBlocksAreNeverCounted) {
  rt::ByteArray a = rt::ByteArray::share(&kOne.header);
  {
    rt::ByteArray b = a;
    EXPECT_EQ(kOne.header.refs.load(), 0u);
  }
  std::uint64_t w;
  std::memcpy(&w, a.data(), 8);
  EXPECT_EQ(w, 1u);
  EXPECT_EQ(a.size(), 8u);
}

}  // namespace
