/*
 * Works out the ARM architecture a C compiler targets by preprocessing small programs and reading
 * the last line of the output, so no program built by that compiler has to run. findArmIsa hands
 * the system's issue file to findArmIsaWith, which asks for instruction set, ABI and extensions in
 * turn; a failed run or an unexpected word ends the search. Only an ARMv6 answer leads on to
 * questions about the host, where Raspbian on an ARMv7 machine changes the result.
 */
#include "quiven/check_arm.hpp"

#include "check_arm_steps.hpp"
#include "process.hpp"
#include "quiven/cc.hpp"
#include "text.hpp"

namespace quiven {

using platform::Arch;
using platform::ArmABI;
using platform::ArmExtension;
using platform::ArmISA;

namespace {

constexpr std::string_view abiTestProgram =
    "#if defined(__ARM_PCS_VFP)\nHARD\n#elif defined(__SOFTFP__)\nSOFTFP\n#else\nSOFT\n#endif\n";

Result<ArmISA> checkIsa(M& m, const Cc& cc) {
  return checking(m, "ARM ISA", [&](M& m) -> Result<ArmISA> {
    QUIVEN_TRY(std::string out, preprocess(m, cc, archTestProgram));
    // Line markers and other preprocessor output can come before the answer, which is why just the
    // last line counts.
    const std::string line = detail::lastLine(out);
    // This compares strings: "5TE" sorts below "6" and is refused, while "6ZK" goes on to ARMv6.
    // An empty line sorts below too, so front() is not called on an empty string. "8" matches
    // neither digit and ends as unknown.
    if (line < "6") return m.throwE("pre-ARMv6 is not supported");
    if (line.front() == '6') return ArmISA::ARMv6;
    if (line.front() == '7') return ArmISA::ARMv7;
    return m.throwE("unknown ARM platform");
  });
}

Result<ArmABI> checkAbi(M& m, const Cc& cc) {
  return checking(m, "ARM ABI", [&](M& m) -> Result<ArmABI> {
    QUIVEN_TRY(std::string out, preprocess(m, cc, abiTestProgram));
    const std::string line = detail::lastLine(out);
    if (line == "HARD") return ArmABI::HARD;
    if (line == "SOFT") return ArmABI::SOFT;
    if (line == "SOFTFP") return ArmABI::SOFTFP;
    return m.throwE("unexpected output from test program: " + line);
  });
}

// An undefined macro gives a plain false; a failure means that preprocessing failed or that
// neither word came out last.
Result<bool> testMacro(M& m, const Cc& cc, const std::string& macro) {
  QUIVEN_TRY(std::string out, preprocess(m, cc, "#if defined(" + macro + ")\nTrue\n#else\nFalse\n#endif\n"));
  const std::string line = detail::lastLine(out);
  if (line == "False") return false;
  if (line == "True") return true;
  return m.throwE("unexpected output from test program: " + line);
}

std::string_view describe(ArmExtension e) {
  switch (e) {
    case ArmExtension::VFPv2: return "VFPv2 support";
    case ArmExtension::VFPv3: return "VFPv3 support";
    case ArmExtension::VFPv3D16: return "VFPv3D16 support";
    case ArmExtension::NEON: return "NEON support";
    case ArmExtension::IWMMX2: return "IWMMX2 support";
  }
  // Reached only for a value outside the enumerators. With no default label, compilers can warn
  // when a new enumerator has no case.
  return "";
}

Result<bool> checkExtension(M& m, const Cc& cc, ArmExtension e, const std::string& macro) {
  return checking(m, "for " + std::string(describe(e)), [&](M& m) { return testMacro(m, cc, macro); });
}

Result<bool> isRaspbian(M& m, const std::string& issueFile) {
  return checking(m, "whether this is Raspbian", [&](M&) -> Result<bool> {
    return readFile(issueFile).find("Raspbian") != std::string::npos;
  });
}

// Asks the machine the probe runs on, not the compiler; uname -m prints armv7l on such a host, for
// example.
Result<bool> isARMv7Host(M& m) {
  return checking(m, "whether the host is ARMv7", [&](M&) -> Result<bool> {
    return detail::runProcess("uname", {"-m"}).out.find("armv7") != std::string::npos;
  });
}

}  // namespace

// __ARM_ARCH comes first because its expansion is already the number; the per-variant macros serve
// compilers that lack it. If none is defined, #error stops the preprocessor.
const std::string_view archTestProgram =
    "#if defined(__ARM_ARCH)\n"
    "__ARM_ARCH\n"
    "#elif defined(__ARM_ARCH_2__)\n2\n"
    "#elif defined(__ARM_ARCH_3__)\n3\n"
    "#elif defined(__ARM_ARCH_3M__)\n3M\n"
    "#elif defined(__ARM_ARCH_4__)\n4\n"
    "#elif defined(__ARM_ARCH_4T__)\n4T\n"
    "#elif defined(__ARM_ARCH_5__)\n5\n"
    "#elif defined(__ARM_ARCH_5T__)\n5T\n"
    "#elif defined(__ARM_ARCH_5E__)\n5E\n"
    "#elif defined(__ARM_ARCH_5TE__)\n5TE\n"
    "#elif defined(__ARM_ARCH_6__)\n6\n"
    "#elif defined(__ARM_ARCH_6J__)\n6J\n"
    "#elif defined(__ARM_ARCH_6T2__)\n6T2\n"
    "#elif defined(__ARM_ARCH_6Z__)\n6Z\n"
    "#elif defined(__ARM_ARCH_6ZK__)\n6ZK\n"
    "#elif defined(__ARM_ARCH_6K__)\n6K\n"
    "#elif defined(__ARM_ARCH_6KZ__)\n6KZ\n"
    "#elif defined(__ARM_ARCH_6M__)\n6M\n"
    "#elif defined(__ARM_ARCH_7__)\n7\n"
    "#else\n"
    "#error \"unknown ARM platform\"\n"
    "#endif\n";

namespace detail {

Result<Arch> findArmIsaWith(M& m, const Cc& cc, const std::string& issueFile) {
  QUIVEN_TRY(ArmISA isa, checkIsa(m, cc));
  QUIVEN_TRY(ArmABI abi, checkAbi(m, cc));
  std::vector<ArmExtension> exts;
  QUIVEN_TRY(bool neon, checkExtension(m, cc, ArmExtension::NEON, "__ARM_NEON"));
  if (neon) exts.push_back(ArmExtension::NEON);
  // VFPv2 has two macros and duplicates are not removed, so a compiler that defines both leaves it
  // in the list twice, after NEON if that was found.
  static const std::pair<ArmExtension, const char*> vfpRows[] = {
      {ArmExtension::VFPv2, "__VFP_FP__"}, {ArmExtension::VFPv2, "__ARM_VFPV2"}, {ArmExtension::VFPv3, "__ARM_VFPV3"}};
  for (const auto& [ext, macro] : vfpRows) {
    QUIVEN_TRY(bool has, checkExtension(m, cc, ext, macro));
    if (has) exts.push_back(ext);
  }
  if (isa != ArmISA::ARMv6) return Arch::arm(isa, std::move(exts), abi);

  QUIVEN_TRY(bool raspbian, isRaspbian(m, issueFile));
  QUIVEN_TRY(bool armv7Host, isARMv7Host(m));
  // Both conditions are needed. The extensions found above are then dropped in favour of VFPv2
  // alone, while the ABI stays as the compiler reported it.
  if (raspbian && armv7Host) {
    m.logInfo(
        "Found compiler which claims to target ARMv6 running in Raspbian on ARMv7.\n"
        "Assuming we should actually target ARMv7 (see OLVEX #17856)\n");
    return Arch::arm(ArmISA::ARMv7, {ArmExtension::VFPv2}, abi);
  }
  return Arch::arm(ArmISA::ARMv6, std::move(exts), abi);
}

}  // namespace detail

Result<Arch> findArmIsa(M& m, const Cc& cc) { return detail::findArmIsaWith(m, cc, "/etc/issue"); }

}  // namespace quiven
