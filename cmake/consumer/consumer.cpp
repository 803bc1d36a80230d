// Touches each installed library once and prints what it got, so that a
// missing header, symbol or dependency fails the build or the comparison.
#include <ardeck/integer.hpp>
#include <falkin/semaphore.hpp>
#include <locus/locus.hpp>
#include <lumo/show.hpp>
#include <ottrel/eras.hpp>
#include <pellow/internals.hpp>
#include <quiven/target.hpp>
#include <tolmer/closure_types.hpp>
#include <vellum/vellum.hpp>

#include <iostream>

int main() {
  const ardeck::Integer big = ardeck::integerFromWord64(1ull << 63) * ardeck::integerFromInt64(-4);
  std::cout << ardeck::show(big) << '\n';
  std::cout << locus::posix::combine("/usr", "lib") << '\n';
  using namespace vellum;
  std::cout << showHtmlFragment(vellum::p << "a & b") << '\n';
  ottrel::setUserEra(7);
  std::cout << ottrel::getUserEra() << '\n';
  std::cout << lumo::show(std::optional<int>(-3)) << '\n';
  return 0;
}
