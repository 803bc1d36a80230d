/*
 * Checks the numbering and header sizes of closure types, and the reading and writing of info
 * tables in memory in a plain and a profiling layout. Peeking takes over the counts at once but
 * leaves the type word unconverted, so a bad number surfaces later, when tipe is read, compared,
 * displayed or poked. Poking stores the table words and then any code right behind them. The
 * memory tests fill their buffers with a pattern first where they need to prove which bytes were
 * left alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "tolmer/closure_types.hpp"
#include "tolmer/info_table.hpp"

namespace tolmer {
namespace {

TEST(ClosureType, NumbersAndNames) {
  EXPECT_EQ(toClosureType(29), ClosureType::RET_BCO);
  EXPECT_EQ(toClosureType(52), ClosureType::TSO);
  EXPECT_EQ(toClosureType(53), ClosureType::STACK);
  EXPECT_EQ(toClosureType(57), ClosureType::CATCH_STM_FRAME);
  EXPECT_EQ(toClosureType(65), ClosureType::N_CLOSURE_TYPES);
  EXPECT_EQ(show(ClosureType::CONSTR_2_0), "CONSTR_2_0");
  EXPECT_EQ(show(ClosureType::SMALL_MUT_ARR_PTRS_FROZEN_CLEAN), "SMALL_MUT_ARR_PTRS_FROZEN_CLEAN");
  // 65 is the highest accepted number, the end marker N_CLOSURE_TYPES itself, and 66 is the first
  // one rejected.
  EXPECT_THROW(toClosureType(66), EnumRangeError);
  EXPECT_LT(ClosureType::CONSTR, ClosureType::FUN);
}

TEST(ClosureType, HeaderSizes) {
  struct Case { ClosureType k; int words; };
  // Names alone do not decide the size: a static thunk has one header word where other thunks have
  // two, and PAP has one while AP has two.
  for (auto c : std::array<Case, 10>{{{ClosureType::THUNK, 2}, {ClosureType::THUNK_0_2, 2},
                                       {ClosureType::THUNK_STATIC, 1}, {ClosureType::THUNK_SELECTOR, 2},
                                       {ClosureType::AP, 2}, {ClosureType::AP_STACK, 2},
                                       {ClosureType::PAP, 1}, {ClosureType::CONSTR, 1},
                                       {ClosureType::BCO, 1}, {ClosureType::N_CLOSURE_TYPES, 1}}})
    EXPECT_EQ(closureTypeHeaderSize(c.k), c.words) << show(c.k);
}

// Tables live in real memory: 16 or 32 bytes followed by room for code.
struct alignas(8) Memory {
  // Room for the larger, 32-byte table plus 32 bytes of code. The bytes start as zero, so a test
  // has to fill them to detect stray zero writes.
  std::array<unsigned char, 64> bytes{};
  void* at(std::size_t off) { return bytes.data() + off; }
};

// Four 32-bit little-endian words: 2 pointers, 0 non-pointers, type 4 (CONSTR_2_0) and srtlen 1.
// Comparing tables byte by byte therefore expects a little-endian machine.
constexpr std::array<unsigned char, 16> kConstr20 = {2, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};

TEST(InfoTable, PeeksBothLayouts) {
  Memory plain, prof;
  std::memcpy(plain.at(0), kConstr20.data(), 16);
  // The first 16 bytes of the profiling table are filled with junk, so both layouts can give equal
  // results only if the reader skips them.
  std::memset(prof.at(0), 0xAB, 16);
  std::memcpy(prof.at(16), kConstr20.data(), 16);
  for (const StgInfoTable& t : {info_table::peekItbl(plain.at(0)), info_table_prof::peekItbl(prof.at(0))}) {
    EXPECT_FALSE(t.entry);
    EXPECT_EQ(t.ptrs, 2u);
    EXPECT_EQ(t.nptrs, 0u);
    EXPECT_EQ(t.tipe.get(), ClosureType::CONSTR_2_0);
    EXPECT_EQ(t.srtlen, 1u);
    EXPECT_FALSE(t.code);
    EXPECT_EQ(show(t),
              "StgInfoTable {entry = Nothing, ptrs = 2, nptrs = 0, tipe = CONSTR_2_0, srtlen = 1, code = Nothing}");
  }
  EXPECT_EQ(info_table::itblSize, 16);
  EXPECT_EQ(info_table_prof::itblSize, 32);
}

TEST(InfoTable, TypeWordOutOfRangeFailsOnlyWhenUsed) {
  Memory m;
  std::uint32_t words[4] = {1, 2, 65, 3};
  std::memcpy(m.at(0), words, 16);
  EXPECT_EQ(info_table::peekItbl(m.at(0)).tipe.get(), ClosureType::N_CLOSURE_TYPES);
  words[2] = 66;
  std::memcpy(m.at(0), words, 16);
  StgInfoTable t = info_table::peekItbl(m.at(0));  // reads fine
  EXPECT_EQ(t.ptrs, 1u);
  EXPECT_THROW((void)t.tipe.get(), EnumRangeError);
  EXPECT_THROW((void)t.tipe.get(), EnumRangeError);  // and again
  EXPECT_THROW((void)show(t), EnumRangeError);
  StgInfoTable other = t;
  // Fields are compared in order, so the differing ptrs settles the answer before the bad type is
  // touched.
  other.ptrs = 9;
  EXPECT_FALSE(t == other);                       // stops before tipe
  EXPECT_THROW((void)(t == t), EnumRangeError);   // reaches tipe
  Memory out;
  out.bytes.fill(0x5A);
  // The type has to be converted before the first store, or the failure would leave a half-written
  // table behind.
  EXPECT_THROW(info_table::pokeItbl(out.at(0), t), EnumRangeError);
  for (auto b : out.bytes) ASSERT_EQ(b, 0x5A);  // nothing written
}

TEST(InfoTable, PokesTableAndCodeAtTheLayoutsOffsets) {
  StgInfoTable t = info_table::peekItbl(kConstr20.data());
  t.code = ItblCodes(std::vector<Word32>{1, 2});
  t.entry = Addr{0x1234};  // never written
  Memory plain;
  info_table::pokeItbl(plain.at(0), t);
  EXPECT_EQ(std::memcmp(plain.at(0), kConstr20.data(), 16), 0);
  const unsigned char code[8] = {1, 0, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(plain.at(16), code, 8), 0);
  // Two 32-bit codes end at 16 + 8 = 24, so this is the first byte past them.
  EXPECT_EQ(plain.bytes[24], 0);

  Memory prof;
  prof.bytes.fill(0x77);
  info_table_prof::pokeItbl(prof.at(0), t);
  // The profiling prefix belongs to someone else and keeps its fill. The table goes to 16, the
  // code to 32, and byte 40 is the first one left untouched.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(prof.bytes[static_cast<std::size_t>(i)], 0x77);
  EXPECT_EQ(std::memcmp(prof.at(16), kConstr20.data(), 16), 0);
  EXPECT_EQ(std::memcmp(prof.at(32), code, 8), 0);
  EXPECT_EQ(prof.bytes[40], 0x77);

  // Code that is present but empty must write nothing after the table, just as if there were none.
  t.code = ItblCodes(std::vector<Word8>{});
  Memory empty;
  empty.bytes.fill(0x11);
  info_table::pokeItbl(empty.at(0), t);
  EXPECT_EQ(std::memcmp(empty.at(0), kConstr20.data(), 16), 0);
  EXPECT_EQ(empty.bytes[16], 0x11);

  // Byte codes are stored one per byte, not widened to words, and display as the Left case.
  t.code = ItblCodes(std::vector<Word8>{9, 8});
  Memory bytes;
  info_table::pokeItbl(bytes.at(0), t);
  EXPECT_EQ(bytes.bytes[16], 9);
  EXPECT_EQ(bytes.bytes[17], 8);
  EXPECT_EQ(show(t), "StgInfoTable {entry = Just 0x0000000000001234, ptrs = 2, nptrs = 0, tipe = CONSTR_2_0, "
                     "srtlen = 1, code = Just (Left [9,8])}");
}

TEST(InfoTable, RoundTripsThroughMemoryAndTheGenericView) {
  // The top bits of the first and last words are set to show that the fields are unsigned all the
  // way through, and 31 is within the valid type numbers.
  std::uint32_t words[4] = {0xFFFFFFFF, 7, 31, 0x80000000};
  StgInfoTable t = info_table::peekItbl(words);
  std::uint32_t back[4] = {};
  info_table::pokeItbl(back, t);
  EXPECT_EQ(std::memcmp(words, back, 16), 0);
  EXPECT_TRUE(to(from(t)) == t);
  EXPECT_EQ(from(t).first.second.second, 7u);
}

}  // namespace
}  // namespace tolmer
