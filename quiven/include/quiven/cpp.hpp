#pragma once
// The preprocessors of a toolchain: the C preprocessor, the one run on Lumo
// sources, the JavaScript back end's and the Cmm one (with whether it takes
// "-g0").  By default each is the C compiler run with "-E".
//
//   QUIVEN_TRY(Cpp cpp, findCpp(m, emptyProgOpt, cc));
//   quiven::show(cpp)   // Cpp {cppProgram = Program { prgPath =  "/usr/bin/gcc" , prgFlags = ["-E"] }}
//
// | probe      | program                                  | flags added                     |
// |------------|------------------------------------------|---------------------------------|
// | findCpp    | user path if found, else user path/cc    | "-std=gnu99" if needed, "-E"    |
// | findLmCpp  | same                                     | "-E", then per compiler family  |
// | findCmmCpp | same                                     | as findCpp; records "-g0"       |
// | findJsCpp  | "emcc", else user path/cc                | "-E" "-CC" "-Wno-unicode" "-nostdinc" |
#include "quiven/cc.hpp"
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

struct Cpp {
  Program cppProgram;
  friend bool operator==(const Cpp&, const Cpp&) = default;
  friend auto operator<=>(const Cpp&, const Cpp&) = default;
};

struct LmCpp {
  Program lmCppProgram;
  friend bool operator==(const LmCpp&, const LmCpp&) = default;
  friend auto operator<=>(const LmCpp&, const LmCpp&) = default;
};

struct JsCpp {
  Program jsCppProgram;
  friend bool operator==(const JsCpp&, const JsCpp&) = default;
  friend auto operator<=>(const JsCpp&, const JsCpp&) = default;
};

struct CmmCpp {
  Program cmmCppProgram;
  bool cmmCppSupportsG0 = false;
  friend bool operator==(const CmmCpp&, const CmmCpp&) = default;
  friend auto operator<=>(const CmmCpp&, const CmmCpp&) = default;
};

template <>
struct Describe<Cpp> {
  static constexpr auto shape = record<Cpp>("Cpp", Layout::Inline, field("cppProgram", &Cpp::cppProgram));
};
template <>
struct Describe<LmCpp> {
  static constexpr auto shape =
      record<LmCpp>("LmCpp", Layout::Inline, field("lmCppProgram", &LmCpp::lmCppProgram));
};
template <>
struct Describe<JsCpp> {
  static constexpr auto shape =
      record<JsCpp>("JsCpp", Layout::Inline, field("jsCppProgram", &JsCpp::jsCppProgram));
};
template <>
struct Describe<CmmCpp> {
  static constexpr auto shape =
      record<CmmCpp>("CmmCpp", Layout::Inline, field("cmmCppProgram", &CmmCpp::cmmCppProgram),
                     field("cmmCppSupportsG0", &CmmCpp::cmmCppSupportsG0));
};

QUIVEN_API Result<Cpp> findCpp(M& m, const ProgOpt& opt, const Cc& cc);
QUIVEN_API Result<LmCpp> findLmCpp(M& m, const ProgOpt& opt, const Cc& cc);
QUIVEN_API Result<CmmCpp> findCmmCpp(M& m, const ProgOpt& opt, const Cc& cc);
QUIVEN_API Result<JsCpp> findJsCpp(M& m, const ProgOpt& opt, const Cc& cc);

}  // namespace quiven
