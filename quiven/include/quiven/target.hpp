#pragma once
// The description of one compilation target: what the probes found and the
// settings the caller supplies, as one record with a fixed text form that
// reads back.
//
//   quiven::Target t{...25 fields in order...};
//   std::string text = quiven::show(t);               // the 42-line description
//   std::optional<quiven::Target> back = quiven::read<quiven::Target>(text);
//   quiven::targetPlatformTriple(t)                   // "x86_64-unknown-linux"
//
// The text has one line per field after "Target" ("{ tgtArchOs = ...",
// ", tgtVendor = ...", ...) and "}" last, each ended by a line feed; the
// CcLink and Ar blocks span several lines and leave an empty line after
// their "}".  Reading it back gives t with every program path normalised.
//
// | tgtVendor  | targetPlatformTriple |
// |------------|----------------------|
// | Nothing    | "x86_64-linux"       |
// | Just ""    | "x86_64--linux"      |
// | Just "pc"  | "x86_64-pc-linux"    |
#include <cstddef>
#include <optional>
#include <string>

#include "platform/arch_os.hpp"
#include "quiven/ar.hpp"
#include "quiven/cc.hpp"
#include "quiven/cpp.hpp"
#include "quiven/cxx.hpp"
#include "quiven/export.hpp"
#include "quiven/link.hpp"
#include "quiven/merge_objs.hpp"
#include "quiven/nm.hpp"
#include "quiven/ranlib.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

enum class WordSize { WS4, WS8 };
enum class Endianness { LittleEndian, BigEndian };

LUMO_ENUM(WordSize, WS4, WS8)
LUMO_ENUM(Endianness, LittleEndian, BigEndian)

constexpr int wordSize2Bytes(WordSize ws) noexcept { return ws == WordSize::WS4 ? 4 : 8; }

struct Target {
  platform::ArchOS tgtArchOs;
  std::optional<std::string> tgtVendor;
  bool tgtLocallyExecutable = false;
  bool tgtSupportsGnuNonexecStack = false;
  bool tgtSupportsSubsectionsViaSymbols = false;
  bool tgtSupportsIdentDirective = false;
  WordSize tgtWordSize = WordSize::WS8;
  Endianness tgtEndianness = Endianness::LittleEndian;
  bool tgtSymbolsHaveLeadingUnderscore = false;
  std::string tgtLlvmTarget;
  bool tgtUnregisterised = false;
  bool tgtTablesNextToCode = false;
  bool tgtUseLibffiForAdjustors = false;
  Cc tgtCCompiler;
  Cxx tgtCxxCompiler;
  Cpp tgtCPreprocessor;
  LmCpp tgtLmCPreprocessor;
  std::optional<JsCpp> tgtJsCPreprocessor;
  CmmCpp tgtCmmCPreprocessor;
  CcLink tgtCCompilerLink;
  Ar tgtAr;
  std::optional<Ranlib> tgtRanlib;
  Nm tgtNm;
  std::optional<MergeObjs> tgtMergeObjs;
  std::optional<Program> tgtWindres;

  LUMO_RECORD(Target, tgtArchOs, tgtVendor, tgtLocallyExecutable, tgtSupportsGnuNonexecStack,
              tgtSupportsSubsectionsViaSymbols, tgtSupportsIdentDirective, tgtWordSize, tgtEndianness,
              tgtSymbolsHaveLeadingUnderscore, tgtLlvmTarget, tgtUnregisterised, tgtTablesNextToCode,
              tgtUseLibffiForAdjustors, tgtCCompiler, tgtCxxCompiler, tgtCPreprocessor, tgtLmCPreprocessor,
              tgtJsCPreprocessor, tgtCmmCPreprocessor, tgtCCompilerLink, tgtAr, tgtRanlib, tgtNm, tgtMergeObjs,
              tgtWindres)
};

// The 25 fields of a target, one line each between "Target" and "}".
inline constexpr std::size_t kTargetFields = 25;
static_assert(lumo::fieldCount<Target> == kTargetFields);

inline void showsPrec(std::string& out, int, const Target& t) { showBlock(out, t); }

// The architecture's and the OS's triple components, with the vendor (as
// stored, unchecked) between them when there is one.
QUIVEN_API std::string targetPlatformTriple(const Target& t);

}  // namespace quiven
