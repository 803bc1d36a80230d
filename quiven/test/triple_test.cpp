/*
 * Checks how a target triple is split, parsed and canonicalised. splitOn yields the components,
 * from which parseTriple takes architecture, vendor and OS or returns an Error. normaliseTriple
 * instead runs config.sub from the working directory and gives an empty string when that yields
 * nothing, so its tests change directory first.
 */
#include "quiven/triple.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "fake_tools.hpp"

namespace quiven {
namespace {

using platform::Arch;
using platform::ArchKind;
using platform::ArchOS;
using platform::OS;
using testing_support::Scratch;

// A compiler that must never run: parsing a non-ARM triple runs nothing.
const Cc noCompiler{Program{"/nonexistent/cc", {}}};

TEST(SplitOn, Components) {
  using V = std::vector<std::string>;
  EXPECT_EQ(detail::splitOn(""), V{});
  EXPECT_EQ(detail::splitOn("a"), V{"a"});
  // One trailing dash adds no empty component, whereas a leading or doubled dash does; "a--"
  // therefore gives "a" and one empty string.
  EXPECT_EQ(detail::splitOn("a-"), V{"a"});
  EXPECT_EQ(detail::splitOn("-a"), (V{"", "a"}));
  EXPECT_EQ(detail::splitOn("a--b"), (V{"a", "", "b"}));
  EXPECT_EQ(detail::splitOn("x86_64-linux-"), (V{"x86_64", "linux"}));
  EXPECT_EQ(detail::splitOn("a-b-"), (V{"a", "b"}));
  EXPECT_EQ(detail::splitOn("a--"), (V{"a", ""}));
}

TEST(ParseTriple, Table) {
  Scratch s;
  // The search path holds just the scratch directory, where this test puts no tools.
  testing_support::ScopedEnvVar path("PATH", s.bin());
  struct Case {
    std::string triple;
    ArchOS archOs;
    std::optional<std::string> vendor;
  };
  const auto ppc64 = [](platform::PPCABI abi) { return Arch::ppc64(abi); };
  // Two components mean architecture and OS, with no vendor; with three or four the second is the
  // vendor. Some vendors, such as pc, w64 and gentoo, come back as "unknown", while apple, x and
  // an empty one are kept. The accepted four-part triples take their OS from the third component.
  const std::vector<Case> cases = {
      {"x86_64-linux", {Arch::of(ArchKind::ArchX86_64), OS::OSLinux}, std::nullopt},
      {"x86_64-linux-", {Arch::of(ArchKind::ArchX86_64), OS::OSLinux}, std::nullopt},
      {"x86_64-pc-linux-gnu", {Arch::of(ArchKind::ArchX86_64), OS::OSLinux}, "unknown"},
      {"aarch64-apple-darwin", {Arch::of(ArchKind::ArchAArch64), OS::OSDarwin}, "apple"},
      {"x86_64-w64-mingw32", {Arch::of(ArchKind::ArchX86_64), OS::OSMinGW32}, "unknown"},
      {"powerpc64le-unknown-linux", {ppc64(platform::PPCABI::ELF_V2), OS::OSLinux}, "unknown"},
      {"powerpc64-unknown-linux", {ppc64(platform::PPCABI::ELF_V1), OS::OSLinux}, "unknown"},
      {"x86_64--linux", {Arch::of(ArchKind::ArchX86_64), OS::OSLinux}, ""},
      {"x86_64-unknown-linux-android", {Arch::of(ArchKind::ArchX86_64), OS::OSLinux}, "unknown"},
      {"amd64-gentoo-freebsd-", {Arch::of(ArchKind::ArchX86_64), OS::OSFreeBSD}, "unknown"},
      {"i386-softfloat-netbsd", {Arch::of(ArchKind::ArchX86), OS::OSNetBSD}, "unknown"},
      {"hppa-hardfloat-gnu", {Arch::of(ArchKind::ArchUnknown), OS::OSHurd}, "unknown"},
      {"arm64-apple-ios", {Arch::of(ArchKind::ArchAArch64), OS::OSDarwin}, "apple"},
      {"javascript-unknown-olvexjs", {Arch::of(ArchKind::ArchJavaScript), OS::OSOlvexjs}, "unknown"},
      {"wasm32-wasi", {Arch::of(ArchKind::ArchWasm32), OS::OSWasi}, std::nullopt},
      {"mips-x-openbsd", {Arch::of(ArchKind::ArchMipseb), OS::OSOpenBSD}, "x"},
      {"mipsel-kfreebsdgnu", {Arch::of(ArchKind::ArchMipsel), OS::OSKFreeBSD}, std::nullopt},
      {"riscv64-unknown-haiku", {Arch::of(ArchKind::ArchRISCV64), OS::OSHaiku}, "unknown"},
      {"loongarch64-aix", {Arch::of(ArchKind::ArchLoongArch64), OS::OSAIX}, std::nullopt},
      {"s390x-solaris2", {Arch::of(ArchKind::ArchS390X), OS::OSSolaris2}, std::nullopt},
      {"alpha-dragonfly", {Arch::of(ArchKind::ArchAlpha), OS::OSDragonFly}, std::nullopt},
      {"powerpc-tvos", {Arch::of(ArchKind::ArchPPC), OS::OSDarwin}, std::nullopt},
      {"mipseb-watchos", {Arch::of(ArchKind::ArchMipseb), OS::OSDarwin}, std::nullopt},
  };
  M m(Env{});
  for (const auto& c : cases) {
    EXPECT_EQ(parseTriple(m, noCompiler, c.triple), Result<ParsedTriple>(ParsedTriple{c.archOs, c.vendor}))
        << c.triple;
  }
}

TEST(ParseTriple, Failures) {
  Scratch s;
  testing_support::ScopedEnvVar path("PATH", s.bin());
  struct Case {
    std::string triple, message;
  };
  // Component counts decide the reading: "x86_64-linux-android" has three, so linux is taken as
  // the vendor and android is refused as an OS, though the four-part form with android parses.
  // Five components, one or none are malformed, and names are case-sensitive.
  const std::vector<Case> cases = {
      {"i686-pc-linux-gnu", "Unknown architecture i686"},
      {"x86_64-unknown-linux-gnu-extra", "malformed triple x86_64-unknown-linux-gnu-extra"},
      {"x86_64", "malformed triple x86_64"},
      {"", "malformed triple "},
      {"riscv64-foo-bar", "Unknown operating system bar"},
      {"x86_64-linux-android", "Unknown operating system android"},
      {"X86_64-linux", "Unknown architecture X86_64"},
  };
  M m(Env{.logContexts = {"ctx"}});
  for (const auto& c : cases) {
    EXPECT_EQ(parseTriple(m, noCompiler, c.triple).errors(), (Errors{{c.message, {"ctx"}}})) << c.triple;
  }
}

// Runs in a fresh working directory holding the given config.sub (or none).
class InDirectory {
 public:
  // The old path is saved before the change. The working directory belongs to the whole process,
  // so later tests depend on its being restored.
  explicit InDirectory(const std::string& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~InDirectory() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

TEST(NormaliseTriple, WithTheRealScript) {
  const std::string real = "/usr/share/misc/config.sub";
  if (!std::filesystem::exists(real)) GTEST_SKIP() << "config.sub is not installed (package autotools-dev)";
  Scratch s;
  std::filesystem::copy_file(real, s.root() + "/config.sub");
  // Declared after the Scratch, so it is destroyed first and the process has left the directory
  // before the Scratch goes.
  InDirectory here(s.root());
  M m(Env{.verbosity = 1});
  testing::internal::CaptureStderr();
  EXPECT_EQ(normaliseTriple(m, "x86_64-linux"), "x86_64-pc-linux-gnu");
  // A triple that the script refuses gives an empty result, not an error, and is still logged.
  EXPECT_EQ(normaliseTriple(m, "bogus-bogus"), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Normalised triple: x86_64-linux ~> x86_64-pc-linux-gnu\nNormalised triple: bogus-bogus ~> \n");
}

TEST(NormaliseTriple, MissingScriptOrOddOutput) {
  Scratch s;
  InDirectory here(s.root());
  M m(Env{.verbosity = 2});
  testing::internal::CaptureStderr();
  EXPECT_EQ(normaliseTriple(m, "x86_64-linux"), "");
  // The shell's complaint about the missing script is not logged even at verbosity 2, in contrast
  // to a failure under callProgram.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Execute: sh config.sub x86_64-linux\nNormalised triple: x86_64-linux ~> \n");
  // The triple is one argument, never parsed by a shell.
  writeFile(s.root() + "/config.sub", "printf ' \\302\\240 [%s]\\n\\n' \"$1\"\nexit 3\n");
  // The script prints spaces and a no-break space before the answer and a blank line after it, all
  // of which are stripped. Its exit status 3 does not discard the answer.
  EXPECT_EQ(normaliseTriple(M(Env{}), "a b;$(echo x)"), "[a b;$(echo x)]");
}

}  // namespace
}  // namespace quiven
