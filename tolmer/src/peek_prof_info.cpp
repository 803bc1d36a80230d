#include "tolmer/peek_prof_info.hpp"

#include <cstring>
#include <cwchar>
#include <vector>

namespace tolmer {

ProfMemory::~ProfMemory() = default;

std::uint64_t ProfMemory::word(std::uintptr_t a) const {
  std::uint64_t v;
  std::memcpy(&v, reinterpret_cast<const void*>(a), 8);
  return v;
}
std::uint32_t ProfMemory::word32(std::uintptr_t a) const {
  std::uint32_t v;
  std::memcpy(&v, reinterpret_cast<const void*>(a), 4);
  return v;
}

namespace {
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}
}  // namespace

// Decoded with the locale's current encoding, looked up for each string.
std::string ProfMemory::cString(std::uintptr_t a) const {
  const char* s = reinterpret_cast<const char*>(a);
  std::size_t n = std::strlen(s);
  std::string out;
  std::mbstate_t st{};
  for (std::size_t i = 0; i < n;) {
    wchar_t wc;
    std::size_t r = std::mbrtowc(&wc, s + i, n - i, &st);
    if (r == static_cast<std::size_t>(-1) || r == static_cast<std::size_t>(-2) || r == 0) {
      appendUtf8(out, 0xFFFD);
      st = std::mbstate_t{};
      ++i;
      continue;
    }
    appendUtf8(out, static_cast<char32_t>(wc));
    i += r;
  }
  return out;
}

const ProfMemory& ProfMemory::process() {
  static const ProfMemory direct;
  return direct;
}

namespace prof_info_enabled {

Shared<CostCentre> peekCostCentre(CostCentreCache& cache, Addr address, const ProfMemory& m) {
  if (auto it = cache.find(address.value); it != cache.end()) return it->second;
  // Read the chain forward up to its end, a cached cell or a cell already on
  // it, then build it from the back so that each record holds its link.
  std::vector<std::uintptr_t> chain;
  std::vector<CostCentre> cells;
  std::set<std::uintptr_t> onChain;
  Opt<CostCentre> tail;
  for (std::uintptr_t a = address.value;;) {
    chain.push_back(a);
    onChain.insert(a);
    CostCentre c;
    c.cc_ccID = static_cast<Int>(m.word(a));
    c.cc_label = m.cString(m.word(a + 8));
    c.cc_module = m.cString(m.word(a + 16));
    if (std::uintptr_t loc = m.word(a + 24)) c.cc_srcloc = m.cString(loc);
    c.cc_mem_alloc = m.word(a + 32);
    c.cc_time_ticks = m.word(a + 40);
    c.cc_is_caf = m.word32(a + 48) != 0;
    cells.push_back(std::move(c));
    std::uintptr_t link = m.word(a + 56);
    if (link == 0 || onChain.count(link)) break;
    if (auto it = cache.find(link); it != cache.end()) {
      tail = Opt<CostCentre>(it->second.ptr());
      break;
    }
    a = link;
  }
  Shared<CostCentre> result;
  for (std::size_t i = cells.size(); i-- > 0;) {
    cells[i].cc_link = std::move(tail);
    result = Shared<CostCentre>(std::move(cells[i]));
    cache.emplace(chain[i], result);
    tail = Opt<CostCentre>(result.ptr());
  }
  return result;
}

Opt<IndexTable> peekIndexTable(const LoopBreakers& loopBreakers, CostCentreCache& cache, Addr address,
                               const ProfMemory& m) {
  struct Entry {
    Shared<CostCentre> cc;
    Opt<CostCentreStack> ccs;
    bool backEdge;
  };
  std::vector<Entry> entries;
  std::set<std::uintptr_t> seen;
  for (std::uintptr_t a = address.value; a != 0 && !seen.count(a); a = m.word(a + 16)) {
    seen.insert(a);
    Shared<CostCentre> cc = peekCostCentre(cache, Addr{m.word(a)}, m);
    Opt<CostCentreStack> ccs = peekCostCentreStack(loopBreakers, cache, Addr{m.word(a + 8)}, m);
    entries.push_back({std::move(cc), std::move(ccs), m.word32(a + 24) != 0});
  }
  Opt<IndexTable> next;
  for (std::size_t i = entries.size(); i-- > 0;)
    next = Opt<IndexTable>(IndexTable{std::move(entries[i].cc), std::move(entries[i].ccs), std::move(next),
                                      entries[i].backEdge});
  return next;
}

Opt<CostCentreStack> peekCostCentreStack(const LoopBreakers& loopBreakers, CostCentreCache& cache, Addr address,
                                         const ProfMemory& m) {
  std::uintptr_t a = address.value;
  if (a == 0 || loopBreakers.count(a)) return {};
  CostCentreStack s;
  s.ccs_ccsID = static_cast<Int>(m.word(a));
  s.ccs_cc = peekCostCentre(cache, Addr{m.word(a + 8)}, m);
  LoopBreakers child = loopBreakers;
  child.insert(a);
  s.ccs_prevStack = peekCostCentreStack(child, cache, Addr{m.word(a + 16)}, m);
  s.ccs_indexTable = peekIndexTable(child, cache, Addr{m.word(a + 24)}, m);
  s.ccs_root = peekCostCentreStack(child, cache, Addr{m.word(a + 32)}, m);
  s.ccs_depth = m.word(a + 40);
  s.ccs_scc_count = m.word(a + 48);
  s.ccs_selected = m.word(a + 56);
  s.ccs_time_ticks = m.word(a + 64);
  s.ccs_mem_alloc = m.word(a + 72);
  s.ccs_inherited_alloc = m.word(a + 80);
  s.ccs_inherited_ticks = m.word(a + 88);
  return Opt<CostCentreStack>(std::move(s));
}

Opt<CostCentreStack> peekTopCCS(Addr address, const ProfMemory& memory) {
  CostCentreCache cache;
  return peekCostCentreStack({}, cache, address, memory);
}
Opt<CostCentreStack> peekTopCCS(Addr address) { return peekTopCCS(address, ProfMemory::process()); }

std::optional<StgTSOProfInfo> peekStgTSOProfInfo(const CcsReader& reader, Addr tso) {
  return StgTSOProfInfo{reader(Addr{ProfMemory::process().word(tso.value + 152)})};
}

}  // namespace prof_info_enabled
}  // namespace tolmer
