// Falkin's operations beside the raw system calls on the same kind of named
// semaphore, and the latency of an interrupt.
//
//   falkin_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "falkin/semaphore.hpp"
#include "interruptible_wait.hpp"

namespace {

std::string benchName(const char* tag) {
  return "falkin_bench_" + std::to_string(::getpid()) + "_" + tag;
}

// A named semaphore made and removed through the system calls alone.
class RawSem {
 public:
  explicit RawSem(const char* tag) : name_(benchName(tag)) {
    sem_ = ::sem_open(name_.c_str(), O_CREAT | O_EXCL, 0600, 0u);
    if (sem_ == SEM_FAILED) throw std::runtime_error("sem_open failed");
  }
  ~RawSem() {
    ::sem_close(sem_);
    ::sem_unlink(name_.c_str());
  }
  sem_t* get() const { return sem_; }

 private:
  std::string name_;
  sem_t* sem_;
};

struct FalkinSem {
  explicit FalkinSem(const char* tag)
      : sem(falkin::createSemaphore(falkin::SemaphoreName(benchName(tag)), 0)) {}
  ~FalkinSem() { falkin::destroySemaphore(sem); }
  falkin::Semaphore sem;
};

void BM_Raw_PostWait(benchmark::State& state) {
  RawSem s("raw");
  for (auto _ : state) {
    ::sem_post(s.get());
    ::sem_wait(s.get());
  }
}
BENCHMARK(BM_Raw_PostWait);

void BM_Falkin_ReleaseWait(benchmark::State& state) {
  FalkinSem s("falkin");
  for (auto _ : state) {
    falkin::releaseSemaphore(s.sem, 1);
    falkin::waitOnSemaphore(s.sem);
  }
}
BENCHMARK(BM_Falkin_ReleaseWait);

void BM_Raw_PostTryWait(benchmark::State& state) {
  RawSem s("rawtry");
  for (auto _ : state) {
    ::sem_post(s.get());
    benchmark::DoNotOptimize(::sem_trywait(s.get()));
  }
}
BENCHMARK(BM_Raw_PostTryWait);

void BM_Falkin_ReleaseTryWait(benchmark::State& state) {
  FalkinSem s("falkintry");
  for (auto _ : state) {
    falkin::releaseSemaphore(s.sem, 1);
    benchmark::DoNotOptimize(falkin::tryWaitOnSemaphore(s.sem));
  }
}
BENCHMARK(BM_Falkin_ReleaseTryWait);

// n units given back at once, then taken one by one.
void BM_Raw_PostN(benchmark::State& state) {
  RawSem s("rawn");
  const auto n = state.range(0);
  for (auto _ : state) {
    for (int64_t i = 0; i < n; ++i) ::sem_post(s.get());
    for (int64_t i = 0; i < n; ++i) ::sem_wait(s.get());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Raw_PostN)->Arg(1000);

void BM_Falkin_ReleaseN(benchmark::State& state) {
  FalkinSem s("falkinn");
  const auto n = state.range(0);
  for (auto _ : state) {
    falkin::releaseSemaphore(s.sem, n);
    for (int64_t i = 0; i < n; ++i) falkin::waitOnSemaphore(s.sem);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Falkin_ReleaseN)->Arg(1000);

// Two threads handing one unit back and forth: the blocking path.
template <class Give, class Take>
void pingPong(benchmark::State& state, Give give, Take take) {
  std::atomic<bool> done{false};
  std::thread other([&] {
    for (;;) {
      take(0);
      if (done.load(std::memory_order_relaxed)) break;
      give(1);
    }
  });
  for (auto _ : state) {
    give(0);
    take(1);
  }
  done = true;
  give(0);
  other.join();
}

void BM_Raw_ThreadPingPong(benchmark::State& state) {
  RawSem a("rawa"), b("rawb");
  sem_t* s[2] = {a.get(), b.get()};
  pingPong(state, [&](int i) { ::sem_post(s[i]); }, [&](int i) { ::sem_wait(s[i]); });
}
BENCHMARK(BM_Raw_ThreadPingPong)->UseRealTime();

void BM_Falkin_ThreadPingPong(benchmark::State& state) {
  FalkinSem a("falkina"), b("falkinb");
  falkin::Semaphore s[2] = {a.sem, b.sem};
  pingPong(state, [&](int i) { falkin::releaseSemaphore(s[i], 1); },
           [&](int i) { falkin::waitOnSemaphore(s[i]); });
}
BENCHMARK(BM_Falkin_ThreadPingPong)->UseRealTime();

// Another process handing one unit back and forth.  The child is forked before
// any waiter thread of the later benchmarks exists.
template <class Give, class Take>
void processPingPong(benchmark::State& state, Give give, Take take) {
  pid_t child = ::fork();
  if (child == 0) {
    for (;;) {
      take(0);
      give(1);
    }
  }
  for (auto _ : state) {
    give(0);
    take(1);
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

void BM_Raw_ProcessPingPong(benchmark::State& state) {
  RawSem a("rawpa"), b("rawpb");
  sem_t* s[2] = {a.get(), b.get()};
  processPingPong(state, [&](int i) { ::sem_post(s[i]); }, [&](int i) { ::sem_wait(s[i]); });
}
BENCHMARK(BM_Raw_ProcessPingPong)->UseRealTime();

void BM_Falkin_ProcessPingPong(benchmark::State& state) {
  FalkinSem a("falkinpa"), b("falkinpb");
  falkin::Semaphore s[2] = {a.sem, b.sem};
  processPingPong(state, [&](int i) { falkin::releaseSemaphore(s[i], 1); },
                  [&](int i) { falkin::waitOnSemaphore(s[i]); });
}
BENCHMARK(BM_Falkin_ProcessPingPong)->UseRealTime();

// One interruptible wait that a release ends: thread start, wait, handler.
void BM_Falkin_InterruptibleWaitReleased(benchmark::State& state) {
  FalkinSem s("fork");
  for (auto _ : state) {
    std::promise<void> handled;
    (void)falkin::forkWaitOnSemaphoreInterruptible(s.sem, [&](falkin::WaitOutcome) { handled.set_value(); });
    falkin::releaseSemaphore(s.sem, 1);
    handled.get_future().wait();
  }
}
BENCHMARK(BM_Falkin_InterruptibleWaitReleased)->UseRealTime();

using Clock = std::chrono::steady_clock;

// Until `n` threads sleep on the semaphore: a waiter that is still starting
// would measure the thread start, not the interrupt.
void awaitSleepers(const falkin::Semaphore& s, std::uint32_t n) {
  while (falkin::detail::sleepingWaiters(s.semaphore().get()) < n)
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

// The p50, p99 and largest of a run's latencies, in microseconds.
void reportLatencies(benchmark::State& state, std::vector<double> us, const std::string& what) {
  if (us.empty()) return;
  std::sort(us.begin(), us.end());
  auto at = [&](double q) { return us[static_cast<std::size_t>(q * static_cast<double>(us.size() - 1))]; };
  state.counters[what + "_p50_us"] = at(0.50);
  state.counters[what + "_p99_us"] = at(0.99);
  state.counters[what + "_max_us"] = us.back();
}

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// From the interrupt call until the handler runs, and until the interrupt
// returns, with the waiter asleep.
void BM_Falkin_InterruptLatency(benchmark::State& state) {
  FalkinSem s("interrupt");
  std::vector<double> toHandler, toReturn;
  for (auto _ : state) {
    std::promise<Clock::time_point> handled;
    falkin::WaitId id = falkin::forkWaitOnSemaphoreInterruptible(
        s.sem, [&](falkin::WaitOutcome) { handled.set_value(Clock::now()); });
    awaitSleepers(s.sem, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // as long as the peer's
    auto start = Clock::now();
    falkin::interruptWaitOnSemaphore(id);
    auto returned = Clock::now();
    auto ran = handled.get_future().get();
    state.SetIterationTime(std::chrono::duration<double>(ran - start).count());
    toHandler.push_back(microseconds(ran - start));
    toReturn.push_back(microseconds(returned - start));
  }
  reportLatencies(state, toHandler, "handler");
  reportLatencies(state, toReturn, "return");
}
BENCHMARK(BM_Falkin_InterruptLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

// The floor for the figure above: a post that wakes a thread asleep in the
// raw wait, until that thread runs.
void BM_Raw_WakeLatency(benchmark::State& state) {
  RawSem go("wake"), back("wakeback");
  std::atomic<Clock::time_point> woke{};
  std::atomic<bool> done{false};
  std::thread sleeper([&] {
    for (;;) {
      ::sem_wait(go.get());
      woke.store(Clock::now());
      if (done) break;
      ::sem_post(back.get());
    }
  });
  std::vector<double> toWake;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let it fall asleep
    auto start = Clock::now();
    ::sem_post(go.get());
    ::sem_wait(back.get());
    auto ran = woke.load();
    state.SetIterationTime(std::chrono::duration<double>(ran - start).count());
    toWake.push_back(microseconds(ran - start));
  }
  done = true;
  ::sem_post(go.get());
  sleeper.join();
  reportLatencies(state, toWake, "wake");
}
BENCHMARK(BM_Raw_WakeLatency)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

// Waiters that nothing releases, over ten seconds: the process's CPU time as a
// share of one core, and its context switches per second (each a wake-up).
void BM_Falkin_IdleWaiters(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  FalkinSem s("idle");
  std::atomic<int> ended{0};
  std::vector<falkin::WaitId> ids;
  for (int i = 0; i < n; ++i)
    ids.push_back(falkin::forkWaitOnSemaphoreInterruptible(s.sem, [&](falkin::WaitOutcome) { ++ended; }));
  awaitSleepers(s.sem, static_cast<std::uint32_t>(n));
  double cpuShare = 0, wakeups = 0;
  for (auto _ : state) {
    auto cpuSeconds = [] {
      timespec t{};
      ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    };
    auto switches = [] {
      rusage u{};
      ::getrusage(RUSAGE_SELF, &u);
      return static_cast<double>(u.ru_nvcsw + u.ru_nivcsw);
    };
    double cpu0 = cpuSeconds(), sw0 = switches();
    auto wall0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    cpuShare = (cpuSeconds() - cpu0) / wall;
    wakeups = (switches() - sw0) / wall;
  }
  state.counters["cpu_share_of_one_core"] = cpuShare;
  state.counters["wakeups_per_s"] = wakeups;
  for (const falkin::WaitId& id : ids) falkin::interruptWaitOnSemaphore(id);
  while (ended.load() < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
BENCHMARK(BM_Falkin_IdleWaiters)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
