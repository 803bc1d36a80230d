/*
 * Runs a tool to its end, feeding it input and collecting its output and error text.
 * findExecutable resolves the name, runProcess spawns the child on three pipes, and one poll loop
 * then serves all three so that neither side waits on a full pipe. Once the pipes are closed the
 * child is reaped and its status becomes the exit code. Failures to find, start or talk to the
 * child are thrown as IoError, while a tool's own failure is reported in the result.
 */
#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "quiven/context.hpp"

extern char** environ;

namespace quiven::detail {
namespace {

// Directories can carry the execute bit too, so a regular file is required as well.
bool isExecutableFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// -1 marks an end that is not open.
struct Pipe {
  int read = -1, write = -1;
};

// Resetting to -1 makes a second call harmless, so runProcess can close ends early and ~Run can
// still go over all six.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Owns every descriptor and the spawn objects of one run, so that an
// exception on any path releases them.
struct Run {
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  // Set right after each init succeeds, so the destructor doesn't destroy an object that was not
  // set up.
  bool haveActions = false, haveAttr = false;

  ~Run() {
    for (int* fd : {&in.read, &in.write, &out.read, &out.write, &err.read, &err.write}) closeFd(*fd);
    if (haveActions) posix_spawn_file_actions_destroy(&actions);
    if (haveAttr) posix_spawnattr_destroy(&attr);
  }
};

Pipe makePipe() {
  int fds[2];
  // Close-on-exec keeps the parent's pipe ends out of the child; the copies made by dup2 on 0, 1
  // and 2 do stay open there.
  if (::pipe2(fds, O_CLOEXEC) != 0) throw IoError(errno, "pipe");
  return Pipe{fds[0], fds[1]};
}

// The posix_spawn family returns its error code instead of setting errno, hence the test on rc.
void check(int rc, const char* what) {
  if (rc != 0) throw IoError(rc, what);
}

// Writing to a child that has closed its input must give EPIPE, not kill us:
// SIGPIPE is blocked on this thread while writing, and a pending one taken
// away before the mask is restored.
class SigpipeBlock {
 public:
  SigpipeBlock() {
    sigemptyset(&pipeSet_);
    sigaddset(&pipeSet_, SIGPIPE);
    sigset_t pending;
    sigpending(&pending);
    // A SIGPIPE that was pending beforehand belongs to the caller and must not be swallowed by the
    // destructor.
    wasPending_ = sigismember(&pending, SIGPIPE) == 1;
    pthread_sigmask(SIG_BLOCK, &pipeSet_, &old_);
  }
  ~SigpipeBlock() {
    if (!wasPending_) {
      const timespec zero{0, 0};
      // The zero timeout makes this a poll: it takes a pending SIGPIPE and stops when there is
      // none.
      while (sigtimedwait(&pipeSet_, nullptr, &zero) == SIGPIPE) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

 private:
  sigset_t pipeSet_, old_;
  bool wasPending_ = false;
};

}  // namespace

std::optional<std::string> findExecutable(const std::string& name) {
  if (name.empty()) return std::nullopt;
  // A name with a slash is a path and is not searched for, as in a shell.
  if (name.find('/') != std::string::npos) {
    if (isExecutableFile(name)) return name;
    return std::nullopt;
  }
  const char* pathEnv = std::getenv("PATH");
  const std::string path = pathEnv ? pathEnv : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = path.find(':', start);
    const std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // An empty entry in PATH means the current directory: with ":/bin" and "ld", the candidates
    // are "ld" and then "/bin/ld".
    const std::string candidate = dir.empty() ? name : (dir.back() == '/' ? dir + name : dir + "/" + name);
    if (isExecutableFile(candidate)) return candidate;
    if (colon == std::string::npos) return std::nullopt;
    start = colon + 1;
  }
}

ProcessOutput runProcess(const std::string& program, const std::vector<std::string>& args,
                         std::string_view input) {
  const std::optional<std::string> exe = findExecutable(program);
  if (!exe) throw IoError(ENOENT, "runProcess: cannot find program " + program);

  Run run;
  run.in = makePipe();
  run.out = makePipe();
  run.err = makePipe();

  check(posix_spawn_file_actions_init(&run.actions), "posix_spawn_file_actions_init");
  run.haveActions = true;
  check(posix_spawn_file_actions_adddup2(&run.actions, run.in.read, 0), "posix_spawn_file_actions_adddup2");
  check(posix_spawn_file_actions_adddup2(&run.actions, run.out.write, 1), "posix_spawn_file_actions_adddup2");
  check(posix_spawn_file_actions_adddup2(&run.actions, run.err.write, 2), "posix_spawn_file_actions_adddup2");
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Descriptors that the calling program left inheritable stay out of the tools.
  check(posix_spawn_file_actions_addclosefrom_np(&run.actions, 3), "posix_spawn_file_actions_addclosefrom_np");
#endif

  // The child starts with no blocked signals and default dispositions, whatever
  // the calling program has set up for itself.
  check(posix_spawnattr_init(&run.attr), "posix_spawnattr_init");
  run.haveAttr = true;
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // These two signals can't be caught or reset, so they are left out of the set.
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  check(posix_spawnattr_setsigmask(&run.attr, &none), "posix_spawnattr_setsigmask");
  check(posix_spawnattr_setsigdefault(&run.attr, &all), "posix_spawnattr_setsigdefault");
  check(posix_spawnattr_setflags(&run.attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF),
        "posix_spawnattr_setflags");

  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  // The child sees the name as the caller gave it, while the resolved path is used to start it.
  // The pointers refer to the caller's strings, which outlive the spawn.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid;
  const int rc = posix_spawn(&pid, exe->c_str(), &run.actions, &run.attr, argv.data(), environ);
  if (rc != 0) throw IoError(rc, "runProcess: cannot start " + program);

  // The parent must drop its copies of the child's ends, or the reads below would not see end of
  // file when the child exits.
  closeFd(run.in.read);
  closeFd(run.out.write);
  closeFd(run.err.write);

  ProcessOutput result;
  try {
    std::string_view pending = input;
    // Closing at once gives the child an end of input. Otherwise the pipe is made non-blocking,
    // since a large blocking write could stall while the child waits for its own output to be
    // read.
    if (pending.empty()) closeFd(run.in.write);
    else ::fcntl(run.in.write, F_SETFL, O_NONBLOCK);
    SigpipeBlock sigpipe;
    char buf[65536];
    // Goes on until all three pipes are closed; a closed one is left out of the next poll.
    while (run.out.read >= 0 || run.err.read >= 0 || run.in.write >= 0) {
      pollfd fds[3];
      int n = 0;
      int* owners[3];
      std::string* sinks[3];
      if (run.in.write >= 0) fds[n] = {run.in.write, POLLOUT, 0}, owners[n] = &run.in.write, sinks[n++] = nullptr;
      if (run.out.read >= 0) fds[n] = {run.out.read, POLLIN, 0}, owners[n] = &run.out.read, sinks[n++] = &result.out;
      if (run.err.read >= 0) fds[n] = {run.err.read, POLLIN, 0}, owners[n] = &run.err.read, sinks[n++] = &result.err;
      if (::poll(fds, n, -1) < 0) {
        if (errno == EINTR) continue;
        throw IoError(errno, "poll");
      }
      for (int i = 0; i < n; ++i) {
        // Hang-up and error events count too: the read or write that follows then finds the end or
        // the error and closes the pipe.
        if (fds[i].revents == 0) continue;
        if (!sinks[i]) {
          const ssize_t w = ::write(fds[i].fd, pending.data(), pending.size());
          if (w > 0) pending.remove_prefix(static_cast<std::size_t>(w));
          // A child that stops reading early gives EPIPE, which just closes the input; its output
          // is still collected.
          if ((w < 0 && errno != EINTR && errno != EAGAIN) || pending.empty()) closeFd(*owners[i]);
          continue;
        }
        const ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
        if (r > 0) sinks[i]->append(buf, static_cast<std::size_t>(r));
        else if (r == 0 || (errno != EINTR && errno != EAGAIN)) closeFd(*owners[i]);
      }
    }
  } catch (...) {
    // Never leave a child behind unreaped.
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    throw;
  }

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw IoError(errno, "waitpid");
  }
  // A normal exit keeps its status, 0 to 255, and a signal gives its negated number, so a child
  // ended by SIGKILL yields -9.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.exitCode = -WTERMSIG(status);
  else result.exitCode = -1;
  return result;
}

}  // namespace quiven::detail
