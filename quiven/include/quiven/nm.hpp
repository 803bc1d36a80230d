#pragma once
// The symbol lister, the archive indexer and the ELF reader of a toolchain:
// each names the program to run and nothing else.
//
//   QUIVEN_TRY(Nm nm, findNm(m, emptyProgOpt));
//   quiven::show(nm)   // Nm {nmProgram = Program { prgPath =  "/usr/bin/nm" , prgFlags = [] }}
//
// Printed in record syntax, in parentheses at precedence 11 and above (so a
// present optional Ranlib prints as "Just (Ranlib {...})").  Readelf has no
// equality or ordering: it is never part of a target description.
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

struct Nm {
  Program nmProgram;

  friend bool operator==(const Nm&, const Nm&) = default;
  friend auto operator<=>(const Nm&, const Nm&) = default;
};

struct Ranlib {
  Program ranlibProgram;

  friend bool operator==(const Ranlib&, const Ranlib&) = default;
  friend auto operator<=>(const Ranlib&, const Ranlib&) = default;
};

struct Readelf {
  Program readelfProgram;
};

template <>
struct Describe<Nm> {
  static constexpr auto shape = record<Nm>("Nm", Layout::Inline, field("nmProgram", &Nm::nmProgram));
};
template <>
struct Describe<Ranlib> {
  static constexpr auto shape =
      record<Ranlib>("Ranlib", Layout::Inline, field("ranlibProgram", &Ranlib::ranlibProgram));
};
template <>
struct Describe<Readelf> {
  static constexpr auto shape =
      record<Readelf>("Readelf", Layout::Inline, field("readelfProgram", &Readelf::readelfProgram));
};

// "for 'nm'": the first of "nm", "llvm-nm" on the search path (or the user's
// program).  No test is run on the program found.
QUIVEN_API Result<Nm> findNm(M& m, const ProgOpt& opt);
// "for 'ranlib'": "ranlib", then "llvm-ranlib".
QUIVEN_API Result<Ranlib> findRanlib(M& m, const ProgOpt& opt);
// "for 'readelf'": "readelf" only.
QUIVEN_API Result<Readelf> findReadelf(M& m, const ProgOpt& opt);

}  // namespace quiven
