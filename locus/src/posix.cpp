/*
 * Binds the path core to POSIX rules over UTF-8 strings. getSearchPath reads the variable first,
 * so a missing one throws before anything is split.
 */
#include "locus/posix.hpp"

#include "search_path_env.hpp"

namespace locus::posix {
namespace {
using Core = detail::Core<Rules>;
std::string_view view(std::string_view s) { return s; }
std::string result(std::string_view s) { return std::string(s); }
std::string result(std::string&& s) { return std::move(s); }
}  // namespace

#include "operations_impl.inc"

bool isRelativeDrive(LocusArg d) { return Core::isRelativeDrive(d); }

std::vector<Locus> getSearchPath() { return Core::splitSearchPath(detail::searchPathVariable()); }

}  // namespace locus::posix
