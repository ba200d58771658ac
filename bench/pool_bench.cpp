// Cost of the worker pools: one start-and-wait round of 15 bound workers, back
// to back and after the workers have slept; a banded memory-bound pass over a
// 1080p 4:2:0 frame and a compute-bound pass (a few hundred operations a
// sample) on 1 to 15 threads. Every figure is also given as a ratio to a
// memcpy of the same frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <memory>
#include <vector>

#include "frame/plan_slices.h"
#include "threadpool/pooled_filter.h"
#include "threadpool/thread_pool_manager.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
constexpr size_t kLuma = size_t{kWidth} * kHeight;
constexpr size_t kFrame = kLuma * 3 / 2;

double g_memcpyNs = 0;
double g_oneThreadNs = 0;

struct Frame {
  std::vector<uint8_t> src = std::vector<uint8_t>(kFrame, 7);
  std::vector<uint8_t> dst = std::vector<uint8_t>(kFrame, 0);
};

template <class F>
double TimeLoop(benchmark::State& state, F&& body) {
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    body();
    total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  }
  return total / static_cast<double>(state.iterations());
}

void MemcpyFrame(benchmark::State& state) {
  Frame f;
  g_memcpyNs = TimeLoop(state, [&] {
    std::memcpy(f.dst.data(), f.src.data(), kFrame);
    benchmark::ClobberMemory();
  });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrame));
}
BENCHMARK(MemcpyFrame);

// A private manager over this machine's topology with one registered user.
struct PoolFixture {
  PoolFixture(uint8_t threads) : manager(std::make_unique<ThreadPoolManager>()) {
    manager->EnsurePools();
    manager->GrowPoolsAndRegister(threads, &id);
  }
  ~PoolFixture() {
    manager->UnregisterUser(id);
    manager->FreeWorkersWhenNoUser();
  }
  std::unique_ptr<ThreadPoolManager> manager;
  uint32_t id = 0;
};

void Nothing(ThreadJob*) {}

// Rounds of 15 bound workers with empty jobs, the caller waiting; `pause`
// between rounds (untimed) lets the workers outwait their spin and sleep.
void Rounds15(benchmark::State& state, std::chrono::microseconds pause) {
  constexpr uint8_t kThreads = 15;
  PoolFixture fx(kThreads);
  ThreadJob jobs[kMaxThreadJobs]{};
  for (auto& j : jobs) j.function = &Nothing;
  if (!fx.manager->AcquireAnyPool(fx.id, kThreads, jobs)) {
    state.SkipWithError("no pool of 15 workers on this machine");
    return;
  }
  double total = 0;
  for (auto _ : state) {
    if (pause.count() > 0) {
      state.PauseTiming();
      std::this_thread::sleep_for(pause);
      state.ResumeTiming();
    }
    const auto t0 = std::chrono::steady_clock::now();
    fx.manager->StartJobs(fx.id);
    fx.manager->WaitForJobs(fx.id);
    const auto t1 = std::chrono::steady_clock::now();
    total += std::chrono::duration<double, std::nano>(t1 - t0).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  fx.manager->ReleasePools(fx.id, false);
  const double ns = total / static_cast<double>(state.iterations());
  state.counters["us_per_round"] = ns / 1000.0;
  state.counters["x_memcpy"] = g_memcpyNs > 0 ? ns / g_memcpyNs : 0;
}

void StartAndWait15(benchmark::State& state) { Rounds15(state, std::chrono::microseconds(0)); }
BENCHMARK(StartAndWait15)->UseManualTime();

// As between the frames of a run: each round pays for waking the workers.
void StartAndWait15AfterSleep(benchmark::State& state) { Rounds15(state, std::chrono::microseconds(2000)); }
BENCHMARK(StartAndWait15AfterSleep)->UseManualTime();

struct Band : SliceRecord {};

// Memory-bound: each sample of the 4:2:0 frame read once and written once.
void CopyRows(Frame& f, const Band& b) {
  const uint8_t* s = f.src.data();
  uint8_t* d = f.dst.data();
  for (int32_t y = b.sourceFirstRow; y < b.sourceEndRow; ++y) {
    const uint8_t* in = s + size_t(y) * kWidth;
    uint8_t* out = d + size_t(y) * kWidth;
    for (int32_t x = 0; x < kWidth; ++x) out[x] = static_cast<uint8_t>(in[x] + 1);
  }
  for (int plane = 0; plane < 2; ++plane) {
    const size_t base = kLuma + plane * (kLuma / 4);
    for (int32_t y = b.sourceFirstChromaRow; y < b.sourceEndChromaRow; ++y) {
      const uint8_t* in = s + base + size_t(y) * (kWidth / 2);
      uint8_t* out = d + base + size_t(y) * (kWidth / 2);
      for (int32_t x = 0; x < kWidth / 2; ++x) out[x] = static_cast<uint8_t>(in[x] + 1);
    }
  }
}

// Compute-bound: 64 rounds of a multiply-add chain per luma sample, so the
// speed-up shows the pool itself, not the memory bus.
constexpr int kRoundsPerSample = 64;
void ComputeRows(Frame& f, const Band& b) {
  const uint8_t* s = f.src.data();
  uint8_t* d = f.dst.data();
  for (int32_t y = b.sourceFirstRow; y < b.sourceEndRow; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      uint32_t v = s[size_t(y) * kWidth + x];
      for (int r = 0; r < kRoundsPerSample; ++r) v = v * 1664525u + 1013904223u;
      d[size_t(y) * kWidth + x] = static_cast<uint8_t>(v >> 24);
    }
  }
}

template <void (*Rows)(Frame&, const Band&)>
struct PassJob {
  Frame* frame;
  Band bands[kMaxSlices];
  static void Run(ThreadJob* job) {
    auto* self = static_cast<PassJob*>(job->context);
    Rows(*self->frame, self->bands[job->threadIndex]);
  }
};

// One frame as a pooled filter's Run does it: one acquisition, the workers on
// every band but the last, the calling thread on that one, then release.
template <void (*Rows)(Frame&, const Band&)>
void PooledPass(benchmark::State& state, double& oneThreadNs) {
  const auto threads = static_cast<uint8_t>(state.range(0));
  Frame frame;
  PassJob<Rows> job{&frame, {}};
  const uint8_t count = PlanSlices(job.bands, threads, threads, kWidth, kHeight, 1, 1, RowRule::Planar, 8);
  std::unique_ptr<ThreadPoolManager> manager;
  PoolMembership membership;
  if (count > 1) {
    manager = std::make_unique<ThreadPoolManager>();
    manager->EnsurePools();
    SetPoolManagerForTesting(manager.get());
  }
  membership.SetUp(&job, &PassJob<Rows>::Run);
  SetPoolManagerForTesting(nullptr);
  const double ns = TimeLoop(state, [&] {
    PoolRun run(membership, count);
    run.Pass(1);
    benchmark::ClobberMemory();
  });
  membership.Leave();
  if (threads == 1) oneThreadNs = ns;
  state.counters["bands"] = count;
  state.counters["speedup"] = oneThreadNs > 0 ? oneThreadNs / ns : 0;
  state.counters["x_memcpy"] = g_memcpyNs > 0 ? ns / g_memcpyNs : 0;
}

double g_computeOneThreadNs = 0;
void Banded1080p(benchmark::State& state) {
  PooledPass<&CopyRows>(state, g_oneThreadNs);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFrame));
}
BENCHMARK(Banded1080p)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseRealTime();

void ComputeBound1080p(benchmark::State& state) { PooledPass<&ComputeRows>(state, g_computeOneThreadNs); }
BENCHMARK(ComputeBound1080p)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(15)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
