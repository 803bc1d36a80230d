#include "tolmer/peek_prof_info.hpp"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <variant>
#include <vector>

#include "lumo/exceptions.hpp"
#include "lumo/utf8.hpp"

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

// The character conversion of the locale that the environment names
// (LC_ALL, then LC_CTYPE, then LANG), independent of the process's global
// locale: the C library only adopts the environment's locale when the program
// calls setlocale, which a library cannot count on.  The variables are looked
// at for every string, and the locale is opened again only when they change.
class EnvironmentLocale {
 public:
  EnvironmentLocale() = default;
  EnvironmentLocale(const EnvironmentLocale&) = delete;
  EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;
  ~EnvironmentLocale() {
    if (loc_) freelocale(loc_);
  }

  locale_t current() {
    std::string key;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
      if (const char* v = std::getenv(name)) key += v;
      key += '\0';
    }
    if (loc_ && key == key_) return loc_;
    locale_t fresh = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    // A locale the system does not have leaves the program in the C locale,
    // as setlocale would.
    if (!fresh) fresh = newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    if (!fresh) return static_cast<locale_t>(0);
    if (loc_) freelocale(loc_);
    loc_ = fresh;
    key_ = std::move(key);
    return loc_;
  }

 private:
  locale_t loc_ = static_cast<locale_t>(0);
  std::string key_;
};

// Restores the thread's locale however the conversion ends.
class UsingLocale {
 public:
  explicit UsingLocale(locale_t loc) : previous_(uselocale(loc)) {}
  UsingLocale(const UsingLocale&) = delete;
  UsingLocale& operator=(const UsingLocale&) = delete;
  ~UsingLocale() { uselocale(previous_); }

 private:
  locale_t previous_;
};

std::string decodeLocale(const char* s, std::size_t n) {
  thread_local EnvironmentLocale environment;
  std::string out;
  out.reserve(n);
  locale_t loc = environment.current();
  if (!loc) {
    for (std::size_t i = 0; i < n; ++i)
      lumo::utf8::append(out, static_cast<unsigned char>(s[i]) < 0x80 ? static_cast<char32_t>(s[i]) : lumo::utf8::kReplacement);
    return out;
  }
  UsingLocale using_(loc);
  std::mbstate_t st{};
  for (std::size_t i = 0; i < n;) {
    wchar_t wc;
    std::size_t r = std::mbrtowc(&wc, s + i, n - i, &st);
    if (r == static_cast<std::size_t>(-1) || r == static_cast<std::size_t>(-2) || r == 0) {
      lumo::utf8::append(out, lumo::utf8::kReplacement);
      st = std::mbstate_t{};
      ++i;
      continue;
    }
    lumo::utf8::append(out, static_cast<char32_t>(wc));
    i += r;
  }
  return out;
}

}  // namespace

std::string ProfMemory::cString(std::uintptr_t a) const {
  const char* s = reinterpret_cast<const char*>(a);
  return decodeLocale(s, std::strlen(s));
}

const ProfMemory& ProfMemory::process() {
  static const ProfMemory direct;
  return direct;
}

namespace prof_info_enabled {

namespace {

// The reader below fills every field of each record from the runtime's
// layout: a field added to a record must be read here too.
constexpr std::size_t kCostCentreFields = 8;        // seven words from a, a + 8, ... and the link at a + 56
constexpr std::size_t kCostCentreStackFields = 12;  // nine words, the parent, index table and root
constexpr std::size_t kIndexTableFields = 4;        // cost centre, child, next, back-edge mark
static_assert(lumo::fieldCount<CostCentre> == kCostCentreFields);
static_assert(lumo::fieldCount<CostCentreStack> == kCostCentreStackFields);
static_assert(lumo::fieldCount<IndexTable> == kIndexTableFields);

// The address held in a field that the runtime never leaves empty; damaged
// memory with a null there is bad input, not something to follow.
std::uintptr_t present(std::uintptr_t a, const char* record, const char* field, std::uintptr_t at) {
  if (a == 0) {
    throw lumo::UserError(std::string("Expected a non-null ") + field + " in the " + record + " at " +
                          lumo::show(Addr{at}));
  }
  return a;
}

}  // namespace

Shared<CostCentre> peekCostCentre(CostCentreCache& cache, Addr address, const ProfMemory& m) {
  if (auto it = cache.find(address.value); it != cache.end()) return it->second;
  present(address.value, "cost-centre reference", "address", address.value);
  // Read the chain forward up to its end, a cached cell or a cell already on
  // it, then build it from the back so that each record holds its link.
  std::vector<std::uintptr_t> chain;
  std::vector<CostCentre> cells;
  std::unordered_set<std::uintptr_t> onChain;
  Opt<CostCentre> tail;
  for (std::uintptr_t a = address.value;;) {
    chain.push_back(a);
    onChain.insert(a);
    CostCentre c;
    c.cc_ccID = static_cast<Int>(m.word(a));
    c.cc_label = m.cString(present(m.word(a + 8), "cost centre", "cc_label", a));
    c.cc_module = m.cString(present(m.word(a + 16), "cost centre", "cc_module", a));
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

namespace {

// One read of stacks and index tables, depth first with an explicit list of
// the structures being read.  The stacks on that list are exactly the current
// path: a stack is added when its read begins and dropped when it ends, so
// the path set is shared by every level without being copied, and siblings
// never see each other's additions.
class StackReader {
 public:
  StackReader(const LoopBreakers& outer, CostCentreCache& cache, const ProfMemory& m)
      : outer_(outer), cache_(cache), m_(m) {}

  Opt<CostCentreStack> stack(std::uintptr_t a) {
    if (cut(a)) return {};
    beginStack(a);
    return std::get<Opt<CostCentreStack>>(run());
  }
  Opt<IndexTable> table(std::uintptr_t a) {
    if (a == 0) return {};
    frames_.push_back(TableRead{a});
    return std::get<Opt<IndexTable>>(run());
  }

 private:
  // A stack read: its parent, its index table and its root in turn.
  struct StackRead {
    std::uintptr_t address;
    CostCentreStack record;
    int next = 0;  // 0 parent, 1 index table, 2 root, 3 counters
  };
  // An index table read: its entries along it_next, each with its child.
  struct TableRead {
    explicit TableRead(std::uintptr_t first) : at(first) {}
    std::uintptr_t at;  // the entry being read, 0 at the end
    struct Entry {
      std::uintptr_t address;
      Shared<CostCentre> cc;
      Opt<CostCentreStack> child;
      bool backEdge = false;
    };
    std::vector<Entry> entries;
    std::unordered_set<std::uintptr_t> seen;  // filled once the list grows long
    bool childPending = false;
  };
  using Frame = std::variant<StackRead, TableRead>;
  using Result = std::variant<Opt<CostCentreStack>, Opt<IndexTable>>;

  static constexpr std::size_t kScanLimit = 16;

  bool cut(std::uintptr_t a) const { return a == 0 || path_.count(a) != 0 || outer_.count(a) != 0; }

  void beginStack(std::uintptr_t a) {
    path_.insert(a);
    StackRead s{a, {}, 0};
    s.record.ccs_ccsID = static_cast<Int>(m_.word(a));
    s.record.ccs_cc = peekCostCentre(cache_, Addr{present(m_.word(a + 8), "cost-centre stack", "ccs_cc", a)}, m_);
    frames_.push_back(std::move(s));
  }

  // Whether the list has already passed through entry a (a looping it_next).
  static bool seenEntry(TableRead& t, std::uintptr_t a) {
    if (t.entries.size() <= kScanLimit) {
      for (const auto& e : t.entries)
        if (e.address == a) return true;
      return false;
    }
    if (t.seen.empty())
      for (const auto& e : t.entries) t.seen.insert(e.address);
    return t.seen.count(a) != 0;
  }

  Result run() {
    for (;;) {
      std::optional<Result> done;
      if (auto* s = std::get_if<StackRead>(&frames_.back())) done = stepStack(*s);
      else done = stepTable(std::get<TableRead>(frames_.back()));
      if (!done) continue;
      frames_.pop_back();
      if (frames_.empty()) return std::move(*done);
      deliver(std::move(*done));
    }
  }

  // The next step of a stack read; its record once it is complete.
  std::optional<Result> stepStack(StackRead& s) {
    const std::uintptr_t a = s.address;
    switch (s.next++) {
      case 0:
        if (std::uintptr_t parent = m_.word(a + 16); !cut(parent)) beginStack(parent);
        return std::nullopt;
      case 1:
        if (std::uintptr_t t = m_.word(a + 24)) frames_.push_back(TableRead{t});
        return std::nullopt;
      case 2:
        if (std::uintptr_t root = m_.word(a + 32); !cut(root)) beginStack(root);
        return std::nullopt;
      default: {
        CostCentreStack& r = s.record;
        r.ccs_depth = m_.word(a + 40);
        r.ccs_scc_count = m_.word(a + 48);
        r.ccs_selected = m_.word(a + 56);
        r.ccs_time_ticks = m_.word(a + 64);
        r.ccs_mem_alloc = m_.word(a + 72);
        r.ccs_inherited_alloc = m_.word(a + 80);
        r.ccs_inherited_ticks = m_.word(a + 88);
        path_.erase(a);
        return Result(Opt<CostCentreStack>(std::move(r)));
      }
    }
  }

  std::optional<Result> stepTable(TableRead& t) {
    if (t.childPending) {
      // The entry's child has been read: finish the entry, move to the next.
      t.childPending = false;
      TableRead::Entry& e = t.entries.back();
      std::uintptr_t next = m_.word(e.address + 16);
      e.backEdge = m_.word32(e.address + 24) != 0;
      t.at = (next == 0 || seenEntry(t, next)) ? 0 : next;
      return std::nullopt;
    }
    if (t.at == 0) {
      Opt<IndexTable> list;
      for (std::size_t i = t.entries.size(); i-- > 0;) {
        TableRead::Entry& e = t.entries[i];
        list = Opt<IndexTable>(IndexTable{std::move(e.cc), std::move(e.child), std::move(list), e.backEdge});
      }
      return Result(std::move(list));
    }
    const std::uintptr_t a = t.at;
    t.entries.push_back({a, peekCostCentre(cache_, Addr{present(m_.word(a), "index table", "it_cc", a)}, m_), {}, false});
    if (!t.seen.empty()) t.seen.insert(a);
    t.childPending = true;
    // The owner of the table is still on the path, so a child that points
    // back to it (or to any ancestor) reads as absent.
    if (std::uintptr_t child = m_.word(a + 8); !cut(child)) beginStack(child);
    return std::nullopt;
  }

  // Hands a finished read to the structure that asked for it.
  void deliver(Result r) {
    if (auto* s = std::get_if<StackRead>(&frames_.back())) {
      switch (s->next) {
        case 1: s->record.ccs_prevStack = std::get<Opt<CostCentreStack>>(std::move(r)); break;
        case 2: s->record.ccs_indexTable = std::get<Opt<IndexTable>>(std::move(r)); break;
        default: s->record.ccs_root = std::get<Opt<CostCentreStack>>(std::move(r)); break;
      }
      return;
    }
    std::get<TableRead>(frames_.back()).entries.back().child = std::get<Opt<CostCentreStack>>(std::move(r));
  }

  const LoopBreakers& outer_;
  CostCentreCache& cache_;
  const ProfMemory& m_;
  LoopBreakers path_;
  std::vector<Frame> frames_;
};

}  // namespace

Opt<IndexTable> peekIndexTable(const LoopBreakers& loopBreakers, CostCentreCache& cache, Addr address,
                               const ProfMemory& m) {
  return StackReader(loopBreakers, cache, m).table(address.value);
}

Opt<CostCentreStack> peekCostCentreStack(const LoopBreakers& loopBreakers, CostCentreCache& cache, Addr address,
                                         const ProfMemory& m) {
  return StackReader(loopBreakers, cache, m).stack(address.value);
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
