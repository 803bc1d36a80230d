#include "tolmer/info_table.hpp"

#include <cstring>

namespace tolmer {

bool operator==(const StgInfoTable& a, const StgInfoTable& b) {
  return a.entry == b.entry && a.ptrs == b.ptrs && a.nptrs == b.nptrs && a.tipe.get() == b.tipe.get() &&
         a.srtlen == b.srtlen && a.code == b.code;
}

void showsPrec(std::string& out, int prec, const ItblCodes& c) {
  if (const auto* bytes = std::get_if<std::vector<Word8>>(&c))
    lumo::showConstructor(out, prec, "Left", *bytes);
  else
    lumo::showConstructor(out, prec, "Right", std::get<std::vector<Word32>>(c));
}

void showsPrec(std::string& out, int prec, const StgInfoTable& t) {
  lumo::RecordWriter(out, prec, "StgInfoTable")
      .field("entry", t.entry)
      .field("ptrs", t.ptrs)
      .field("nptrs", t.nptrs)
      .field("tipe", t.tipe.get())
      .field("srtlen", t.srtlen)
      .fieldWith("code",
                 [&](std::string& o) {
                   // ItblCodes is a standard variant, out of reach of the optional's lookup.
                   if (!t.code) {
                     o += "Nothing";
                     return;
                   }
                   o += "Just ";
                   showsPrec(o, lumo::kAppPrec, *t.code);
                 })
      .finish();
}

StgInfoTableRep from(const StgInfoTable& t) {
  return {{t.entry, {t.ptrs, t.nptrs}}, {t.tipe, {t.srtlen, t.code}}};
}
StgInfoTable to(const StgInfoTableRep& r) {
  return StgInfoTable{r.first.first, r.first.second.first, r.first.second.second,
                      r.second.first, r.second.second.first, r.second.second.second};
}

namespace {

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
  if (!t.code) return;
  auto* code = static_cast<std::byte*>(table) + prefix + 16;
  if (const auto* bytes = std::get_if<std::vector<Word8>>(&*t.code)) {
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
