#pragma once
// The probing context: every probe is a function of `M&` that ends either with
// a value or with a list of `Error` records (`Result<T>`).  `M` carries the
// run's settings (`Env`) and the stack of log contexts, and writes the
// progress lines to standard error.
//
//   quiven::Result<quiven::Unit> probe(quiven::M& m) {
//     return quiven::checking(m, "whether it works", [](quiven::M& m) -> quiven::Result<quiven::Unit> {
//       if (!works()) return m.throwE("it does not work");
//       return quiven::Unit{};
//     });
//   }
//   auto r = quiven::runM(quiven::Env{.verbosity = 1}, probe);
//   if (!r) for (const auto& e : r.errors()) std::cerr << e.errorMessage;
//
// Log layout (verbosity 1; debug lines, shown from verbosity 2, in brackets):
//
//   checking outer...
//   [Entering: checking outer]
//     checking inner...
//     [Entering: checking inner]
//       <lines written by the inner probe>
//     found inner: True            <- at the caller's indentation
//   found outer: ()
//
// A failing `checking` writes its checking line and no found line.  Failures
// accumulate only through the alternatives (`alt`, `oneOf`), never through
// sequencing.  Operating-system failures are exceptions (`IoError`) and never
// become `Error` records; nothing here catches them.
#include <concepts>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "quiven/export.hpp"
#include "quiven/record.hpp"

namespace quiven {

// The settings of one probing run.
struct Env {
  // A line of level l is written only when verbosity >= l (1 information, 2 debug).
  std::int64_t verbosity = 0;
  // Tried in front of every candidate program name (for example "aarch64-linux-gnu-").
  std::optional<std::string> targetPrefix{};
  // Leave the probes' temporary directories in place.
  bool keepTemp = false;
  // Programs built for the target run on this machine; false means cross-compiling.
  bool canLocallyExecute = true;
  // Active log contexts, innermost first; their number is the indentation depth.
  std::vector<std::string> logContexts{};
};

// One probe failure: its message and the log contexts active when it arose
// (innermost first).  Printed in record syntax:
// Error {errorMessage = "...", errorLogContexts = [...]}.
struct Error {
  std::string errorMessage;
  std::vector<std::string> errorLogContexts;

  LUMO_RECORD(Error, errorMessage, errorLogContexts)
};
using Errors = std::vector<Error>;

// The empty value of a probe that only checks; it prints as "()".
struct Unit {
  friend bool operator==(Unit, Unit) = default;
  friend auto operator<=>(Unit, Unit) = default;
};
inline void showsPrec(std::string& out, int, Unit) { out += "()"; }

// A failure as a value, convertible to every `Result<T>`.  Its list is empty
// only for `empty()`.
struct Failure {
  Errors errors;
};

// The outcome of a probe: a value, or the failure's list of `Error` records.
template <class T>
class [[nodiscard]] Result {
 public:
  using value_type = T;

  Result(const T& value) : v_(std::in_place_index<1>, value) {}
  Result(T&& value) : v_(std::in_place_index<1>, std::move(value)) {}
  Result(Failure failure) : v_(std::in_place_index<0>, std::move(failure.errors)) {}

  bool ok() const noexcept { return v_.index() == 1; }
  explicit operator bool() const noexcept { return ok(); }

  // The value; std::bad_variant_access when the probe failed.
  const T& value() const& { return std::get<1>(v_); }
  T& value() & { return std::get<1>(v_); }
  T&& value() && { return std::get<1>(std::move(v_)); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  // The errors of a failure; std::bad_variant_access when the probe succeeded.
  const Errors& errors() const& { return std::get<0>(v_); }
  Errors&& errors() && { return std::get<0>(std::move(v_)); }
  // The failure, to pass on from a probe of another result type.
  Failure failure() const& { return Failure{errors()}; }
  Failure failure() && { return Failure{std::move(*this).errors()}; }

  // f applied to a value; a failure passes unchanged.
  template <class F>
  auto map(F&& f) const& -> Result<std::invoke_result_t<F, const T&>> {
    if (!ok()) return failure();
    return std::invoke(std::forward<F>(f), value());
  }
  template <class F>
  auto map(F&& f) && -> Result<std::invoke_result_t<F, T&&>> {
    if (!ok()) return std::move(*this).failure();
    return std::invoke(std::forward<F>(f), std::move(*this).value());
  }

  friend bool operator==(const Result&, const Result&) = default;

 private:
  std::variant<Errors, T> v_;
};

// Passes a failure on, or binds the value:
//   QUIVEN_TRY(Cc cc, findBasicCc(m, opt));
//   QUIVEN_TRY(auto [code, out, err], readProgram(m, p, args));
#define QUIVEN_CAT2(a, b) a##b
#define QUIVEN_CAT(a, b) QUIVEN_CAT2(a, b)
#define QUIVEN_TRY(decl, expr) QUIVEN_TRY_IMPL(decl, expr, QUIVEN_CAT(quivenTry_, __COUNTER__))
#define QUIVEN_TRY_IMPL(decl, expr, tmp)           \
  auto tmp = (expr);                              \
  if (!tmp) return std::move(tmp).failure();      \
  decl = std::move(tmp).value()
// Passes a failure on and drops the value: QUIVEN_DO(callProgram(m, p, args));
#define QUIVEN_DO(expr)                                                          \
  do {                                                                           \
    if (auto quivenDo_ = (expr); !quivenDo_) return std::move(quivenDo_).failure(); \
  } while (false)

// An operating-system failure (a program that cannot be started, a file or
// directory operation that fails).  code() is the errno.
class QUIVEN_API IoError : public std::system_error {
 public:
  IoError(int errnum, const std::string& what);
  ~IoError() override;
};

// The context a probe runs in.  Nested contexts are copies with a longer
// `logContexts`; the Env is otherwise fixed for the whole run.
class QUIVEN_API M {
 public:
  explicit M(Env env) : env_(std::move(env)) {}

  const Env& env() const noexcept { return env_; }
  const Env& getEnv() const noexcept { return env_; }

  // Writes one line to standard error when verbosity >= level: two blanks per
  // active context, msg unchanged (later lines of msg are not indented), "\n".
  void logMsg(std::int64_t level, std::string_view msg) const;
  void logInfo(std::string_view msg) const { logMsg(1, msg); }
  void logDebug(std::string_view msg) const { logMsg(2, msg); }

  // Logs msg at information level and gives the failure of one Error with
  // msg and the active contexts:  return m.throwE("no output");
  Failure throwE(std::string msg) const;
  // The Error that throwE would give, without logging.
  Error makeError(std::string msg) const;

  // A copy of this context with ctx pushed in front of the log contexts.
  M enter(std::string ctx) const;

 private:
  Env env_;
};

// An action: a probe not yet run.  Running it twice runs its effects twice.
template <class T>
using Action = std::function<Result<T>(M&)>;

template <class F>
using ProbeResult = std::invoke_result_t<F, M&>;
template <class F>
using ProbeValue = typename ProbeResult<F>::value_type;

// Runs a probe with the settings env.
template <class F>
ProbeResult<F> runM(const Env& env, F&& probe) {
  M m(env);
  return std::invoke(std::forward<F>(probe), m);
}

// The action that runs f on the Env.
template <class F>
auto makeM(F f) -> Action<typename std::invoke_result_t<F, const Env&>::value_type> {
  return [f = std::move(f)](M& m) { return f(m.env()); };
}

template <class T>
Result<std::decay_t<T>> pure(T&& x) {
  return Result<std::decay_t<T>>(std::forward<T>(x));
}

// Fails with the empty error list and writes nothing.
inline Failure empty() { return Failure{}; }


namespace detail {
template <class T>
std::string showFound(const T& x) {
  return show(x);
}
}  // namespace detail

// Runs f with ctx pushed on the log contexts, after the debug line
// "Entering: <ctx>".  Nothing is written after it.
template <class F>
ProbeResult<F> withLogContext(M& m, std::string ctx, F&& f) {
  m.logDebug("Entering: " + ctx);
  M inner = m.enter(std::move(ctx));
  return std::invoke(std::forward<F>(f), inner);
}

// "checking <what>...", f inside the context "checking <what>", then on
// success "found <what>: <shown value>" at the caller's indentation.
template <class F, class Show>
ProbeResult<F> checking(M& m, std::string_view what, F&& f, Show&& shown) {
  std::string title(what);
  m.logInfo("checking " + title + "...");
  ProbeResult<F> r = withLogContext(m, "checking " + title, std::forward<F>(f));
  if (r) m.logInfo("found " + title + ": " + std::invoke(std::forward<Show>(shown), *r));
  return r;
}
template <class F>
ProbeResult<F> checking(M& m, std::string_view what, F&& f) {
  return checking(m, what, std::forward<F>(f),
                  [](const ProbeValue<F>& x) { return detail::showFound(x); });
}

// Runs cross when canLocallyExecute is false, native otherwise.
template <class F, class G>
ProbeResult<F> ifCrossCompiling(M& m, F&& cross, G&& native) {
  if (!m.env().canLocallyExecute) return std::invoke(std::forward<F>(cross), m);
  return std::invoke(std::forward<G>(native), m);
}

// The first alternative that succeeds; when all fail, the errors of all of
// them in order.  alt(m, a, b) is a <|> b.
template <class F, class... G>
ProbeResult<F> alt(M& m, F&& first, G&&... rest) {
  ProbeResult<F> r = std::invoke(std::forward<F>(first), m);
  if constexpr (sizeof...(G) == 0) {
    return r;
  } else {
    if (r) return r;
    Errors errors = std::move(r).errors();
    ProbeResult<F> later = alt(m, std::forward<G>(rest)...);
    if (later) return later;
    Errors more = std::move(later).errors();
    errors.insert(errors.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    return Failure{std::move(errors)};
  }
}

// The values of v run again and again until it fails (its last errors
// dropped).  v must fail at some point.
template <class F>
Result<std::vector<ProbeValue<F>>> many(M& m, F&& v) {
  std::vector<ProbeValue<F>> values;
  for (;;) {
    ProbeResult<F> r = std::invoke(v, m);
    if (!r) return values;
    values.push_back(std::move(r).value());
  }
}

// v once, then many(v): fails when the first run fails.
template <class F>
Result<std::vector<ProbeValue<F>>> some(M& m, F&& v) {
  ProbeResult<F> first = std::invoke(v, m);
  if (!first) return std::move(first).failure();
  std::vector<ProbeValue<F>> values;
  values.push_back(std::move(first).value());
  auto more = many(m, v);
  for (auto& x : more.value()) values.push_back(std::move(x));
  return values;
}

// Whole-file text operations; failures raise IoError.
QUIVEN_API std::string readFile(const std::string& path);
// Creates or truncates the file and writes text exactly.
QUIVEN_API void writeFile(const std::string& path, std::string_view text);
QUIVEN_API void appendFile(const std::string& path, std::string_view text);
// Creates or truncates the file to empty.
QUIVEN_API void createFile(const std::string& path);

}  // namespace quiven
