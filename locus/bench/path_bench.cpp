// The common path operations on a million synthetic paths, beside
// std::filesystem::path doing the same work, and the Windows rules beside the
// POSIX ones.  Each iteration handles one path; the set is walked in order.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "locus/posix.hpp"
#include "locus/windows.hpp"

namespace {

namespace fs = std::filesystem;
namespace lp = locus::posix;
namespace lw = locus::windows;

constexpr std::size_t kPaths = 1'000'000;

// Depth 1 to 8, doubled separators, "." and ".." elements, mixed extensions,
// half of them absolute.  With `windows`, "\" separators and a drive on the
// absolute ones (letter drives, shares and extended forms).
std::vector<std::string> makePaths(bool windows, unsigned seed) {
  static const char* names[] = {"usr", "lib", "src", "include", "build", "Projects",
                                "x86_64-linux-gnu", "gcc", "local", "share", "tmp", "a"};
  // Two of the nine entries are empty, so about 2 paths in 9 gain no extension; "." leaves a bare
  // trailing dot.
  static const char* exts[] = {"", "", ".c", ".o", ".tar.gz", ".so", ".txt", ".h", "."};
  static const char* drives[] = {"C:\\", "d:/", "\\\\srv\\share\\", "\\\\?\\UNC\\srv\\vol\\",
                                 "\\\\?\\C:\\"};
  // A fixed seed repeats the same set in each run with the same standard library; another
  // library's uniform_int_distribution may map the draws differently.
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::vector<std::string> out;
  out.reserve(kPaths);
  for (std::size_t i = 0; i < kPaths; ++i) {
    std::string p;
    // Chosen once per path: with windows, about one path in three is joined with "/" instead. The
    // && skips this draw for POSIX paths. Adding or reordering pick calls changes the paths
    // generated from there on.
    const char sep = windows && pick(3) != 0 ? '\\' : '/';
    if (pick(2) == 0) p += windows ? drives[pick(5)] : "/";
    const int depth = 1 + pick(8);
    for (int d = 0; d < depth; ++d) {
      const int kind = pick(10);
      if (kind == 0) p += ".";
      else if (kind == 1) p += "..";
      else p += names[pick(12)];
      if (d + 1 < depth) {
        p += sep;
        if (pick(6) == 0) p += sep;
      }
    }
    // Lands on the last element, which has no separator after it: "usr", "lib" and ".c" give
    // "usr/lib.c". After a final ".." the same extension gives "...c".
    p += exts[pick(9)];
    out.push_back(std::move(p));
  }
  return out;
}

// Built on the first call and kept for the whole run. The library may call a benchmark function
// several times, and each one fetches its set before the timed loop, so the construction is not
// measured.
const std::vector<std::string>& posixPaths() {
  static const auto paths = makePaths(false, 42);
  return paths;
}
const std::vector<std::string>& windowsPaths() {
  static const auto paths = makePaths(true, 43);
  return paths;
}
// Converts the strings of posixPaths() ahead of timing, so the std::filesystem benchmarks see the
// same paths, index for index, and don't pay for building their operands.
const std::vector<fs::path>& fsPaths() {
  static const auto paths = [] {
    std::vector<fs::path> v;
    v.reserve(kPaths);
    for (const auto& p : posixPaths()) v.emplace_back(p);
    return v;
  }();
  return paths;
}

// Runs f once per iteration with an index that cycles from 0 to count - 1; a count of 3 gives 0,
// 1, 2, 0. count must be at least 1 and stay within the set f indexes. f should pass its result to
// DoNotOptimize, or the compiler may drop the work.
template <class F>
void eachPath(benchmark::State& state, std::size_t count, F&& f) {
  std::size_t i = 0;
  for (auto _ : state) {
    f(i);
    if (++i == count) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

// --- file name and extension --------------------------------------------------

void FileNameAndExtension_Locus(benchmark::State& s) {
  const auto& ps = posixPaths();
  eachPath(s, kPaths, [&](std::size_t i) {
    benchmark::DoNotOptimize(lp::takeFileName(ps[i]));
    benchmark::DoNotOptimize(lp::takeExtension(ps[i]));
  });
}
void FileNameAndExtension_Filesystem(benchmark::State& s) {
  const auto& ps = fsPaths();
  eachPath(s, kPaths, [&](std::size_t i) {
    benchmark::DoNotOptimize(ps[i].filename());
    benchmark::DoNotOptimize(ps[i].extension());
  });
}
void FileNameAndExtension_LocusWindows(benchmark::State& s) {
  const auto& ps = windowsPaths();
  eachPath(s, kPaths, [&](std::size_t i) {
    benchmark::DoNotOptimize(lw::takeFileName(ps[i]));
    benchmark::DoNotOptimize(lw::takeExtension(ps[i]));
  });
}

// --- join ------------------------------------------------------------------------

void Join_Locus(benchmark::State& s) {
  const auto& ps = posixPaths();
  // Pairs each path with its successor; wrapping at kPaths - 1 keeps i + 1 at most 999,999, the
  // last valid index.
  eachPath(s, kPaths - 1, [&](std::size_t i) {
    benchmark::DoNotOptimize(lp::combine(ps[i], ps[i + 1]));
  });
}
void Join_Filesystem(benchmark::State& s) {
  const auto& ps = fsPaths();
  eachPath(s, kPaths - 1, [&](std::size_t i) { benchmark::DoNotOptimize(ps[i] / ps[i + 1]); });
}
void Join_LocusWindows(benchmark::State& s) {
  const auto& ps = windowsPaths();
  eachPath(s, kPaths - 1, [&](std::size_t i) {
    benchmark::DoNotOptimize(lw::combine(ps[i], ps[i + 1]));
  });
}

// --- split into directories ---------------------------------------------------------

void SplitDirectories_Locus(benchmark::State& s) {
  const auto& ps = posixPaths();
  eachPath(s, kPaths, [&](std::size_t i) {
    benchmark::DoNotOptimize(lp::splitDirectories(ps[i]));
  });
}
void SplitDirectories_Filesystem(benchmark::State& s) {
  const auto& ps = fsPaths();
  eachPath(s, kPaths, [&](std::size_t i) {
    // Path iteration yields one element at a time; collecting them matches the vector that
    // Core::splitDirectories returns.
    std::vector<fs::path> parts;
    for (const auto& e : ps[i]) parts.push_back(e);
    benchmark::DoNotOptimize(parts);
  });
}
void SplitDirectories_LocusWindows(benchmark::State& s) {
  const auto& ps = windowsPaths();
  eachPath(s, kPaths, [&](std::size_t i) {
    benchmark::DoNotOptimize(lw::splitDirectories(ps[i]));
  });
}

// --- normalise ---------------------------------------------------------------------

void Normalise_Locus(benchmark::State& s) {
  const auto& ps = posixPaths();
  eachPath(s, kPaths, [&](std::size_t i) { benchmark::DoNotOptimize(lp::normalise(ps[i])); });
}
void Normalise_Filesystem(benchmark::State& s) {
  const auto& ps = fsPaths();
  // Does more than the Core rules: lexically_normal also resolves "..", turning "usr/../lib" into
  // "lib", where Core drops "." and repeated separators but keeps "usr/../lib" as it is.
  eachPath(s, kPaths, [&](std::size_t i) { benchmark::DoNotOptimize(ps[i].lexically_normal()); });
}
void Normalise_LocusWindows(benchmark::State& s) {
  const auto& ps = windowsPaths();
  eachPath(s, kPaths, [&](std::size_t i) { benchmark::DoNotOptimize(lw::normalise(ps[i])); });
}

// --- equality -------------------------------------------------------------------------

void Equality_Locus(benchmark::State& s) {
  const auto& ps = posixPaths();
  eachPath(s, kPaths - 1, [&](std::size_t i) {
    benchmark::DoNotOptimize(lp::equalLocus(ps[i], ps[i + 1]));
  });
}
void Equality_Filesystem(benchmark::State& s) {
  const auto& ps = fsPaths();
  // Compares elements as written, so "usr/./lib" differs from "usr/lib" here, while
  // Core::equalLocus skips "." and finds them equal.
  eachPath(s, kPaths - 1, [&](std::size_t i) { benchmark::DoNotOptimize(ps[i] == ps[i + 1]); });
}
void Equality_LocusWindows(benchmark::State& s) {
  const auto& ps = windowsPaths();
  eachPath(s, kPaths - 1, [&](std::size_t i) {
    // Under the Windows rules equality also ignores letter case, so "Projects" equals "projects".
    benchmark::DoNotOptimize(lw::equalLocus(ps[i], ps[i + 1]));
  });
}

// --- make relative: each path against its own directory --------------------------------

void MakeRelative_Locus(benchmark::State& s) {
  const auto& ps = posixPaths();
  // Static, so the roots are computed once, before the timed loop, and reused when the function is
  // called again.
  static const auto roots = [&] {
    std::vector<std::string> r;
    // The root for "usr/lib/a.c" is "usr/lib", so makeRelative walks both elements and leaves
    // "a.c". A bare "a.c" has the root ".", which does not match its first element, and comes back
    // unchanged.
    for (const auto& p : ps) r.push_back(lp::takeDirectory(p));
    return r;
  }();
  eachPath(s, kPaths, [&](std::size_t i) {
    benchmark::DoNotOptimize(lp::makeRelative(roots[i], ps[i]));
  });
}
void MakeRelative_Filesystem(benchmark::State& s) {
  const auto& ps = fsPaths();
  static const auto roots = [&] {
    std::vector<fs::path> r;
    for (const auto& p : ps) r.push_back(p.parent_path());
    return r;
  }();
  eachPath(s, kPaths, [&](std::size_t i) {
    benchmark::DoNotOptimize(ps[i].lexically_relative(roots[i]));
  });
}
void MakeRelative_LocusWindows(benchmark::State& s) {
  const auto& ps = windowsPaths();
  static const auto roots = [&] {
    std::vector<std::string> r;
    for (const auto& p : ps) r.push_back(lw::takeDirectory(p));
    return r;
  }();
  eachPath(s, kPaths, [&](std::size_t i) {
    benchmark::DoNotOptimize(lw::makeRelative(roots[i], ps[i]));
  });
}

// Benchmarks run in registration order by default, which puts the three variants of an operation
// side by side in the report.
BENCHMARK(FileNameAndExtension_Locus);
BENCHMARK(FileNameAndExtension_Filesystem);
BENCHMARK(FileNameAndExtension_LocusWindows);
BENCHMARK(Join_Locus);
BENCHMARK(Join_Filesystem);
BENCHMARK(Join_LocusWindows);
BENCHMARK(SplitDirectories_Locus);
BENCHMARK(SplitDirectories_Filesystem);
BENCHMARK(SplitDirectories_LocusWindows);
BENCHMARK(Normalise_Locus);
BENCHMARK(Normalise_Filesystem);
BENCHMARK(Normalise_LocusWindows);
BENCHMARK(Equality_Locus);
BENCHMARK(Equality_Filesystem);
BENCHMARK(Equality_LocusWindows);
BENCHMARK(MakeRelative_Locus);
BENCHMARK(MakeRelative_Filesystem);
BENCHMARK(MakeRelative_LocusWindows);

}  // namespace
