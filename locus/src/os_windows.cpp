/*
 * Instantiates the path core with Windows rules over 16-bit units and adds strict conversions to
 * and from UTF-8. Both file-system conversions forward to the UTF ones, so they fail on the same
 * input.
 */
#include "locus/os_windows.hpp"

#include "unicode_text.hpp"

namespace locus::os::windows {
namespace {
using Core = detail::Core<Rules>;
std::u16string_view view(const WindowsString& s) { return s.view(); }
WindowsString result(std::u16string_view s) { return WindowsString(s); }
WindowsString result(std::u16string&& s) { return WindowsString(std::move(s)); }
}  // namespace

#include "operations_impl.inc"

WindowsString encodeUtf(std::string_view text) {
  // value() throws the stored EncodingError when the text is ill-formed.
  return WindowsString(detail::utf8ToUtf16(text).value());
}
std::string decodeUtf(const WindowsString& path) {
  return detail::utf16ToUtf8(path.view()).value();
}
WindowsString encodeFS(std::string_view text) { return encodeUtf(text); }
std::string decodeFS(const WindowsString& path) { return decodeUtf(path); }

}  // namespace locus::os::windows
