#pragma once
// The archiver: the command that creates an archive (the path with its mode
// as the one flag) and four facts about the program.
//
//   QUIVEN_TRY(Ar ar, findAr(m, std::nullopt, emptyProgOpt));
//   // then: ar.arMkArchive, archive name, members...
//
// | archiver         | arMkArchive flags         | arNeedsRanlib                      |
// |------------------|---------------------------|------------------------------------|
// | GNU ("GNU" in --version) | ["q"]             | False                              |
// | other            | first of qclsZ qcls qcs qcl qc that works | vendor "apple": True; else mode lacks "s" |
//
// Printed on seven lines, each ended by a line feed, never in parentheses.
#include <optional>
#include <string>

#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

struct Ar {
  Program arMkArchive;
  bool arIsGnu = false;
  bool arSupportsAtFile = false;
  bool arSupportsDashL = false;
  bool arNeedsRanlib = false;

  LUMO_RECORD(Ar, arMkArchive, arIsGnu, arSupportsAtFile, arSupportsDashL, arNeedsRanlib)
};
static_assert(lumo::fieldCount<Ar> == 5, "an archiver is printed on seven lines: its name, one per field, \"}\"");

inline void showsPrec(std::string& out, int, const Ar& a) { showBlock(out, a); }

// "for 'ar'": finds "ar" or "llvm-ar" (or the user's program), its way of
// making archives, and whether it takes "@" argument files and merges
// archives with "qcL".
QUIVEN_API Result<Ar> findAr(M& m, const std::optional<std::string>& vendor, const ProgOpt& opt);

}  // namespace quiven
