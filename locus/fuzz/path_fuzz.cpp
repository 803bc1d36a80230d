// Runs every path operation, under both rule sets and over UTF-8, bytes and
// 16-bit units, on arbitrary input, and checks the reassembly laws; any crash,
// sanitizer report or broken law is a finding.
//
//   clang++ -std=c++20 -fsanitize=fuzzer,address,undefined -Iinclude ... path_fuzz.cpp
//   ./path_fuzz -max_total_time=10
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../test/every_operation.hpp"
#include "locus/detail/core.hpp"

namespace {

using namespace locus::detail;

#define LAW(cond) \
  do {            \
    if (!(cond)) std::abort(); \
  } while (0)

template <class C>
void run(typename C::View x, typename C::View y) {
  using S = typename C::String;
  (void)locus::test::everyOperation<C>(x, y);
  const auto drive = C::splitDrive(x);
  LAW(S(drive.first) + S(drive.second) == S(x));
  const auto ext = C::splitExtension(x);
  LAW(S(ext.first) + S(ext.second) == S(x));
  const auto file = C::splitFileName_(x);
  LAW(S(file.first) + S(file.second) == S(x));
  S joined;
  for (auto e : C::splitPath(x)) joined += e;
  LAW(joined == S(x));
  if (C::isValid(x)) LAW(C::makeValid(x) == S(x));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = in.find('\n');
  const std::string_view x = in.substr(0, cut);
  const std::string_view y = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
  run<Core<PosixRules<char>>>(x, y);
  run<Core<WindowsRules<char>>>(x, y);
  std::u16string ux, uy;
  for (std::size_t i = 0; i + 1 < x.size(); i += 2) {
    ux.push_back(static_cast<char16_t>(static_cast<unsigned char>(x[i]) |
                                       (static_cast<unsigned char>(x[i + 1]) << 8)));
  }
  for (std::size_t i = 0; i + 1 < y.size(); i += 2) {
    uy.push_back(static_cast<char16_t>(static_cast<unsigned char>(y[i]) |
                                       (static_cast<unsigned char>(y[i + 1]) << 8)));
  }
  run<Core<WindowsRules<char16_t>>>(ux, uy);
  return 0;
}
