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

  friend bool operator==(const Ar&, const Ar&) = default;
  friend auto operator<=>(const Ar&, const Ar&) = default;
};

template <>
struct Describe<Ar> {
  static constexpr auto shape =
      record<Ar>("Ar", Layout::Block, field("arMkArchive", &Ar::arMkArchive), field("arIsGnu", &Ar::arIsGnu),
                 field("arSupportsAtFile", &Ar::arSupportsAtFile), field("arSupportsDashL", &Ar::arSupportsDashL),
                 field("arNeedsRanlib", &Ar::arNeedsRanlib));
};

// "for 'ar'": finds "ar" or "llvm-ar" (or the user's program), its way of
// making archives, and whether it takes "@" argument files and merges
// archives with "qcL".
QUIVEN_API Result<Ar> findAr(M& m, const std::optional<std::string>& vendor, const ProgOpt& opt);

}  // namespace quiven
