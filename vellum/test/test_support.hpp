#pragma once
// Helpers shared by the tests: compact text of any document part, and a
// thread with a small stack on which recursion per level of a deep
// structure fails at once instead of a million levels down.
#include <pthread.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "vellum/vellum.hpp"

namespace vellum::test {

template <class T>
std::string compact(const T& x) {
  return showHtmlFragment(x);
}

// Runs f to its end on a thread of `stackBytes` of stack; its exception, if
// any, is rethrown here.
inline void onSmallStack(const std::function<void()>& f, std::size_t stackBytes = 512 * 1024) {
  struct Call {
    const std::function<void()>* f;
    std::exception_ptr error;
  } call{&f, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, [](void* p) -> void* {
    auto* c = static_cast<Call*>(p);
    try {
      (*c->f)();
    } catch (...) {
      c->error = std::current_exception();
    }
    return nullptr;
  }, &call);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("cannot start a thread");
  pthread_join(thread, nullptr);
  if (call.error) std::rethrow_exception(call.error);
}

}  // namespace vellum::test
