/*
 * Finds out facts about the target by handing small programs to the C compiler, without running
 * any of them. Word size and byte order come from preprocessor output, where the last line carries
 * the answer. Support for assembler directives is judged by whether a file containing them
 * compiles, and the symbol prefix is read from nm's listing of an object. An answer that can't be
 * recognised is an error for word size and byte order, while a directive that doesn't compile
 * simply gives false.
 */
#include "quiven/platform_details.hpp"

#include "paths.hpp"
#include "quiven/cc.hpp"
#include "quiven/run_program.hpp"
#include "quiven/utils.hpp"
#include "text.hpp"

namespace quiven {

using platform::ArchKind;

namespace {

// The preprocessor replaces __SIZEOF_POINTER__ with its number, so a 64-bit target leaves "8" as
// the last line.
constexpr std::string_view wordSizeProgram =
    "#include <stddef.h>\n"
    "#include <inttypes.h>\n"
    "#if !defined(__SIZEOF_POINTER__)\n"
    "undefined\n"
    "#else\n"
    "__SIZEOF_POINTER__\n"
    "#endif\n";

// The first test guards the comparisons: undefined names count as 0 in #if, so without it 0 == 0
// would report "big". The word "bogus" matches no known answer and so ends as an error.
constexpr std::string_view paramHProgram =
    "#include <sys/param.h>\n"
    "#if ! (defined BYTE_ORDER && defined BIG_ENDIAN \\\n"
    "   && defined LITTLE_ENDIAN && BYTE_ORDER && BIG_ENDIAN \\\n"
    "   && LITTLE_ENDIAN)\n"
    "bogus\n"
    "#elif BYTE_ORDER == BIG_ENDIAN\n"
    "big\n"
    "#elif BYTE_ORDER == LITTLE_ENDIAN\n"
    "little\n"
    "#else\n"
    "unknown\n"
    "#endif\n";

// Relies on the system header to define one of the two names; with neither, "unknown" makes the
// probe fail.
constexpr std::string_view limitsHProgram =
    "#include <limits.h>\n"
    "#if defined(_LITTLE_ENDIAN)\n"
    "little\n"
    "#elif defined(_BIG_ENDIAN)\n"
    "big\n"
    "#else\n"
    "unknown\n"
    "#endif\n";

constexpr std::string_view byteOrderProgram =
    "#include <sys/param.h>\n"
    "#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__\n"
    "little\n"
    "#elif __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__\n"
    "big\n"
    "#else\n"
    "unknown\n"
    "#endif\n";

// Shared by the three byte order checks. Both "unknown" and unexpected text are failures, which
// lets checkEndianness turn to another source.
Result<Endianness> endiannessProbe(M& m, std::string_view title, std::string_view program, const Cc& cc) {
  return checking(m, title, [&](M& m) -> Result<Endianness> {
    QUIVEN_TRY(std::string out, preprocess(m, cc, program));
    if (out.empty()) return m.throwE("unrecognized output");
    // The headers may leave output of their own ahead of the answer, so just the last line is
    // compared.
    const std::string line = detail::lastLine(out);
    if (line == "big") return Endianness::BigEndian;
    if (line == "little") return Endianness::LittleEndian;
    if (line == "unknown") return m.throwE("unknown endianness");
    return m.throwE("unrecognized output");
  });
}

}  // namespace

// Accepts 8 and 4 alone; another size is reported together with the full preprocessor output.
Result<WordSize> checkWordSize(M& m, const Cc& cc) {
  return checking(m, "word size", [&](M& m) -> Result<WordSize> {
    QUIVEN_TRY(std::string out, preprocess(m, cc, wordSizeProgram));
    if (out.empty()) return m.throwE("test program produced no output");
    const std::string line = detail::lastLine(out);
    if (line == "undefined") return m.throwE("__SIZEOF_POINTER__ is undefined");
    if (line == "8") return WordSize::WS8;
    if (line == "4") return WordSize::WS4;
    return m.throwE("unexpected output:\n" + out);
  });
}

namespace {
Result<Endianness> checkEndiannessParamH(M& m, const Cc& cc) {
  return endiannessProbe(m, "endianness (param.h)", paramHProgram, cc);
}
Result<Endianness> checkEndiannessLimitsH(M& m, const Cc& cc) {
  return endiannessProbe(m, "endianness (limits.h)", limitsHProgram, cc);
}
Result<Endianness> checkEndiannessByteOrder(M& m, const Cc& cc) {
  return endiannessProbe(m, "endianness (__BYTE_ORDER__)", byteOrderProgram, cc);
}
}  // namespace

// Offers three independent sources, as the headers and macros they rely on are not present on
// every system.
Result<Endianness> checkEndianness(M& m, const Cc& cc) {
  return alt(
      m, [&](M& m) { return checkEndiannessParamH(m, cc); }, [&](M& m) { return checkEndiannessLimitsH(m, cc); },
      [&](M& m) { return checkEndiannessByteOrder(m, cc); });
}

Result<bool> testCompile(M& m, std::string_view title, std::string_view prog, const Cc& cc) {
  return checking(m, title, [&](M& m) -> Result<bool> {
    return withTempDir(m, [&](M& m, const std::string& d) -> Result<bool> {
      // Takes just the success of the compile, so a rejected program becomes false instead of an
      // error.
      return compileC(m, cc, paths::combine(d, "test.o"), prog).ok();
    });
  });
}

// Escapes double quotes and nothing else, so a backslash or line feed in s reaches the C literal
// as it is. The text .ident "x" becomes __asm__(".ident \"x\"");
std::string asmStmt(std::string_view s) {
  std::string out = "__asm__(\"";
  for (char c : s) {
    if (c == '"') out += "\\\"";
    else out += c;
  }
  return out + "\");";
}

Result<bool> checkGnuNonexecStack(M& m, const platform::ArchOS& archOs, const Cc& cc) {
  // On ARM "@" starts an assembler comment, so the section type needs "%".
  const char* sectionType = archOs.archOS_arch.kind == ArchKind::ArchARM ? "%progbits" : "@progbits";
  // The second statement switches back to .text, so that code the compiler emits afterwards
  // doesn't land in the note section.
  const std::string prog = asmStmt(std::string(".section .note.GNU-stack,\"\",") + sectionType) + "\n" +
                           asmStmt(".section .text") + "\n";
  return testCompile(m, "whether GNU non-executable stack directives are supported", prog, cc);
}

Result<bool> checkIdentDirective(M& m, const Cc& cc) {
  return testCompile(m, "whether the .ident directive is supported", asmStmt(".ident \"OLVEX x.y.z\""), cc);
}

Result<bool> checkSubsectionsViaSymbols(M& m, const platform::ArchOS& archOs, const Cc& cc) {
  // AArch64 gets false without a compile, whatever its assembler would accept.
  if (archOs.archOS_arch.kind == ArchKind::ArchAArch64) return false;
  return testCompile(m, "whether .subsections-via-symbols directive is supported",
                     asmStmt(".subsections_via_symbols"), cc);
}

Result<bool> checkLeadingUnderscore(M& m, const Cc& cc, const Nm& nm) {
  return checking(m, "whether symbols have leading underscores", [&](M& m) {
    return withTempDir(m, [&](M& m, const std::string& d) -> Result<bool> {
      const std::string obj = paths::combine(d, "test.o");
      QUIVEN_DO(compileC(m, cc, obj, "int func(void) { return 0; }"));
      // nm lists the function as _func where symbols carry the prefix and as func where they
      // don't, so finding "_func" settles it.
      return readProgramStdout(m, nm.nmProgram, {obj}).find("_func") != std::string::npos;
    });
  });
}

}  // namespace quiven
