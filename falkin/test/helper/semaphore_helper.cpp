// The other process of the multi-process tests.
//
//   semaphore_helper wait NAME             open NAME, take one unit
//   semaphore_helper post NAME N           open NAME, give back N units
//   semaphore_helper pong PING PONG ROUNDS ROUNDS times: take PING, give PONG
//   semaphore_helper create NAME COUNT     create NAME and exit, leaving it
//   semaphore_helper fresh GATE PREFIX     take GATE, create a fresh name from
//                                          PREFIX, print it on standard output
//
// Exit status 0 on success; 1 with the error on standard error otherwise.  An
// alarm ends a helper that a broken test would leave blocked.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "falkin/semaphore.hpp"

namespace {

using namespace falkin;

int run(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  auto arg = [&](int i) -> std::string {
    if (i >= argc) throw std::runtime_error("missing argument");
    return argv[i];
  };
  if (cmd == "wait") {
    waitOnSemaphore(openSemaphore(SemaphoreName(arg(2))));
  } else if (cmd == "post") {
    releaseSemaphore(openSemaphore(SemaphoreName(arg(2))), std::stoll(arg(3)));
  } else if (cmd == "pong") {
    Semaphore ping = openSemaphore(SemaphoreName(arg(2)));
    Semaphore pong = openSemaphore(SemaphoreName(arg(3)));
    for (long long i = 0, n = std::stoll(arg(4)); i < n; ++i) {
      waitOnSemaphore(ping);
      releaseSemaphore(pong, 1);
    }
  } else if (cmd == "create") {
    (void)createSemaphore(SemaphoreName(arg(2)), std::stoll(arg(3)));
  } else if (cmd == "fresh") {
    waitOnSemaphore(openSemaphore(SemaphoreName(arg(2))));
    Semaphore s = freshSemaphore(arg(3), 0);
    std::printf("%s\n", s.semaphoreName().getSemaphoreName().c_str());
  } else {
    throw std::runtime_error("unknown command '" + cmd + "'");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  alarm(60);
  try {
    return run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "semaphore_helper: %s\n", e.what());
    return 1;
  }
}
