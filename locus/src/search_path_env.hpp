#pragma once
#include <string_view>

namespace locus::detail {
// The value of "PATH"; throws MissingEnvironmentVariable when it is not set.
std::string_view searchPathVariable();
}  // namespace locus::detail
