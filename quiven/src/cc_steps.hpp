#pragma once
// The steps of the C compiler probe that only the probes themselves call.
#include "quiven/cc.hpp"
#include "quiven/context.hpp"

namespace quiven::detail {

// Compiles the hello-world program with cc in a fresh temporary directory.
Result<Unit> checkCcWorks(M& m, const Cc& cc);
// cc with "-Qunused-arguments" when cc still compiles with it, else cc.
Cc ignoreUnusedArgs(M& m, const Cc& cc);
// Fails unless cc takes "-fwrapv" and "-fno-builtin" without complaint.
Result<Unit> checkCcSupportsExtraViaCFlags(M& m, const Cc& cc);

}  // namespace quiven::detail
