// Compiled by CTest, one case at a time (LITERAL_CASE_<name>): the valid
// literals must compile, the invalid ones must stop the build.
#include "locus/os_path.hpp"

// The preprocessor keeps at most one branch, and with no LITERAL_CASE macro defined main just
// returns 0. In the invalid cases the build itself is the test, so nothing there needs to run.
int main() {
  using namespace locus::os::literals;
  namespace pl = locus::os::posix::literals;
  namespace wl = locus::os::windows::literals;
#if defined(LITERAL_CASE_valid)
  auto b = "caf\u00e9"_osp;
  {
    using namespace pl;
    // Both rule sets spell their suffix _pstr, so each using-directive sits in its own block and
    // the suffix names one set of rules at a time.
    auto a = "/usr/lib/x.o"_pstr;
    (void)a;
  }
  {
    using namespace wl;
    auto c = "C:\\Top\\kit"_pstr;
    auto d = "\\\\srv\\share"_pstr;
    (void)c;
    (void)d;
  }
  // b holds text, so empty() is false and the program exits with 0.
  return b.empty();
#elif defined(LITERAL_CASE_posix_empty)
  using namespace pl;
  (void)""_pstr;
#elif defined(LITERAL_CASE_posix_nul)
  using namespace pl;
  (void)"a\0b"_pstr;
#elif defined(LITERAL_CASE_posix_bad_utf8)
  using namespace pl;
  (void)"a\xC3("_pstr;
#elif defined(LITERAL_CASE_osp_empty)
  (void)""_osp;
#elif defined(LITERAL_CASE_osp_nul)
  (void)"\0"_osp;
#elif defined(LITERAL_CASE_windows_reserved)
  using namespace wl;
  (void)"c:\\a<b"_pstr;
#elif defined(LITERAL_CASE_windows_device)
  using namespace wl;
  (void)"c:\\con.txt"_pstr;
#elif defined(LITERAL_CASE_windows_bad_utf8)
  using namespace wl;
  (void)"\xED\xA0\x80"_pstr;
#elif defined(LITERAL_CASE_windows_empty_share)
  using namespace wl;
  (void)"\\\\"_pstr;
#endif
  return 0;
}
