#include "platform/arch_os.hpp"

#include <array>
#include <string_view>

namespace platform {

namespace {

// The triple component of each constructor, by position.
constexpr std::array<std::string_view, lumo::enumCount<ArchKind>> kArchComponents = {
    "unknown", "i386", "x86_64", "powerpc", "powerpc64", "s390x", "arm", "aarch64",
    "alpha", "mipseb", "mipsel", "riscv64", "loongarch64", "javascript", "wasm32"};

constexpr std::array<std::string_view, lumo::enumCount<OS>> kOsComponents = {
    "unknown", "linux", "darwin", "solaris2", "mingw32", "freebsd", "dragonfly", "openbsd",
    "netbsd", "kfreebsdgnu", "haiku", "nto-qnx", "aix", "gnu", "wasi", "olvexjs"};

// A value made by a cast names no constructor.
template <class E, std::size_t N>
std::string component(const std::array<std::string_view, N>& table, E e) {
  const auto i = static_cast<std::size_t>(e);
  return std::string(i < N ? table[i] : table[0]);
}

}  // namespace

std::string stringEncodeArch(const Arch& a) {
  if (a.kind == ArchKind::ArchPPC_64 && a.ppcAbi == PPCABI::ELF_V2) return "powerpc64le";
  return component(kArchComponents, a.kind);
}

std::string stringEncodeOS(OS os) { return component(kOsComponents, os); }

}  // namespace platform
