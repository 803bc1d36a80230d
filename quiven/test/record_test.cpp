// Display, reading and ordering of the tool records.
#include <gtest/gtest.h>

#include "quiven/ar.hpp"
#include "quiven/cpp.hpp"
#include "quiven/link.hpp"
#include "quiven/merge_objs.hpp"
#include "quiven/nm.hpp"
#include "quiven/ranlib.hpp"
#include "platform/arch_os.hpp"

namespace quiven {
namespace {

const Program cppProg{"cpp", {}};
const Program gccE{"gcc", {"-E"}};

// The path is tidied when shown: usr//bin/./cpp becomes usr/bin/cpp and an empty path becomes a
// dot. Flags are escaped but otherwise left alone.
TEST(ProgramText, PrintsWithDoubledBlankAndNormalisedPath) {
  EXPECT_EQ(show(shProgram), R"(Program { prgPath =  "sh" , prgFlags = [] })");
  EXPECT_EQ(show(Program{"usr//bin/./cpp", {"-E", "a\"b"}}),
            R"(Program { prgPath =  "usr/bin/cpp" , prgFlags = ["-E","a\"b"] })");
  EXPECT_EQ(show(Program{"", {}}), R"(Program { prgPath =  "." , prgFlags = [] })");
  std::string s;
  // Precedence 11 asks for parentheses around a constructor with arguments. Program ignores it,
  // which is why the optional below reads "Just Program" without any.
  showsPrec(s, 11, shProgram);
  EXPECT_EQ(s, show(shProgram)) << "precedence is ignored";
  EXPECT_EQ(show(std::optional<Program>(shProgram)), "Just " + show(shProgram));
}

TEST(ProgramText, ReadsBackNormalised) {
  // A round trip gives back the tidied path, not the one put in, so equality with the original
  // holds just for paths that are already in normal form.
  EXPECT_EQ(read<Program>(show(Program{"/usr//bin/cc", {"-O"}})), (Program{"/usr/bin/cc", {"-O"}}));
  EXPECT_EQ(read<Program>(R"(Program{prgPath="x",prgFlags=["a","b"]})"), (Program{"x", {"a", "b"}}));
}

// These records fit on one line and follow the usual precedence rule: bare up to 10, in
// parentheses from 11. The content of an optional is shown at 11 and so gets them; list elements
// do not and are joined by a comma without a blank.
TEST(RecordText, OneLineForms) {
  EXPECT_EQ(show(Cpp{cppProg}), R"(Cpp {cppProgram = Program { prgPath =  "cpp" , prgFlags = [] }})");
  EXPECT_EQ(show(CmmCpp{gccE, true}),
            R"(CmmCpp {cmmCppProgram = Program { prgPath =  "gcc" , prgFlags = ["-E"] }, cmmCppSupportsG0 = True})");
  EXPECT_EQ(show(MergeObjs{Program{"ld", {"-r"}}, false}),
            R"(MergeObjs {mergeObjsProgram = Program { prgPath =  "ld" , prgFlags = ["-r"] }, mergeObjsSupportsResponseFiles = False})");
  EXPECT_EQ(show(Nm{Program{"nm", {}}}), R"(Nm {nmProgram = Program { prgPath =  "nm" , prgFlags = [] }})");
  std::string s10, s11;
  showsPrec(s10, 10, JsCpp{cppProg});
  showsPrec(s11, 11, JsCpp{cppProg});
  EXPECT_EQ(s10, show(JsCpp{cppProg}));
  EXPECT_EQ(s11, "(" + s10 + ")");
  EXPECT_EQ(show(std::optional<Ranlib>(Ranlib{cppProg})), "Just (" + show(Ranlib{cppProg}) + ")");
  EXPECT_EQ(showList(std::vector<Nm>{Nm{cppProg}, Nm{gccE}}), "[" + show(Nm{cppProg}) + "," + show(Nm{gccE}) + "]");
}

// Ar and CcLink are shown as a block with one field per line and a final line break. Unlike the
// one-line records they ignore the precedence, so no parentheses appear, not even after Just.
TEST(RecordText, BlockForms) {
  const Ar ar{Program{"ar", {"qcls"}}, false, true, false, false};
  EXPECT_EQ(show(ar),
            "Ar\n"
            "{ arMkArchive = Program { prgPath =  \"ar\" , prgFlags = [\"qcls\"] }\n"
            ", arIsGnu = False\n"
            ", arSupportsAtFile = True\n"
            ", arSupportsDashL = False\n"
            ", arNeedsRanlib = False\n"
            "}\n");
  const CcLink link{Program{"gcc", {}}, false, false, false, false, false};
  const std::string text = show(link);
  // Eight line breaks: one for the name, one for the program, five for the flags and one after the
  // closing brace.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 8);
  EXPECT_TRUE(text.starts_with("CcLink\n{ ccLinkProgram = Program"));
  EXPECT_TRUE(text.ends_with(", ccLinkIsGnu = False\n}\n"));
  std::string at11;
  showsPrec(at11, 11, link);
  EXPECT_EQ(at11, text);
  EXPECT_EQ(show(std::optional<CcLink>(link)), "Just " + text);
  // The alternating flags make a swap of neighbouring fields show up as a difference, which equal
  // values would hide.
  EXPECT_EQ(read<CcLink>(show(CcLink{Program{"/usr//bin/cc", {}}, true, false, true, false, true})),
            (CcLink{Program{"/usr/bin/cc", {}}, true, false, true, false, true}));
  EXPECT_EQ(read<Ar>(show(ar)), ar);
}

// Layout is free: blanks, tabs, line breaks and Unicode spaces such as U+00A0 and U+3000 may stand
// between tokens, and parentheses may surround the record or a field value. In the last text the
// escape is decimal, so \112 is the letter p and "c\112p" reads as "cpp".
TEST(RecordText, ReaderAcceptedForms) {
  const Cpp cpp{cppProg};
  for (const char* text : {
           "Cpp{cppProgram=Program{prgPath=\"cpp\",prgFlags=[]}}",
           "((Cpp {cppProgram = Program { prgPath = \"cpp\" , prgFlags = [] }}))",
           "\n\nCpp\n{\n cppProgram\n=\n\tProgram {prgPath = (\"cpp\"), prgFlags = ([])}\n}\n\n",
           "Cpp {cppProgram = (Program { prgPath = \"cpp\" , prgFlags = [] })}",
           "\u00a0Cpp {cppProgram = Program { prgPath = \"c\\112p\" , prgFlags = [] }}\u3000",
       }) {
    EXPECT_EQ(read<Cpp>(text), cpp) << text;
  }
  using OptJs = std::optional<JsCpp>;
  const std::string js = show(JsCpp{cppProg});
  EXPECT_EQ(read<OptJs>("Just " + js), OptJs(JsCpp{cppProg}));
  // Parentheses after Just are what show writes, but the reader also takes the record without
  // them, as the line above checks.
  EXPECT_EQ(read<OptJs>("Just (" + js + ")"), OptJs(JsCpp{cppProg}));
  EXPECT_EQ(read<OptJs>("(Just ((" + js + ")))"), OptJs(JsCpp{cppProg}));
  // read itself returns an optional, so the expected value is an engaged one holding an empty one.
  // A plain empty optional would mean that the text could not be read.
  EXPECT_EQ(read<OptJs>(" Nothing "), std::optional<OptJs>(OptJs()));
  EXPECT_EQ(read<std::vector<Nm>>("[Nm {nmProgram = Program {prgPath = \"a\", prgFlags = []}}, (Nm {nmProgram = "
                                  "Program {prgPath = \"b\", prgFlags = [\"x\"]}})]"),
            (std::vector<Nm>{Nm{Program{"a", {}}}, Nm{Program{"b", {"x"}}}}));
}

// The reader is strict about everything but layout: each field must be there, spelt exactly, in
// declaration order and with nothing after the record. Each text differs from a valid one in a
// single respect, so a failure points at one rule.
TEST(RecordText, ReaderRejectedForms) {
  const std::string p = R"(Program { prgPath = "gcc" , prgFlags = [] })";
  for (const std::string& text : {
           "CmmCpp {cmmCppSupportsG0 = True, cmmCppProgram = " + p + "}",  // reordered
           "CmmCpp {cmmCppProgram = " + p + "}",                           // missing
           "CmmCpp {cmmCppProgram = " + p + ", cmmCppSupportsG0 = True, extra = True}",
           "CmmCpp {cmmCppProgram = " + p + ", cmmCppSupportsGO = True}",  // misspelt
           "cmmCpp {cmmCppProgram = " + p + ", cmmCppSupportsG0 = True}",  // wrong case
           "CmmCpp {CmmCppProgram = " + p + ", cmmCppSupportsG0 = True}",
           "CmmCpp {cmmCppProgram = " + p + ", cmmCppSupportsG0 = true}",
           "CmmCpp {cmmCppProgram = " + p + ", cmmCppSupportsG0 = True} x",  // trailing text
           "CmmCpp {cmmCppProgram = " + p + ", cmmCppSupportsG0 = True",
           "CmmCpp {cmmCppProgram = " + p + ",, cmmCppSupportsG0 = True}",
           "(CmmCpp {cmmCppProgram = " + p + ", cmmCppSupportsG0 = True}",
           "CmmCpp {cmmCppProgram == " + p + ", cmmCppSupportsG0 = True}",
       }) {
    EXPECT_FALSE(read<CmmCpp>(text)) << text;
  }
  EXPECT_TRUE(read<CmmCpp>("CmmCpp {cmmCppProgram = " + p + ", cmmCppSupportsG0 = (True)}"));
  // Above precedence 11 a record needs its parentheses.
  const std::string nm = "Nm {nmProgram = " + p + "}";
  // The reader's limit lies one step above the printer's: a bare record is still read at 11, where
  // it would be shown in parentheses, and refused from 12. That is what lets "Just Nm {...}" be
  // read.
  EXPECT_TRUE(readsPrec<Nm>(11, nm));
  EXPECT_FALSE(readsPrec<Nm>(12, nm));
  EXPECT_TRUE(readsPrec<Nm>(12, "(" + nm + ")"));
  EXPECT_FALSE(read<std::optional<Nm>>("Just Just " + nm));
  // readsPrec stops after the record and hands back the unread text with its leading blank,
  // whereas read accepts a text only if nothing but white space is left.
  const std::string withRest = nm + " rest";
  auto r = readsPrec<Nm>(0, withRest);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->second, " rest");
}

// The strings are chosen for awkward neighbours. Byte 0x0e is written \SO, and an H right after it
// would read back as \SOH, so the two have to be kept apart. Bytes that are not valid UTF-8 must
// survive as well. The literal "\x01" "2" is split so that C++ does not take the 2 into its own
// escape.
TEST(RecordText, StringEscapesRoundTrip) {
  for (const std::string& s : {std::string("a\"b\\c\nd"), std::string("\xc3\xa9t\xc3\xa9"), std::string("\x01" "2"),
                               std::string("\x0eH"), std::string("\x7f\t"), std::string("\xff\xfe raw"),
                               std::string("")}) {
    const Program p{"/x", {s}};
    EXPECT_EQ(read<Program>(show(p)), p) << show(p);
  }
  // Hex 41 and octal 101 are both 65, the letter A. \^A and \SOH both give byte 1, since the
  // longest name wins; in \SO\&H the empty escape \& ends the name early, giving 0x0e and then H.
  // \DEL is 0x7f, and the backslash, line break, blanks and backslash form a gap that adds nothing
  // before the b.
  EXPECT_EQ(read<Program>(R"(Program {prgPath = "a\x41\o101\^A\SOH\SO\&H\DEL\
     \b", prgFlags = []})"),
            (Program{"aAA\x01\x01\x0eH\x7f" "b", {}}));
  // An unknown escape and a bare line break inside the quotes are both refused; a line break is
  // allowed only within a gap or as an escape.
  EXPECT_FALSE(read<Program>(R"(Program {prgPath = "a\q", prgFlags = []})"));
  EXPECT_FALSE(read<Program>("Program {prgPath = \"a\nb\", prgFlags = []}"));
}

// The first field that differs decides, with false before true. A smaller path therefore wins
// although all its flags are larger, and the last flag counts just when everything before it is
// equal.
TEST(RecordOrder, FieldByFieldInDeclarationOrder) {
  EXPECT_LT((CmmCpp{gccE, false}), (CmmCpp{gccE, true}));
  EXPECT_LT((Cpp{Program{"cpp", {"-a"}}}), (Cpp{Program{"cpp", {"-b"}}}));
  EXPECT_LT((Cpp{Program{"cpp", {}}}), (Cpp{Program{"cpp", {""}}})) << "a proper prefix comes first";
  EXPECT_LT((CcLink{Program{"/a", {}}, true, true, true, true, true}),
            (CcLink{Program{"/b", {}}, false, false, false, false, false}));
  EXPECT_LT((CcLink{Program{"/a", {}}, true, true, true, true, false}),
            (CcLink{Program{"/a", {}}, true, true, true, true, true}));
  EXPECT_NE((MergeObjs{gccE, true}), (MergeObjs{gccE, false}));
}

// Records have to work inside pairs, optionals and lists of the lumo library as its own types do.
// OSHaiku has no fields and so needs no parentheses after Just.
TEST(RecordText, NestsInLumoContainersAndInAnyNumberOfParentheses) {
  using platform::OS;
  const std::pair<std::optional<OS>, std::vector<Nm>> v{OS::OSHaiku, {Nm{cppProg}}};
  const std::string text = lumo::show(v);
  EXPECT_EQ(text, "(Just OSHaiku,[" + show(Nm{cppProg}) + "])");
  EXPECT_EQ((lumo::read<std::pair<std::optional<OS>, std::vector<Nm>>>(text)), v);
  // Far deeper than a reader that recursed per parenthesis could follow.
  const std::string deep = std::string(1000000, '(') + show(Nm{cppProg}) + std::string(1000000, ')');
  // Makes sure the plain text can be read at all; otherwise the comparison below would also hold
  // if both reads failed.
  ASSERT_TRUE(read<Nm>(show(Nm{cppProg})));
  EXPECT_EQ(read<Nm>(deep), read<Nm>(show(Nm{cppProg})));
  // Dropping the first character leaves 999999 opening parentheses against 1000000 closing ones,
  // and the surplus one must make the read fail.
  EXPECT_FALSE(read<Nm>(deep.substr(1)));
}

}  // namespace
}  // namespace quiven
