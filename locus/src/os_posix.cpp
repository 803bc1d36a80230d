#include "locus/os_posix.hpp"

namespace locus::os::posix {
namespace {
// POSIX paths over bytes run the very instance that serves character strings.
using Core = detail::Core<Rules>;
std::string_view view(const PosixString& s) { return s.view(); }
PosixString result(std::string_view s) { return PosixString(s); }
PosixString result(std::string&& s) { return PosixString(std::move(s)); }
}  // namespace

#include "operations_impl.inc"

PosixString encodeFS(std::string_view text) { return PosixString(text); }
std::string decodeFS(const PosixString& path) { return path.bytes(); }

}  // namespace locus::os::posix
