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
  LUMO_RECORD(Cpp, cppProgram)
};

struct LmCpp {
  Program lmCppProgram;
  LUMO_RECORD(LmCpp, lmCppProgram)
};

struct JsCpp {
  Program jsCppProgram;
  LUMO_RECORD(JsCpp, jsCppProgram)
};

struct CmmCpp {
  Program cmmCppProgram;
  bool cmmCppSupportsG0 = false;
  LUMO_RECORD(CmmCpp, cmmCppProgram, cmmCppSupportsG0)
};

QUIVEN_API Result<Cpp> findCpp(M& m, const ProgOpt& opt, const Cc& cc);
QUIVEN_API Result<LmCpp> findLmCpp(M& m, const ProgOpt& opt, const Cc& cc);
QUIVEN_API Result<CmmCpp> findCmmCpp(M& m, const ProgOpt& opt, const Cc& cc);
QUIVEN_API Result<JsCpp> findJsCpp(M& m, const ProgOpt& opt, const Cc& cc);

}  // namespace quiven
