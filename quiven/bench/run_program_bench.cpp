// The cost of running one tool through the prober beside the bare system
// calls it is built on, and beside popen (the usual shortcut, which goes
// through a shell).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "quiven/run_program.hpp"

extern char** environ;

namespace {

const quiven::Program trueTool{"/bin/true", {}};
const quiven::Program catTool{"/bin/cat", {}};

void BM_readProgram_true(benchmark::State& state) {
  quiven::M m(quiven::Env{});
  for (auto _ : state) benchmark::DoNotOptimize(quiven::readProgram(m, trueTool, {}));
}
BENCHMARK(BM_readProgram_true)->UseRealTime();

// The floor: spawn and wait, no pipes, no output collected.
void BM_rawSpawn_true(benchmark::State& state) {
  char arg0[] = "/bin/true";
  char* argv[] = {arg0, nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) state.SkipWithError("spawn");
    int status;
    waitpid(pid, &status, 0);
  }
}
BENCHMARK(BM_rawSpawn_true)->UseRealTime();

void BM_popen_true(benchmark::State& state) {
  for (auto _ : state) {
    FILE* f = popen("/bin/true", "r");
    char buf[256];
    while (std::fread(buf, 1, sizeof buf, f) > 0) {
    }
    benchmark::DoNotOptimize(pclose(f));
  }
}
BENCHMARK(BM_popen_true)->UseRealTime();

// Collecting a large standard output (a file of state.range(0) bytes).
std::string bigFile(std::size_t size) {
  std::string path = "/tmp/quiven-bench-" + std::to_string(size);
  FILE* f = std::fopen(path.c_str(), "w");
  std::string chunk(size, 'x');
  std::fwrite(chunk.data(), 1, chunk.size(), f);
  std::fclose(f);
  return path;
}

void BM_readProgramStdout_cat(benchmark::State& state) {
  const std::string path = bigFile(static_cast<std::size_t>(state.range(0)));
  quiven::M m(quiven::Env{});
  for (auto _ : state) benchmark::DoNotOptimize(quiven::readProgramStdout(m, catTool, {path}));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::remove(path.c_str());
}
BENCHMARK(BM_readProgramStdout_cat)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime();

void BM_popen_cat(benchmark::State& state) {
  const std::string path = bigFile(static_cast<std::size_t>(state.range(0)));
  const std::string cmd = "/bin/cat " + path;
  for (auto _ : state) {
    std::string out;
    FILE* f = popen(cmd.c_str(), "r");
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::remove(path.c_str());
}
BENCHMARK(BM_popen_cat)->Arg(1 << 20)->Arg(16 << 20)->UseRealTime();

}  // namespace
