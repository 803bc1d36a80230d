#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "lumo/utf8.hpp"
#include "runtime/heap.hpp"
#include "tolmer/closure_decoder.hpp"

namespace tolmer {
namespace {

using namespace rt::kind;

struct Decoding : ::testing::Test {
  rt::Heap h;
  rt::HeapRef unit = h.constr(h.conInfo(0, 0, "base:OLVEX.Tuple.()", 0), {}, {});
  Closure decode(rt::HeapRef r) { return getBoxedClosureData(asBox(r)); }
  // The second road: a copy of the object through the lower-level decoder.
  Closure decodeCopy(rt::HeapRef r) {
    rt::Unpacked u = rt::unpackClosure(r);
    std::vector<Box> ptrs;
    for (auto p : u.ptrs) ptrs.push_back(Box{p});
    return getClosureDataFromHeapRep(u.heapRep, u.infoTable, ptrs);
  }
  ClosureType kindOf(const Closure& c) { return info(c).tipe.get(); }
};

TEST_F(Decoding, ConstructorWithPointersAndAWord) {
  rt::HeapRef c = h.constr(h.conInfo(2, 1, "main:Main.Pair", 0, CONSTR), {unit, unit}, {42});
  for (const Closure& d : {decode(c), decodeCopy(c)}) {
    ASSERT_TRUE(d.get_if<ConstrClosure<Box>>()) << show(d);
    EXPECT_EQ(ptrArgs(d).size(), 2u);
    EXPECT_TRUE(areBoxesEqual(ptrArgs(d)[0], asBox(unit)));
    EXPECT_EQ(dataArgs(d), std::vector<Word>{42});
    EXPECT_EQ(pkg(d), "main");
    EXPECT_EQ(modl(d), "Main");
    EXPECT_EQ(name(d), "Pair");
    EXPECT_EQ(info(d).ptrs, 2u);
  }
  EXPECT_EQ(show(decode(unit)).rfind("ConstrClosure {info = StgInfoTable {entry = Nothing, ptrs = 0, nptrs = 0, "
                                     "tipe = CONSTR, srtlen = 0, code = Nothing}, ptrArgs = [], dataArgs = [], "
                                     "pkg = \"base\", modl = \"OLVEX.Tuple\", name = \"()\"}", 0), 0u);
}

// Names are decoded text: a bad byte is U+FFFD, and what is not plain ASCII
// prints as the language's escapes, "\&" keeping a numeric escape apart from
// a digit after it.
TEST_F(Decoding, NamesPrintWithTheLanguagesEscapes) {
  rt::HeapRef c = h.constr(h.conInfo(0, 0, "main:Main.Caf\xc3\xa9" "1\xff\"\x0e" "H", 0), {}, {});
  EXPECT_EQ(name(decode(c)), "Caf\xc3\xa9" "1\xef\xbf\xbd\"\x0e" "H");
  std::string text = show(decode(c));
  EXPECT_NE(text.find("name = \"Caf\\233\\&1\\65533\\\"\\SO\\&H\"}"), std::string::npos) << text;
}

// Every malformed sequence is U+FFFD, one for each maximal ill-formed
// subsequence: an overlong form and an encoded surrogate are not letters.
TEST_F(Decoding, MalformedNameBytesBecomeReplacementCharacters) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string raw, name;
  } cases[] = {
      {"C\xC0\xAF", "C" + r + r},                      // overlong '/'
      {"C\xED\xA0\x80", "C" + r + r + r},             // encoded surrogate U+D800
      {"C\xE2\x82" "A", "C" + r + "A"},                // cut off before a letter
      {"C\xF4\x90\x80\x80", "C" + r + r + r + r},    // above U+10FFFF
      {"C\xF0\x9F\x98\x80", "C\xF0\x9F\x98\x80"},  // well-formed, kept
  };
  for (const Case& c : cases) {
    rt::HeapRef con = h.constr(h.conInfo(0, 0, "main:Main." + c.raw, 0), {}, {});
    EXPECT_EQ(name(decode(con)), c.name) << c.raw;
    EXPECT_EQ(modl(decode(con)), "Main") << c.raw;
  }
}

TEST_F(Decoding, EveryKindOnBothRoads) {
  rt::HeapRef fn = h.fun(h.funInfo(1, 1, 2, 0, 2), {unit}, {7});
  rt::HeapRef th = h.thunk(h.info(THUNK, 1 | (1ull << 32)), {unit}, {9});
  rt::TsoInit ts;
  ts.label = unit;
  struct Case { rt::HeapRef ref; std::size_t alternative; std::vector<std::size_t> ptrs; };
  std::vector<Case> cases = {
      {fn, 1, {1}},
      {th, 2, {1}},
      {h.selector(unit), 3, {1}},
      {h.pap(fn, {unit, unit}, 3), 4, {3}},
      {h.ap(fn, {unit}, 2), 5, {2}},
      {h.apStack(fn, {unit}), 6, {2}},
      {h.ind(unit), 7, {1}},
      {h.ind(unit, true), 7, {1}},
      {h.bco(unit, unit, unit, 2, {true, false}), 8, {3}},
      {h.blackhole(unit), 9, {1}},
      {h.arrWords({1, 2}, 16), 10, {0}},
      {h.mutArr({unit, unit, unit}), 11, {3}},
      {h.smallMutArr({unit}), 12, {1}},
      {h.mvar(unit, unit, unit), 13, {3}},
      {h.mutVar(unit), 15, {1}},
      {h.blockingQueue(unit, unit, unit, unit), 16, {4}},
      {h.weak(unit, unit, unit, unit), 17, {4}},
      {h.weak(unit, unit, unit, unit, unit), 17, {5}},
      {h.object(h.info(41), {unit}, {0}), 28, {0}},
  };
  for (const auto& c : cases) {
    for (const Closure& d : {decode(c.ref), decodeCopy(c.ref)}) {
      EXPECT_EQ(d.index(), c.alternative) << show(d);
      EXPECT_EQ(toList(d).size(), c.ptrs[0]) << show(d);
    }
  }
  Closure ap = decode(cases[4].ref);
  EXPECT_EQ(arity(ap), 2u);
  EXPECT_EQ(n_args(ap), 1u);
  Closure pap = decode(cases[3].ref);
  EXPECT_EQ(arity(pap), 3u);
  EXPECT_EQ(n_args(pap), 2u);
  Closure bco = decode(cases[8].ref);
  EXPECT_EQ(arity(bco), 2u);
  EXPECT_EQ(size(bco), 7u);
  EXPECT_EQ(bitmap(bco), (std::vector<Word>{2, 1}));
  Closure arr = decode(cases[10].ref);
  EXPECT_EQ(bytes(arr), 16u);
  EXPECT_EQ(arrWords(arr), (std::vector<Word>{1, 2}));
  Closure mut = decode(cases[11].ref);
  EXPECT_EQ(mccPtrs(mut), 3u);
  EXPECT_EQ(mccSize(mut), 4u);
  EXPECT_EQ(dataArgs(decode(th)), std::vector<Word>{9});
  EXPECT_EQ(dataArgs(decode(fn)), std::vector<Word>{7});
  EXPECT_FALSE(weakLink(decode(cases[16].ref)));
  EXPECT_TRUE(weakLink(decode(cases[17].ref)));
  EXPECT_EQ(closureSize(asBox(fn)), 3);
}

TEST_F(Decoding, ThreadAndStackObjectsOnlyFromACopy) {
  rt::TsoInit s;
  s.link = unit; s.globalLink = unit; s.stack = unit; s.trec = unit; s.blockedExceptions = unit; s.bq = unit;
  s.whatNext = 2; s.flags = 0x2; s.whyBlocked = 1; s.threadId = (1ull << 63) + 5; s.allocLimit = -9; s.totStackSize = 77;
  rt::HeapRef t = h.tso(s);
  EXPECT_TRUE(decode(t).get_if<UnsupportedClosure<Box>>());
  EXPECT_EQ(kindOf(decode(t)), ClosureType::TSO);
  Closure d = decodeCopy(t);
  ASSERT_TRUE(d.get_if<TSOClosure<Box>>());
  EXPECT_EQ(what_next(d), ThreadInterpret);
  EXPECT_EQ(why_blocked(d), BlockedOnMVar);
  EXPECT_EQ(show(flags(d)), "[TsoLocked]");
  EXPECT_EQ(threadId(d), (1ull << 63) + 5);
  EXPECT_EQ(alloc_limit(d), -9);
  EXPECT_EQ(tot_stack_size(d), 77u);
  EXPECT_FALSE(thread_label(d));
  EXPECT_FALSE(prof(d));
  s.label = unit;
  EXPECT_TRUE(thread_label(decodeCopy(h.tso(s))));

  // A short copy: the missing words read as zero.
  rt::Unpacked u = rt::unpackClosure(t);
  rt::MutableByteArray shortCopy = rt::allocateByteArray(40);
  std::memcpy(shortCopy.data(), u.heapRep.data(), 40);
  std::vector<Box> six(6, asBox(unit));
  Closure partial = getClosureDataFromHeapRep(std::move(shortCopy).freeze(), u.infoTable, six);
  EXPECT_EQ(what_next(partial), ThreadInterpret);
  EXPECT_EQ(threadId(partial), 0u);
  EXPECT_EQ(tot_stack_size(partial), 0u);

  rt::HeapRef st = h.stack(4);
  EXPECT_TRUE(decode(st).get_if<UnsupportedClosure<Box>>());
  Closure sd = decodeCopy(st);
  EXPECT_EQ(stack_size(sd), 4u);
  rt::MutableByteArray tiny = rt::allocateByteArray(8);
  std::memcpy(tiny.data(), rt::unpackClosure(st).heapRep.data(), 8);
  EXPECT_EQ(stack_size(getClosureDataFromHeapRep(std::move(tiny).freeze(), rt::unpackClosure(st).infoTable,
                                                 std::vector<Box>{})),
            0u);
}

TEST_F(Decoding, MalformedObjectsTable) {
  struct Case { std::uint32_t type; std::size_t ptrs, words; std::string message; };
  const std::vector<Case> cases = {
      {THUNK_SELECTOR, 0, 2, "Expected at least 1 ptr argument to THUNK_SELECTOR"},
      {BCO, 2, 4, "Expected at least 3 ptr argument to BCO, found 2"},
      {BCO, 3, 0, "Expected at least 4 words to BCO, found 3"},
      {AP, 0, 3, "Expected at least 1 ptr argument to AP"},
      {AP, 1, 1, "Expected at least 2 raw words to AP"},
      {PAP, 0, 2, "Expected at least 1 ptr argument to PAP"},
      {PAP, 1, 0, "Expected at least 2 raw words to PAP"},
      {AP_STACK, 0, 2, "Expected at least 1 ptr argument to AP_STACK"},
      {IND, 0, 1, "Expected at least 1 ptr argument to IND"},
      {IND_STATIC, 0, 1, "Expected at least 1 ptr argument to IND_STATIC"},
      {BLACKHOLE, 0, 1, "Expected at least 1 ptr argument to BLACKHOLE"},
      {MVAR_CLEAN, 2, 2, "Expected at least 3 ptrs to MVAR, found 2"},
      {ARR_WORDS, 0, 0, "Expected at least 1 words to ARR_WORDS, found 0"},
      {MUT_ARR_PTRS_CLEAN, 0, 1, "Expected at least 2 words to MUT_ARR_PTRS_* found 1"},
      {MUT_VAR_CLEAN, 0, 0, "Expected at least 1 words to MUT_VAR, found 0"},
      {TSO, 5, 5, "Expected at least 6 ptr arguments to TSO, found 5"},
      {STACK, 1, 3, "Expected 0 ptr argument to STACK, found 1"},
      {SMALL_MUT_ARR_PTRS_CLEAN, 0, 0, "Expected at least 1 word to SMALL_MUT_ARR_PTRS_* found 0"},
  };
  for (const auto& c : cases) {
    std::vector<rt::Word> words(c.ptrs + c.words, 0);
    for (std::size_t i = 0; i < c.ptrs; ++i) words[i] = unit;
    std::vector<std::uint32_t> idx;
    for (std::uint32_t i = 0; i < c.ptrs; ++i) idx.push_back(i);
    rt::HeapRef r = h.object(h.info(c.type), words, idx);
    auto road = c.type == TSO || c.type == STACK ? &Decoding::decodeCopy : &Decoding::decode;
    try {
      (void)(this->*road)(r);
      ADD_FAILURE() << c.message;
    } catch (const lumo::UserError& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

TEST_F(Decoding, ErrorCallsWithCallSitesAndUnsupportedQueues) {
  struct Case { std::uint32_t type; std::size_t ptrs; std::string message; int line, c0, c1; };
  for (const auto& c : std::vector<Case>{{WEAK, 3, "Expected 4 or 5 words in WEAK, but found less: 3", 336, 18, 23},
                                          {WEAK, 6, "Expected 4 or 5 words in WEAK, but found more: 6", 334, 35, 40},
                                          {TSO, 8, "thead_label:Expected 0 or 1 extra arguments", 351, 48, 53}}) {
    std::vector<std::uint32_t> idx;
    for (std::uint32_t i = 0; i < c.ptrs; ++i) idx.push_back(i);
    rt::HeapRef r = h.object(h.info(c.type), std::vector<rt::Word>(c.ptrs + 16, unit), idx);
    try {
      (void)decodeCopy(r);
      ADD_FAILURE() << c.message;
    } catch (const lumo::ErrorCall& e) {
      EXPECT_EQ(e.message(), c.message);
      ASSERT_TRUE(e.callSite());
      EXPECT_EQ(*e.callSite(), (lumo::CallSite{"error", "tolmer-1.0.0-zi45", "OLVEX.Exts.Heap", "OLVEX/Exts/Heap",
                                               c.line, c.c0, c.line, c.c1}));
    }
  }
  for (std::uint32_t n : {3u, 5u}) {
    std::vector<std::uint32_t> idx;
    for (std::uint32_t i = 0; i < n; ++i) idx.push_back(i);
    EXPECT_TRUE(decode(h.object(h.info(BLOCKING_QUEUE), std::vector<rt::Word>(n, unit), idx))
                    .get_if<UnsupportedClosure<Box>>());
  }
  rt::HeapRef bad = h.object(h.info(66), {}, {});
  EXPECT_THROW(decode(bad), EnumRangeError);
  EXPECT_THROW(decodeCopy(bad), EnumRangeError);
}

TEST_F(Decoding, ThunkBeforeAndAfterItsUpdate) {
  rt::HeapRef t = h.thunk(h.info(16, 1), {unit}, {});
  EXPECT_TRUE(decode(t).get_if<ThunkClosure<Box>>());
  h.update(t, unit);
  Closure after = decode(t);
  ASSERT_TRUE(after.get_if<IndClosure<Box>>());
  EXPECT_TRUE(areBoxesEqual(indirectee(after), asBox(unit)));
  EXPECT_EQ(show(asBox(t)).substr(0, 2), "0x");
}

TEST(ConstructorDescriptions, SplitIntoPackageModuleName) {
  struct Case { std::string text; ConNames names; };
  for (const auto& c : std::vector<Case>{{"pkg-1.0:A.B.Con", {"pkg-1.0", "A.B", "Con"}},
                                          {"pkg:A.B.:+", {"pkg", "A.B", ":+"}},
                                          {"pkg:A.b.C", {"pkg", "A", "b.C"}},
                                          {"pkg:A.B.(,)", {"pkg", "A.B", "(,)"}},
                                          {"pkg:\xC3\x89t\xC3\xA9.Con", {"pkg", "\xC3\x89t\xC3\xA9", "Con"}},
                                          // Letter classes by the Unicode database: title case
                                          // (U+01C5) and Greek capitals are upper case, an
                                          // accented small letter is not.
                                          {"pkg:\xC7\x85" "a.Con", {"pkg", "\xC7\x85" "a", "Con"}},
                                          {"pkg:\xCE\xA3.Con", {"pkg", "\xCE\xA3", "Con"}},
                                          {"pkg:\xC3\xA9t.Con", {"", "", "pkg:\xC3\xA9t.Con"}},
                                          {"pkg:\xC0\xAF.Con", {"", "", "pkg:\xC0\xAF.Con"}},
                                          {"nocolon", {"", "", "nocolon"}},
                                          {":A.B", {"", "", ":A.B"}},
                                          {"pkg:Con", {"", "", "pkg:Con"}},
                                          {"pkg:A.", {"", "", "pkg:A."}},
                                          {"a:b:C.D", {"", "", "a:b:C.D"}},
                                          {"", {"", "", ""}},
                                          {"p:A.B", {"p", "A", "B"}},
                                          {"p:A..B", {"p", "A", ".B"}},
                                          {"p:A.B.", {"", "", "p:A.B."}},
                                          {"p:A.:", {"p", "A", ":"}},
                                          {"p:", {"", "", "p:"}},
                                          {"p:A.B\xC3\x89", {"p", "A", "B\xC3\x89"}},
                                          {"a-very-long-package-name-1.2.3:Some.Long.Module.Path.Of.Components.Con",
                                           {"a-very-long-package-name-1.2.3", "Some.Long.Module.Path.Of.Components",
                                            "Con"}}})
  {
    EXPECT_EQ(parseConDescription(c.text), c.names) << c.text;
    // The same split from a table, through the ASCII scan where it applies,
    // and built into the record on the boxed road (a table's text is
    // repaired first when it is not UTF-8).
    if (!lumo::utf8::isValid(c.text)) continue;
    rt::Heap h;
    rt::InfoPtr table = h.conInfo(0, 0, c.text, 0);
    EXPECT_EQ(dataConNames(table - 16), c.names) << c.text;
    Closure d = getBoxedClosureData(asBox(h.constr(table, {}, {})));
    EXPECT_EQ((ConNames{pkg(d), modl(d), name(d)}), c.names) << c.text;
  }
  auto [mods, occ] = parseModOcc({}, "A.B.c");
  EXPECT_EQ(mods, (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(occ, "c");
}

// Descriptions of every length from 1 to 70 bytes, with the separators and
// an upper-case letter at every position class (the first bytes, around 8,
// 16 and 64, where the blocks a table's text is read in meet or overlap),
// split from a table as parseConDescription splits the same text.
TEST(ConstructorDescriptions, SplitAtEveryLengthAndPosition) {
  rt::Heap h;
  auto fromTable = [&h](const std::string& text) { return dataConNames(h.conInfo(0, 0, text, 0) - 16); };
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  const std::string alphabet = "aB.:.BZx";
  std::size_t split = 0;
  for (std::size_t n = 1; n <= 70; ++n) {
    for (int round = 0; round < 40; ++round) {
      std::string text(n, 'a');
      for (char& c : text) c = alphabet[next() % alphabet.size()];
      // Often a well-formed head, so that most texts do split.
      if (round % 2 == 0 && n >= 5) text.replace(0, 5, "pk:A.");
      const ConNames expected = parseConDescription(text);
      split += !expected.pkg.empty();
      EXPECT_EQ(fromTable(text), expected) << text;
    }
    // The dots of a module of one-letter components up to the last byte but
    // one, the name that last byte.
    std::string dotted = "p:";
    while (dotted.size() + 2 < n) dotted += "A.";
    dotted.resize(n, 'c');
    EXPECT_EQ(fromTable(dotted), parseConDescription(dotted)) << dotted;
  }
  EXPECT_GT(split, 1000u);  // the cases reach the split, not only the whole-text answer
  EXPECT_EQ(fromTable("pk:A.B.C"), (ConNames{"pk", "A.B", "C"}));                 // 8 bytes
  EXPECT_EQ(fromTable("pk:Abc.Defg.Hij"), (ConNames{"pk", "Abc.Defg", "Hij"}));   // 15
  EXPECT_EQ(fromTable("pk:Abc.Defg.Hijk"), (ConNames{"pk", "Abc.Defg", "Hijk"}));  // 16
  EXPECT_EQ(fromTable("pk:Abcdefghijkl.M"), (ConNames{"pk", "Abcdefghijkl", "M"}));  // 17
}

// The record's strings at the edges of the short road (texts of 8 to 32
// bytes, whose parts of up to 15 bytes are copied in fixed 15 bytes) and of
// the roads beside it: parts of 15 and 16 bytes in each place, texts of 7, 8,
// 15, 16, 17, 31, 32 and 33 bytes, and a separator as the first, the last
// but one and the last byte.
TEST(ConstructorDescriptions, ShortRoadEdges) {
  struct Case { std::string text; ConNames names; };
  const std::string p15 = "abcdefghijklmno", p16 = p15 + "p", m15 = "Abcdefghijklmno", m16 = m15 + "p";
  const std::vector<Case> cases{
      {"p:A.Bcd", {"p", "A", "Bcd"}},                                   // 7 bytes
      {"p:A.Bcde", {"p", "A", "Bcde"}},                                 // 8
      {"pk:A.B.Cdefghij", {"pk", "A.B", "Cdefghij"}},                   // 15
      {"pk:A.B.Cdefghijk", {"pk", "A.B", "Cdefghijk"}},                 // 16
      {"pk:A.B.Cdefghijkl", {"pk", "A.B", "Cdefghijkl"}},               // 17
      {p15 + ":A.B", {p15, "A", "B"}},                                  // a package of 15 bytes
      {p16 + ":A.B", {p16, "A", "B"}},                                  // 16
      {"p:" + m15 + ".C", {"p", m15, "C"}},                             // a module of 15 bytes
      {"p:" + m16 + ".C", {"p", m16, "C"}},                             // 16
      {"p:A." + p15, {"p", "A", p15}},                                  // a name of 15 bytes
      {"p:A." + p16, {"p", "A", p16}},                                  // 16
      {"pk:A.B.C.D.E.F.G.H.I.J.K.Lmnopq", {"pk", "A.B.C.D.E.F.G.H.I.J.K", "Lmnopq"}},    // 31
      {"pk:A.B.C.D.E.F.G.H.I.J.K.Lmnopqr", {"pk", "A.B.C.D.E.F.G.H.I.J.K", "Lmnopqr"}},  // 32
      {"pk:A.B.C.D.E.F.G.H.I.J.K.Lmnopqrs", {"pk", "A.B.C.D.E.F.G.H.I.J.K", "Lmnopqrs"}},  // 33
      {"pk:A.B.C.D.E.F.G.H.I.J.K.L.M.N.O", {"pk", "A.B.C.D.E.F.G.H.I.J.K.L.M.N", "O"}},  // 32, a name of 1
      {"pk:A.B.C.D.E.F.G.H.I.J.K.L.M.N.", {"", "", "pk:A.B.C.D.E.F.G.H.I.J.K.L.M.N."}},  // 31, "." last
      {":A.B.Cdefgh", {"", "", ":A.B.Cdefgh"}},                         // ":" first
      {"pkg.A.Bcd:", {"", "", "pkg.A.Bcd:"}},                           // ":" last
      {"pkg.A.Bc:D", {"", "", "pkg.A.Bc:D"}},                           // ":" last but one, no module
      {"pkg.A.B:C.D", {"pkg.A.B", "C", "D"}},                           // dots before the ":"
      {"pk:A.Bcdefgh.", {"", "", "pk:A.Bcdefgh."}},                     // "." last
      {"pk:Abcdefghij", {"", "", "pk:Abcdefghij"}},                     // no "."
      {"pk:A.b.C.D.Efgh", {"pk", "A", "b.C.D.Efgh"}},                   // a small letter stops the module
      {"pk:A.B.C:D.Efgh", {"pk", "A.B.C:D", "Efgh"}},                   // a second ":" inside a component
      {"abcdefghijklmnopqrstuvwxyz", {"", "", "abcdefghijklmnopqrstuvwxyz"}},  // the whole text, 26 bytes
  };
  rt::Heap h;
  for (const Case& c : cases) {
    EXPECT_EQ(parseConDescription(c.text), c.names) << c.text;
    rt::InfoPtr table = h.conInfo(0, 0, c.text, 0);
    EXPECT_EQ(dataConNames(table - 16), c.names) << c.text;
    Closure d = getBoxedClosureData(asBox(h.constr(table, {}, {})));
    EXPECT_EQ((ConNames{pkg(d), modl(d), name(d)}), c.names) << c.text;
  }
}

// Two pages, the second unreadable, holding a table whose description is
// placed where a case needs it: its words are read as a table's are, the
// description found by its offset from the table.
class GuardedText {
 public:
  GuardedText() : page_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* m = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap");
    base_ = static_cast<char*>(m);
    if (mprotect(base_ + page_, page_, PROT_NONE) != 0) throw std::runtime_error("mprotect");
  }
  ~GuardedText() { munmap(base_, 2 * page_); }
  GuardedText(const GuardedText&) = delete;
  GuardedText& operator=(const GuardedText&) = delete;

  // The table, its description `text` with its NUL at byte `at` of the
  // first page and `after` written behind the NUL.
  const void* table(const std::string& text, std::size_t at, const std::string& after = "") {
    std::memset(base_, 0, page_);
    char* p = base_ + at - text.size();
    std::memcpy(p, text.c_str(), text.size() + 1);
    std::memcpy(p + text.size() + 1, after.data(), after.size());
    char* t = base_ + 64;
    const std::int32_t d = static_cast<std::int32_t>(p - (t + 16));
    std::memcpy(t - 8, &d, 4);
    return t;
  }
  std::size_t lastByte() const { return page_ - 1; }

 private:
  std::size_t page_;
  char* base_;
};

// A description that ends at the last byte of a readable page, before an
// unreadable one, at every length that the short road takes and around
// them: none of its reads may reach the next page.
TEST(ConstructorDescriptions, TextAtTheEndOfAPage) {
  GuardedText g;
  for (std::size_t n = 1; n <= 40; ++n) {
    std::string text = "pk:A.";
    while (text.size() < n) text += "Bc.";
    text.resize(n, 'x');
    EXPECT_EQ(dataConNames(g.table(text, g.lastByte())), parseConDescription(text)) << text;
  }
}

// Bytes past a short description's NUL (separators, capitals, bytes that
// are not ASCII) change nothing of its split.
TEST(ConstructorDescriptions, BytesPastTheEndAreNotText) {
  struct Case { std::string text; ConNames names; };
  const std::vector<Case> cases{
      {"pk:A.B.Cde", {"pk", "A.B", "Cde"}},
      {"pk:Abc.Def", {"pk", "Abc", "Def"}},
      {"pk:A.B.Cdefghijklmnop", {"pk", "A.B", "Cdefghijklmnop"}},
      {"nocolon.A.B", {"", "", "nocolon.A.B"}},
      {"pk:A.B.C.D.E.F.G.H.I.J.K.Lmnopq", {"pk", "A.B.C.D.E.F.G.H.I.J.K", "Lmnopq"}},  // 31 bytes
  };
  const std::vector<std::string> tails{".", "..A.B.C.D.E.F.G.H.I.J.K.L.M.N.O", ":A.B", "\xC3\x89.A.", "Z.Z.Z.Z.Z"};
  GuardedText g;
  for (const Case& c : cases)
    for (const std::string& tail : tails)
      EXPECT_EQ(dataConNames(g.table(c.text, 256, tail)), c.names) << c.text << " + " << tail;
}

// A byte that is not ASCII at every position of texts from 1 to 70 bytes
// sends the text to the Unicode split, whatever block it is read in: an
// upper-case letter (two bytes) where a component starts, or inside one.
TEST(ConstructorDescriptions, NonAsciiAtEveryPosition) {
  rt::Heap h;
  const std::string upper = "\xC3\x89", lower = "\xC3\xA9";  // É, é
  for (std::size_t n = 1; n <= 70; ++n) {
    for (std::size_t at = 0; at < n; ++at) {
      std::string text = "pkg:Ab.";
      while (text.size() < n) text += "Cd.";
      text.resize(n, 'x');
      for (const std::string& letter : {upper, lower}) {
        std::string t = text;
        t.replace(at, 1, letter);
        EXPECT_EQ(dataConNames(h.conInfo(0, 0, t, 0) - 16), parseConDescription(t)) << n << " " << at;
      }
    }
  }
  // A component that starts with a non-ASCII capital belongs to the module.
  EXPECT_EQ(dataConNames(h.conInfo(0, 0, "pkg:Ab.\xC3\x89t.Cd.Con", 0) - 16),
            (ConNames{"pkg", "Ab.\xC3\x89t.Cd", "Con"}));
  EXPECT_EQ(dataConNames(h.conInfo(0, 0, "pkg:Ab.Cd.Ef.Gh.Ij.Kl.Mn.Op.Con\xC3\x89", 0) - 16),
            (ConNames{"pkg", "Ab.Cd.Ef.Gh.Ij.Kl.Mn.Op", "Con\xC3\x89"}));
}

TEST(UnboxedValues, NeedNoMemory) {
  EXPECT_EQ(show(getClosureData(2.5)), "DoubleClosure {ptipe = PDouble, doubleVal = 2.5}");
  EXPECT_EQ(show(getClosureData(IntValue{-3})), "IntClosure {ptipe = PInt, intVal = -3}");
  EXPECT_EQ(show(getClosureData(WordValue{3})), "WordClosure {ptipe = PWord, wordVal = 3}");
  EXPECT_EQ(show(getClosureData(Int64Value{-3})), "Int64Closure {ptipe = PInt64, int64Val = -3}");
  EXPECT_EQ(show(getClosureData(Word64Value{~0ull})), "Word64Closure {ptipe = PWord64, word64Val = 18446744073709551615}");
  EXPECT_EQ(ptipe(getClosureData(Addr{16})), PAddr);
  EXPECT_EQ(ptipe(getClosureData(1.5f)), PFloat);
}

}  // namespace
}  // namespace tolmer
