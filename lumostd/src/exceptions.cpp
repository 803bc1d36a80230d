/*
 * Builds the message texts of the library's exceptions and holds their constructors and
 * destructors. The classes based directly on std::runtime_error hand it the finished message and
 * keep the bare text or field name beside it, while ArithException stores a kind and picks a fixed
 * string when what() is called.
 */
#include "lumo/exceptions.hpp"

namespace lumo {

std::string describeCallSite(const CallSite& site) {
  return site.file + ":" + std::to_string(site.startLine) + ":" + std::to_string(site.startColumn) +
         " in " + site.package + ":" + site.module;
}

ArithException::ArithException(ArithError kind, std::optional<CallSite> site)
    : kind_(kind), site_(std::move(site)) {}
ArithException::~ArithException() = default;

const char* ArithException::what() const noexcept {
  // Each branch returns a string literal, so nothing allocates in this noexcept function; the
  // return after the switch serves a kind_ that matches no case.
  switch (kind_) {
    case ArithError::Overflow: return "arithmetic overflow";
    case ArithError::Underflow: return "arithmetic underflow";
    case ArithError::DivideByZero: return "divide by zero";
  }
  return "arithmetic exception";
}

DivideByZero::~DivideByZero() = default;
Underflow::~Underflow() = default;
Overflow::~Overflow() = default;

// The base is initialised before the members, so it copies message before message_ takes the
// string by move.
ErrorCall::ErrorCall(std::string message, std::optional<CallSite> site)
    : std::runtime_error(message), message_(std::move(message)), site_(std::move(site)) {}
ErrorCall::~ErrorCall() = default;

namespace {
// Type "Colour", tag 7 and range 0 to 2 give "toEnum{Colour}: tag (7) is outside of enumeration's
// range (0,2)".
std::string rangeMessage(std::string_view type, std::int64_t tag, std::int64_t lo, std::int64_t hi) {
  return "toEnum{" + std::string(type) + "}: tag (" + std::to_string(tag) +
         ") is outside of enumeration's range (" + std::to_string(lo) + "," + std::to_string(hi) + ")";
}
}  // namespace

EnumRangeError::EnumRangeError(std::string_view type, std::int64_t tag, std::int64_t lo, std::int64_t hi)
    : ErrorCall(rangeMessage(type, tag, lo, hi)) {}
EnumRangeError::~EnumRangeError() = default;

RecordFieldError::RecordFieldError(std::string field)
    : std::runtime_error("No match in record selector " + field), field_(std::move(field)) {}
RecordFieldError::~RecordFieldError() = default;

UserError::UserError(std::string message)
    : std::runtime_error("user error (" + message + ")"), message_(std::move(message)) {}
UserError::~UserError() = default;

}  // namespace lumo
