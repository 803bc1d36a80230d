#pragma once
// The failures of the language's standard library, as C++ exception types.
//
//   try { ... } catch (const lumo::DivideByZero&) { ... }
//   catch (const lumo::ArithException& e) { if (e.kind() == lumo::ArithError::Overflow) ... }
//
// Every type has default visibility so that a throw in one library is caught
// in another.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "lumo/export.hpp"

namespace lumo {

// Where a failing call stands in the source: the function called, the package,
// module and file of the call, and its start and end positions.
struct CallSite {
  std::string function;
  std::string package;
  std::string module;
  std::string file;
  std::int64_t startLine = 0;
  std::int64_t startColumn = 0;
  std::int64_t endLine = 0;
  std::int64_t endColumn = 0;

  friend bool operator==(const CallSite&, const CallSite&) = default;
};

// "file:line:col in package:module", as a call-stack line names a call site.
LUMO_API std::string describeCallSite(const CallSite& site);

enum class ArithError { Overflow, Underflow, DivideByZero };

// The arithmetic exception.  Its message is the standard one of its kind
// ("arithmetic overflow", "arithmetic underflow", "divide by zero"); a call-site
// record is attached where the raising operation names its caller.
class LUMO_API ArithException : public std::exception {
 public:
  explicit ArithException(ArithError kind, std::optional<CallSite> site = std::nullopt);
  ~ArithException() override;
  ArithError kind() const noexcept { return kind_; }
  const std::optional<CallSite>& callSite() const noexcept { return site_; }
  const char* what() const noexcept override;

 private:
  ArithError kind_;
  std::optional<CallSite> site_;
};

class LUMO_API DivideByZero : public ArithException {
 public:
  explicit DivideByZero(std::optional<CallSite> site = std::nullopt)
      : ArithException(ArithError::DivideByZero, std::move(site)) {}
  ~DivideByZero() override;
};

class LUMO_API Underflow : public ArithException {
 public:
  explicit Underflow(std::optional<CallSite> site = std::nullopt)
      : ArithException(ArithError::Underflow, std::move(site)) {}
  ~Underflow() override;
};

class LUMO_API Overflow : public ArithException {
 public:
  explicit Overflow(std::optional<CallSite> site = std::nullopt)
      : ArithException(ArithError::Overflow, std::move(site)) {}
  ~Overflow() override;
};

// The error call: a fixed message, and the call site where one is recorded.
class LUMO_API ErrorCall : public std::runtime_error {
 public:
  explicit ErrorCall(std::string message, std::optional<CallSite> site = std::nullopt);
  ~ErrorCall() override;
  const std::string& message() const noexcept { return message_; }
  const std::optional<CallSite>& callSite() const noexcept { return site_; }

 private:
  std::string message_;
  std::optional<CallSite> site_;
};

// The range error of an enumeration: a number that names no value.  An error
// call without call site, whose message is
// "toEnum{<type>}: tag (<n>) is outside of enumeration's range (<lo>,<hi>)".
class LUMO_API EnumRangeError : public ErrorCall {
 public:
  EnumRangeError(std::string_view type, std::int64_t tag, std::int64_t lo, std::int64_t hi);
  ~EnumRangeError() override;
};

// A field selected from a record alternative that lacks it.
// what() is "No match in record selector <field>".
class LUMO_API RecordFieldError : public std::runtime_error {
 public:
  explicit RecordFieldError(std::string field);
  ~RecordFieldError() override;
  const std::string& field() const noexcept { return field_; }

 private:
  std::string field_;
};

// An I/O failure raised by the program itself (a "user error"); message() is
// the text it was raised with, what() is "user error (<message>)".
class LUMO_API UserError : public std::runtime_error {
 public:
  explicit UserError(std::string message);
  ~UserError() override;
  const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

}  // namespace lumo
