#pragma once
// The linker that merges object files into one relocatable object ("ld -r"),
// and whether it takes its arguments from a response file.
//
//   QUIVEN_TRY(MergeObjs mo, findMergeObjs(m, emptyProgOpt, cc, ccLink, nm));
//   // run mo.mergeObjsProgram with the inputs, "-o", the output
//
// Printed "MergeObjs {mergeObjsProgram = <program>, mergeObjsSupportsResponseFiles = True}",
// in parentheses at precedence 11 and above.
#include "quiven/cc.hpp"
#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/link.hpp"
#include "quiven/nm.hpp"
#include "quiven/program.hpp"
#include "quiven/record.hpp"

namespace quiven {

struct MergeObjs {
  Program mergeObjsProgram;
  bool mergeObjsSupportsResponseFiles = false;

  LUMO_RECORD(MergeObjs, mergeObjsProgram, mergeObjsSupportsResponseFiles)
};


// "for linker for merging objects": "ld.gold" or "ld" with "-r", tested to
// keep every input's symbols, checked for the gold merge fault when the
// linker is gold and target programs can run here.
QUIVEN_API Result<MergeObjs> findMergeObjs(M& m, const ProgOpt& opt, const Cc& cc, const CcLink& ccLink,
                                           const Nm& nm);

}  // namespace quiven
