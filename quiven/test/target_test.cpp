// The target description: its text line for line, reading back, ordering.
#include <gtest/gtest.h>

#include <locus/posix.hpp>

#include <random>

#include "quiven/target.hpp"

namespace quiven {
namespace {

using platform::Arch;
using platform::ArchKind;
using platform::ArchOS;
using platform::OS;

Program prog(std::string path, std::vector<std::string> flags = {}) { return Program{std::move(path), std::move(flags)}; }

// The base value that the fixed-text tests copy and alter. The initialisers are positional and
// many neighbours are bool, so two swapped values would still compile; their order must follow the
// fields of Target. The two std::nullopt entries are the JavaScript preprocessor and windres.
Target example() {
  return Target{
      ArchOS{Arch::of(ArchKind::ArchX86_64), OS::OSLinux},
      std::string("pc"), true, true, false, true, WordSize::WS8, Endianness::LittleEndian, false,
      "x86_64-pc-linux-gnu", false, true, false,
      Cc{prog("gcc")}, Cxx{prog("g++")}, Cpp{prog("cpp")}, LmCpp{prog("gcc", {"-E"})}, std::nullopt,
      CmmCpp{prog("gcc", {"-E"}), true},
      CcLink{prog("gcc"), true, false, false, false, true},
      Ar{prog("ar", {"q"}), true, true, true, false},
      Ranlib{prog("ranlib")}, Nm{prog("nm")}, MergeObjs{prog("ld", {"-r"}), true}, std::nullopt};
}

// The expected text of example(), to be changed together with it. The CcLink and Ar blocks end
// with a newline of their own, so a blank line follows each and counts in the line indices used
// below. A path has two spaces before it and one after it.
const char* const exampleText =
    "Target\n"
    "{ tgtArchOs = ArchOS {archOS_arch = ArchX86_64, archOS_OS = OSLinux}\n"
    ", tgtVendor = Just \"pc\"\n"
    ", tgtLocallyExecutable = True\n"
    ", tgtSupportsGnuNonexecStack = True\n"
    ", tgtSupportsSubsectionsViaSymbols = False\n"
    ", tgtSupportsIdentDirective = True\n"
    ", tgtWordSize = WS8\n"
    ", tgtEndianness = LittleEndian\n"
    ", tgtSymbolsHaveLeadingUnderscore = False\n"
    ", tgtLlvmTarget = \"x86_64-pc-linux-gnu\"\n"
    ", tgtUnregisterised = False\n"
    ", tgtTablesNextToCode = True\n"
    ", tgtUseLibffiForAdjustors = False\n"
    ", tgtCCompiler = Cc {ccProgram = Program { prgPath =  \"gcc\" , prgFlags = [] }}\n"
    ", tgtCxxCompiler = Cxx {cxxProgram = Program { prgPath =  \"g++\" , prgFlags = [] }}\n"
    ", tgtCPreprocessor = Cpp {cppProgram = Program { prgPath =  \"cpp\" , prgFlags = [] }}\n"
    ", tgtLmCPreprocessor = LmCpp {lmCppProgram = Program { prgPath =  \"gcc\" , prgFlags = [\"-E\"] }}\n"
    ", tgtJsCPreprocessor = Nothing\n"
    ", tgtCmmCPreprocessor = CmmCpp {cmmCppProgram = Program { prgPath =  \"gcc\" , prgFlags = [\"-E\"] }, cmmCppSupportsG0 = True}\n"
    ", tgtCCompilerLink = CcLink\n"
    "{ ccLinkProgram = Program { prgPath =  \"gcc\" , prgFlags = [] }\n"
    ", ccLinkSupportsNoPie = True\n"
    ", ccLinkSupportsCompactUnwind = False\n"
    ", ccLinkSupportsFilelist = False\n"
    ", ccLinkSupportsSingleModule = False\n"
    ", ccLinkIsGnu = True\n"
    "}\n"
    "\n"
    ", tgtAr = Ar\n"
    "{ arMkArchive = Program { prgPath =  \"ar\" , prgFlags = [\"q\"] }\n"
    ", arIsGnu = True\n"
    ", arSupportsAtFile = True\n"
    ", arSupportsDashL = True\n"
    ", arNeedsRanlib = False\n"
    "}\n"
    "\n"
    ", tgtRanlib = Just (Ranlib {ranlibProgram = Program { prgPath =  \"ranlib\" , prgFlags = [] }})\n"
    ", tgtNm = Nm {nmProgram = Program { prgPath =  \"nm\" , prgFlags = [] }}\n"
    ", tgtMergeObjs = Just (MergeObjs {mergeObjsProgram = Program { prgPath =  \"ld\" , prgFlags = [\"-r\"] }, mergeObjsSupportsResponseFiles = True})\n"
    ", tgtWindres = Nothing\n"
    "}\n";

// Splits at newlines and drops them, keeping empty lines. Text after the last newline is not
// returned: "a\nb" gives just "a".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t i; (i = text.find('\n', start)) != std::string::npos; start = i + 1)
    out.push_back(text.substr(start, i - start));
  return out;
}

TEST(TargetText, GoldenLineForLine) {
  const std::string text = show(example());
  const auto got = lines(text), want = lines(exampleText);
  // The sizes must agree before the loop, which indexes got by the length of want. Comparing by
  // line names the line that differs; the whole-text comparison afterwards also covers anything
  // behind the last newline, which lines() leaves out.
  ASSERT_EQ(got.size(), 42u);
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(text, exampleText);
  EXPECT_EQ(read<Target>(text), example());
}

TEST(TargetText, OptionalFields) {
  Target t = example();
  // The optional fields set in example() are cleared and the empty ones filled, so both forms of
  // each are printed. An optional field takes one line either way, which keeps the total at 42.
  t.tgtVendor.reset();
  t.tgtRanlib.reset();
  t.tgtMergeObjs.reset();
  t.tgtJsCPreprocessor = JsCpp{prog("gcc")};
  t.tgtWindres = prog("windres");
  const auto l = lines(show(t));
  ASSERT_EQ(l.size(), 42u);
  EXPECT_EQ(l[2], ", tgtVendor = Nothing");
  EXPECT_EQ(l[18], ", tgtJsCPreprocessor = Just (JsCpp {jsCppProgram = Program { prgPath =  \"gcc\" , prgFlags = [] }})");
  // Indices 28 and 36 are the blank lines after the CcLink and Ar blocks; altering optional fields
  // must not move them.
  EXPECT_EQ(l[28], "");
  EXPECT_EQ(l[36], "");
  EXPECT_EQ(l[37], ", tgtRanlib = Nothing");
  EXPECT_EQ(l[39], ", tgtMergeObjs = Nothing");
  // The windres program follows Just without parentheses, unlike the JsCpp value at index 18, and
  // the reader has to accept both forms.
  EXPECT_EQ(l[40], ", tgtWindres = Just Program { prgPath =  \"windres\" , prgFlags = [] }");
  EXPECT_EQ(read<Target>(show(t)), t);
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
  // Searching resumes behind the inserted text. Replacing " " by "\n\t " would otherwise find the
  // new space again and never end. An empty from would not end either, since it matches at any
  // position.
  for (std::size_t i = 0; (i = s.find(from, i)) != std::string::npos; i += to.size()) s.replace(i, from.size(), to);
  return s;
}

TEST(TargetText, ReaderAcceptsRespacedAndParenthesised) {
  const std::string text = show(example());
  // No string in example() contains a space, so changing the spacing alters the layout but not the
  // values. The million parentheses would be likely to exhaust the call stack of a reader that
  // recursed once for each.
  for (const std::string& variant : {replaceAll(text, "\n", " "), replaceAll(text, " ", "\n\t "),
                                     "((" + text + "))", replaceAll(text, " = ", "="),
                                     std::string(257, '(') + text + std::string(257, ')'),
                                     std::string(1000000, '(') + text + std::string(1000000, ')')}) {
    // The longest variant has over two million characters, so a failure shows its first 300.
    EXPECT_EQ(read<Target>(variant), example()) << variant.substr(0, 300);
  }
  // A record needs no parentheses after Just.
  EXPECT_EQ((read<std::optional<Target>>("Just " + text)), std::optional<Target>(example()));
}

TEST(TargetText, ReaderRejectsDamagedTexts) {
  const std::string text = show(example());
  auto l = lines(text);
  // Puts back the newlines that lines() removed, so that join(l) equals text and each damaged copy
  // differs by its one edit.
  auto join = [](const std::vector<std::string>& ls) {
    std::string s;
    for (const auto& x : ls) s += x + "\n";
    return s;
  };
  auto swapped = l;
  // Both lines are well-formed boolean fields, so their order is the sole damage. The next swap
  // does the same inside the CcLink block.
  std::swap(swapped[3], swapped[4]);
  auto swappedInBlock = l;
  std::swap(swappedInBlock[22], swappedInBlock[23]);
  auto removed = l;
  removed.erase(removed.begin() + 5);
  auto noComma = l;
  // Cuts the leading comma off the field at index 5; extraComma doubles it instead.
  noComma[5] = noComma[5].substr(1);
  auto extraComma = l;
  extraComma[5] = "," + extraComma[5];
  // The last three cases are trailing text, a missing closing brace (the cut takes "}\n"), and a
  // field name in the wrong case.
  for (const std::string& bad : {join(swapped), join(swappedInBlock), join(removed), join(noComma),
                                 join(extraComma), text + "x", text.substr(0, text.size() - 2),
                                 replaceAll(text, "tgtNm", "tgtNM")}) {
    EXPECT_FALSE(read<Target>(bad)) << bad;
  }
}

TEST(TargetText, PathsAreNormalisedOnTheWayOut) {
  Target t = example();
  t.tgtCCompiler.ccProgram.prgPath = "/usr//bin/gcc";
  t.tgtNm.nmProgram.prgPath = "";
  auto back = read<Target>(show(t));
  ASSERT_TRUE(back);
  // Printing normalises paths, so a target with an unnormalised path does not survive the round
  // trip unchanged: the doubled slash collapses and an empty path becomes ".".
  EXPECT_NE(*back, t);
  EXPECT_EQ(back->tgtCCompiler.ccProgram.prgPath, "/usr/bin/gcc");
  EXPECT_EQ(back->tgtNm.nmProgram.prgPath, ".");
}

// Strings drawn from characters that stress the escapes.
std::string randomString(std::mt19937& rng) {
  // Neighbours matter as much as the pieces: a digit after a control character could be read as
  // part of a numeric escape, and in Haskell-style escapes \SO followed by H reads as \SOH. The
  // lone \xff is not valid UTF-8.
  static const std::vector<std::string> pieces = {"a", "Z", "/", "\"", "\\", "\n", "\t", "\x01", "1", "\x0e", "H",
                                                  "\xc3\xa9", "\xe2\x82\xac", " ", "\xff", "-", ".", "\x7f"};
  std::string s;
  // Draws zero to six pieces, so empty strings occur too.
  for (int n = std::uniform_int_distribution<>(0, 6)(rng); n > 0; --n)
    s += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
  return s;
}

TEST(TargetText, RandomTargetsPrintReadPrintIdentically) {
  // The fixed seed repeats the same targets from run to run with a given standard library, so a
  // failure can be reproduced.
  std::mt19937 rng(20261219);
  auto b = [&] { return std::uniform_int_distribution<>(0, 1)(rng) == 1; };
  auto p = [&] {
    std::vector<std::string> flags;
    for (int n = std::uniform_int_distribution<>(0, 3)(rng); n > 0; --n) flags.push_back(randomString(rng));
    // The path is normalised beforehand because show() does so too; a raw path would make the
    // comparison with t fail.
    return Program{locus::posix::normalise("/" + randomString(rng)), flags};
  };
  const std::vector<Arch> arches = {
      Arch::of(ArchKind::ArchX86), Arch::of(ArchKind::ArchAArch64), Arch::ppc64(platform::PPCABI::ELF_V2),
      Arch::arm(platform::ArmISA::ARMv7, {platform::ArmExtension::VFPv2, platform::ArmExtension::NEON},
                platform::ArmABI::SOFTFP)};
  for (int i = 0; i < 60; ++i) {
    // Initialisers in braces are evaluated left to right, so the random draws happen in a fixed
    // order. The cast relies on OS having enumerators for 0 to 15; sixty rounds reach each at
    // least three times.
    Target t{ArchOS{arches[i % arches.size()], static_cast<OS>(i % 16)},
             b() ? std::optional<std::string>(randomString(rng)) : std::nullopt, b(), b(), b(), b(),
             b() ? WordSize::WS4 : WordSize::WS8, b() ? Endianness::BigEndian : Endianness::LittleEndian, b(),
             randomString(rng), b(), b(), b(), Cc{p()}, Cxx{p()}, Cpp{p()}, LmCpp{p()},
             b() ? std::optional<JsCpp>(JsCpp{p()}) : std::nullopt, CmmCpp{p(), b()},
             CcLink{p(), b(), b(), b(), b(), b()}, Ar{p(), b(), b(), b(), b()},
             b() ? std::optional<Ranlib>(Ranlib{p()}) : std::nullopt, Nm{p()},
             b() ? std::optional<MergeObjs>(MergeObjs{p(), b()}) : std::nullopt,
             b() ? std::optional<Program>(p()) : std::nullopt};
    const std::string text = show(t);
    const auto back = read<Target>(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, t);
    EXPECT_EQ(show(*back), text);
  }
}

TEST(TargetOrder, FirstDifferingFieldDecides) {
  Target a = example(), b = example();
  b.tgtWindres = prog("w");
  // The two differ in their last field alone, and an empty optional orders before a filled one.
  EXPECT_LT(a, b);
  a.tgtArchOs.archOS_OS = OS::OSDarwin;  // a later OS, and an earlier windres
  EXPECT_GT(a, b);
  EXPECT_LT(WordSize::WS4, WordSize::WS8);
  EXPECT_LT(Endianness::LittleEndian, Endianness::BigEndian);
  EXPECT_EQ(wordSize2Bytes(WordSize::WS4), 4);
  EXPECT_EQ(wordSize2Bytes(WordSize::WS8), 8);
  EXPECT_EQ(show(std::vector<WordSize>{WordSize::WS4, WordSize::WS8}), "[WS4,WS8]");
  // Surrounding parentheses are accepted around a bare enumerator as well.
  EXPECT_EQ(read<Endianness>("((BigEndian))"), Endianness::BigEndian);
}

TEST(TargetTriple, VendorInsertedVerbatim) {
  Target t = example();
  t.tgtVendor.reset();
  // The triple is built from the architecture, vendor and OS, not from tgtLlvmTarget, whose "-gnu"
  // does not appear.
  EXPECT_EQ(targetPlatformTriple(t), "x86_64-linux");
  t.tgtVendor = "";
  // An empty vendor differs from an absent one: it keeps its place and leaves two dashes together.
  EXPECT_EQ(targetPlatformTriple(t), "x86_64--linux");
  t.tgtVendor = "unknown-x";
  EXPECT_EQ(targetPlatformTriple(t), "x86_64-unknown-x-linux");
}

}  // namespace
}  // namespace quiven
