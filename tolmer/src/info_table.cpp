/*
 * Shows the code of an info table and moves StgInfoTable records between raw memory and C++
 * values. Reading and writing agree on four 32-bit fields at offsets 0, 4, 8 and 12, and writing
 * can add the code from offset 16. The profiling variants run the same helpers 16 bytes further
 * in.
 */
#include "tolmer/info_table.hpp"

#include <cstring>

namespace tolmer {

void showsPrec(std::string& out, int prec, const ItblCodes& c) {
  if (const auto* bytes = std::get_if<std::vector<Word8>>(&c))
    lumo::showConstructor(out, prec, "Left", *bytes);
  else
    lumo::showConstructor(out, prec, "Right", std::get<std::vector<Word32>>(c));
}

namespace {

// The layout below places each field: four words of the table, the code
// after it, and the entry, which a table without its code never gives.
constexpr std::size_t kInfoTableFields = 6;
static_assert(lumo::fieldCount<StgInfoTable> == kInfoTableFields);

std::uint32_t load32(const void* base, std::size_t off) {
  std::uint32_t v;
  std::memcpy(&v, static_cast<const std::byte*>(base) + off, 4);
  return v;
}
void store32(void* base, std::size_t off, std::uint32_t v) {
  std::memcpy(static_cast<std::byte*>(base) + off, &v, 4);
}

StgInfoTable peekAt(const void* table, std::size_t prefix) {
  StgInfoTable t;
  t.ptrs = load32(table, prefix + 0);
  t.nptrs = load32(table, prefix + 4);
  std::uint32_t type = load32(table, prefix + 8);
  // An unknown kind does not fail the read: its conversion waits until tipe is forced, so the
  // other fields stay usable. The lambda copies type because it outlives this call.
  t.tipe = type < kClosureTypeCount ? Deferred<ClosureType>(static_cast<ClosureType>(type))
                                    : Deferred<ClosureType>::lazy([type] { return toClosureType(type); });
  t.srtlen = load32(table, prefix + 12);
  return t;
}

void pokeAt(void* table, const StgInfoTable& t, std::size_t prefix) {
  // Every conversion first: a record whose kind fails writes nothing.
  std::uint32_t type = fromClosureType(t.tipe.get());
  store32(table, prefix + 0, t.ptrs);
  store32(table, prefix + 4, t.nptrs);
  store32(table, prefix + 8, type);
  store32(table, prefix + 12, t.srtlen);
  // The caller's buffer must also have room for the code after the table: three Word32 values need
  // 12 bytes beyond prefix + 16.
  if (!t.code) return;
  auto* code = static_cast<std::byte*>(table) + prefix + 16;
  if (const auto* bytes = std::get_if<std::vector<Word8>>(&*t.code)) {
    // The data pointer of an empty vector may be null, which memcpy must not receive even for zero
    // bytes.
    if (!bytes->empty()) std::memcpy(code, bytes->data(), bytes->size());
  } else {
    const auto& words = std::get<std::vector<Word32>>(*t.code);
    for (std::size_t i = 0; i < words.size(); ++i) store32(code, 4 * i, words[i]);
  }
}

}  // namespace

namespace info_table {
StgInfoTable peekItbl(const void* table) { return peekAt(table, 0); }
void pokeItbl(void* table, const StgInfoTable& t) { pokeAt(table, t, 0); }
}  // namespace info_table

namespace info_table_prof {
StgInfoTable peekItbl(const void* table) { return peekAt(table, 16); }
void pokeItbl(void* table, const StgInfoTable& t) { pokeAt(table, t, 16); }
}  // namespace info_table_prof

}  // namespace tolmer
