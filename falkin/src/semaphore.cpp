/*
 * Turns the library's operations on named semaphores into system calls, first refusing names and
 * counts that the system would silently misread. Creating and opening both pass the name through
 * the NUL check, call sem_open and wrap the raw pointer in a shared handle whose last copy closes
 * it. The fresh variant checks the count and draws its seed once, then lets the retry loop run the
 * exclusive create on successive names. A failed system call leaves as a std::system_error
 * carrying its errno.
 */
#include "falkin/semaphore.hpp"

#include <fcntl.h>
#include <sys/random.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

#include "fresh_name.hpp"
#include "quoted_name.hpp"

namespace falkin {

namespace {

[[noreturn]] void throwErrno(int e, const char* call, const SemaphoreName& name) {
  throw std::system_error(e, std::system_category(),
                          std::string(call) + " " + detail::quotedName(name.getSemaphoreName()));
}

[[noreturn]] void throwErrno(int e, const char* call) { detail::throwSystemError(e, call); }

// The system takes the name as a C string: a NUL inside would silently name a
// different semaphore.
const char* systemName(const SemaphoreName& name, const char* call) {
  // The returned pointer refers to the string inside `name`, so it is good only while `name` lives
  // unchanged.
  const std::string& s = name.getSemaphoreName();
  if (s.find('\0') != std::string::npos) throwErrno(EINVAL, call, name);
  return s.c_str();
}

SemaphoreHandle adopt(sem_t* raw) {
  return SemaphoreHandle(raw, [](sem_t* h) { ::sem_close(h); });
}

// The system takes an unsigned int and would wrap a larger count silently.
unsigned initialValue(std::int64_t count, const SemaphoreName& name) {
  // Without this check the cast below would turn 4294967296 into 0 and -1 into 4294967295.
  if (count < 0 || count > static_cast<std::int64_t>(SEM_VALUE_MAX)) {
    throw std::system_error(EINVAL, std::system_category(),
                            "sem_open " + detail::quotedName(name.getSemaphoreName()) + ": initial count " +
                                std::to_string(count) + " outside 0.." +
                                std::to_string(SEM_VALUE_MAX));
  }
  return static_cast<unsigned>(count);
}

Semaphore createExclusive(const SemaphoreName& name, unsigned value, mode_t mode) {
  const char* cname = systemName(name, "sem_open");
  // O_EXCL makes a taken name fail with EEXIST; O_CREAT alone would open the existing semaphore
  // and ignore `mode` and `value`.
  sem_t* raw = ::sem_open(cname, O_CREAT | O_EXCL, mode, value);
  if (raw == SEM_FAILED) throwErrno(errno, "sem_open", name);
  return Semaphore(name, adopt(raw));
}

std::int64_t randomSeed() {
  std::uint64_t seed = 0;
  auto* p = reinterpret_cast<unsigned char*>(&seed);
  std::size_t got = 0;
  while (got < sizeof seed) {
    ssize_t r = ::getrandom(p + got, sizeof seed - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      throwErrno(errno, "getrandom");
    }
    // A call may deliver fewer bytes than asked, so the next one continues at p + got until all
    // eight are filled.
    got += static_cast<std::size_t>(r);
  }
  return static_cast<std::int64_t>(seed);
}

}  // namespace

void detail::throwSystemError(int e, const char* call) {
  throw std::system_error(e, std::system_category(), call);
}

Semaphore::Semaphore(SemaphoreName name, SemaphoreHandle handle)
    : name_(std::move(name)), handle_(std::move(handle)) {
  // Tests the member, because the move has already emptied the parameter.
  if (!handle_) throw std::invalid_argument("falkin::Semaphore: null handle");
}

Semaphore createSemaphore(const SemaphoreName& name, std::int64_t count, mode_t mode) {
  return createExclusive(name, initialValue(count, name), mode);
}

Semaphore freshSemaphore(std::string_view prefix, std::int64_t count, mode_t mode) {
  // Checked once: a count out of range would fail all 33 attempts alike.
  unsigned value = initialValue(count, SemaphoreName(std::string(prefix) + "_*"));
  return detail::createFresh(prefix, randomSeed(), [&](const SemaphoreName& name) {
    return createExclusive(name, value, mode);
  });
}

Semaphore openSemaphore(const SemaphoreName& name) {
  const char* cname = systemName(name, "sem_open");
  // Without O_CREAT the mode and the value are ignored, and a missing name fails with ENOENT.
  sem_t* raw = ::sem_open(cname, 0, standardFileMode, 0u);
  if (raw == SEM_FAILED) throwErrno(errno, "sem_open", name);
  return Semaphore(name, adopt(raw));
}

std::int64_t getSemaphoreValue(const Semaphore& sem) {
  int value = 0;
  if (::sem_getvalue(sem.semaphore().get(), &value) != 0) throwErrno(errno, "sem_getvalue");
  return value;
}

void destroySemaphore(const Semaphore& sem) {
  const SemaphoreName& name = sem.semaphoreName();
  if (::sem_unlink(systemName(name, "sem_unlink")) != 0) throwErrno(errno, "sem_unlink", name);
}

}  // namespace falkin
