#pragma once
// The release loop: n posts one after another, a post interrupted by a signal
// repeated, the first real failure ending the loop.
#include <cerrno>
#include <cstdint>
#include <system_error>

namespace falkin::detail {

// `post()` returns the system call's result: -1 with errno set on failure.
template <class Post>
void postTimes(std::int64_t n, Post&& post) {
  for (std::int64_t i = 0; i < n; ++i) {
    while (post() == -1) {
      int e = errno;
      if (e != EINTR) throw std::system_error(e, std::system_category(), "sem_post");
    }
  }
}

}  // namespace falkin::detail
