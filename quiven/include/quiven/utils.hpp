#pragma once
// Small operations that every tool probe combines: alternatives with a
// closing message (`oneOf`), turning a missing file or value into a probe
// failure, and reading an exit code; with them comes the fresh temporary
// directory per probe (`withTempDir`, quiven/temp_dir.hpp).
//
//   auto r = quiven::withTempDir(m, [&](quiven::M& m, const std::string& dir) {
//     return quiven::oneOf(m, "no archiver mode works", tryQc, tryQcs);
//   });
//
// oneOf(m, "msg", a, b) with a failing [e1] and b failing [e2, e3] fails with
// [e1, e2, e3, Error "msg"], and "msg" is logged once; with no alternatives it
// fails with [Error "msg"] alone.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quiven/context.hpp"
#include "quiven/export.hpp"
#include "quiven/temp_dir.hpp"

namespace quiven {

// A process's exit code: 0 is success, a positive number the code it exited
// with, a negative number the signal that ended it.
using ExitCode = int;

inline bool isSuccess(ExitCode code) noexcept { return code == 0; }

// The alternatives in order, then m.throwE(message); the errors accumulate.
template <class T>
Result<T> oneOf(M& m, const std::string& message, const std::vector<Action<T>>& alternatives) {
  Errors errors;
  for (const auto& a : alternatives) {
    Result<T> r = a(m);
    if (r) return r;
    Errors e = std::move(r).errors();
    errors.insert(errors.end(), std::make_move_iterator(e.begin()), std::make_move_iterator(e.end()));
  }
  errors.push_back(std::move(m.throwE(message).errors.front()));
  return Failure{std::move(errors)};
}

template <class F, class... G>
ProbeResult<F> oneOf(M& m, const std::string& message, F&& first, G&&... rest) {
  ProbeResult<F> r = alt(m, std::forward<F>(first), std::forward<G>(rest)...);
  if (r) return r;
  Errors errors = std::move(r).errors();
  errors.push_back(std::move(m.throwE(message).errors.front()));
  return Failure{std::move(errors)};
}

// Whether a file (anything but a directory) exists at path.
QUIVEN_API bool doesFileExist(const std::string& path);

// Succeeds when a file exists at path, else m.throwE(message).
QUIVEN_API Result<Unit> expectFileExists(M& m, const std::string& path, const std::string& message);

template <class T>
Result<T> expectJust(M& m, const std::string& message, std::optional<T> value) {
  if (!value) return m.throwE(message);
  return std::move(*value);
}

}  // namespace quiven
