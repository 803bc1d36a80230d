#pragma once
// A fresh private directory for each probe that writes files.
//
//   auto r = quiven::withTempDir(m, [&](quiven::M& m, const std::string& dir) {
//     return compileC(m, cc, dir + "/test.o", text);
//   });
//
// Temporary directories are "tmp0", "tmp1", ... (the first free name) under
// $TMPDIR (or /tmp), created with mode 0700 so that no other user can plant
// files in them, and removed with their contents after the probe (success,
// failure or exception) unless Env::keepTemp is set.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "quiven/context.hpp"
#include "quiven/export.hpp"

namespace quiven {

namespace detail {
// "tmp<n>" under the system's temporary directory, n the smallest free number.
QUIVEN_API std::string createTempDirectory();
// Removes dir and everything in it; symbolic links are removed, never followed.
QUIVEN_API void removeTree(const std::string& dir);
QUIVEN_API void removeTreeQuietly(const std::string& dir) noexcept;
// For a program that is about to die of a signal (called from an ordinary
// thread, not from a signal handler): removes every directory that
// createTempDirectory made and that is not removed yet, and from then on
// blocks every thread that would make or remove one, until the process ends.
QUIVEN_API void removeLiveTempDirectories() noexcept;
}  // namespace detail

// f(m, dir) in a fresh temporary directory dir, removed afterwards.
template <class F>
std::invoke_result_t<F, M&, const std::string&> withTempDir(M& m, F&& f) {
  const std::string dir = detail::createTempDirectory();
  const bool keep = m.env().keepTemp;
  auto result = [&] {
    try {
      return std::invoke(std::forward<F>(f), m, dir);
    } catch (...) {
      if (!keep) detail::removeTreeQuietly(dir);
      throw;
    }
  }();
  if (!keep) detail::removeTree(dir);
  return result;
}

}  // namespace quiven
