#pragma once
// Helpers shared by the tests: compact text of any document part.
#include <string>

#include "vellum/vellum.hpp"

namespace vellum::test {

template <class T>
std::string compact(const T& x) {
  return showHtmlFragment(x);
}

}  // namespace vellum::test
