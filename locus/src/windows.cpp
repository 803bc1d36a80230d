/*
 * Binds the path core to Windows rules over UTF-8 strings, on any host. The drive readers in Rules
 * give the length of the drive, and cutAt turns it into owned drive and rest strings.
 */
#include "locus/windows.hpp"

#include "search_path_env.hpp"

namespace locus::windows {
namespace {
using Core = detail::Core<Rules>;
std::string_view view(std::string_view s) { return s; }
std::string result(std::string_view s) { return std::string(s); }
std::string result(std::string&& s) { return std::move(s); }

// No length means no drive was read. Otherwise the halves join back to x: a length of 3 cuts
// "C:\w" into "C:\" and "w".
std::optional<std::pair<Locus, Locus>> cutAt(std::string_view x, std::optional<std::size_t> n) {
  if (!n) return std::nullopt;
  return std::pair<Locus, Locus>(x.substr(0, *n), x.substr(*n));
}
}  // namespace

#include "operations_impl.inc"

std::optional<std::pair<Locus, Locus>> readDriveLetter(LocusArg x) {
  return cutAt(x, Rules::readDriveLetter(x));
}
std::pair<Locus, Locus> readDriveShareName(LocusArg x) {
  // Dereferenced without a test, so this reader must give a length for every input, unlike its
  // three neighbours.
  return *cutAt(x, Rules::readDriveShareName(x));
}
std::optional<std::pair<Locus, Locus>> readDriveShare(LocusArg x) {
  return cutAt(x, Rules::readDriveShare(x));
}
std::optional<std::pair<Locus, Locus>> readDriveUNC(LocusArg x) {
  return cutAt(x, Rules::readDriveUNC(x));
}
std::pair<Locus, Locus> splitFileName_(LocusArg p) { return ops_detail::pair(Core::splitFileName_(p)); }
Locus normaliseDrive(LocusArg d) { return Core::normaliseDrive(d); }
Locus takeAbs(LocusArg p) { return Core::takeAbs(p); }
Locus dropAbs(LocusArg p) { return result(Core::dropAbs(p)); }

std::vector<Locus> getSearchPath() { return Core::splitSearchPath(detail::searchPathVariable()); }

}  // namespace locus::windows
