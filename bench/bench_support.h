// What every benchmark shares: its figures as a ratio to a memcpy of the same
// frame bytes, timed in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "khost/host.h"
#include "khost/image.h"
#include "test_images.h"

namespace kbench {

using Clock = std::chrono::steady_clock;

// Seconds of one memcpy of `bytes` bytes: the best of a few rounds, measured once per size.
inline double MemcpySeconds(size_t bytes) {
  static std::map<size_t, double> cache;
  if (auto it = cache.find(bytes); it != cache.end()) return it->second;
  std::vector<uint8_t> from(bytes, 7), to(bytes);
  double best = 1e9;
  for (int round = 0; round < 5; ++round) {
    constexpr int kCopies = 20;
    const auto t0 = Clock::now();
    for (int i = 0; i < kCopies; ++i) {
      std::memcpy(to.data(), from.data(), from.size());
      benchmark::DoNotOptimize(to.data());
      benchmark::ClobberMemory();
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count() / kCopies);
  }
  return cache[bytes] = best;
}

// Times `body` once per iteration and reports it as x_memcpy of a frame of
// `frameBytes`, the mean and (x_memcpy_best) the fastest iteration: on a
// machine that other work shares, the fastest is the one it disturbed least.
template <class Body>
void TimeAgainstMemcpy(benchmark::State& state, size_t frameBytes, Body&& body) {
  const double copy = MemcpySeconds(frameBytes);
  double spent = 0, best = 1e9;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    body();
    benchmark::ClobberMemory();
    const double t = std::chrono::duration<double>(Clock::now() - t0).count();
    spent += t;
    best = std::min(best, t);
  }
  state.counters["x_memcpy"] = spent / static_cast<double>(state.iterations()) / copy;
  state.counters["x_memcpy_best"] = best / copy;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frameBytes));
}

// Bytes of one frame of the format and size, its planes' rows back to back.
inline size_t FrameBytes(int32_t format, int32_t width, int32_t height) {
  size_t n = 0;
  for (const auto& s : khost::PlaneShapes(format, width, height)) n += static_cast<size_t>(s.rowBytes) * s.rows;
  return n;
}

// A started instance's own run entry against a memcpy of `frameBytes`: one Run
// through the host lays out the frames, then the entry alone is timed, without
// the host's copy of an in-place frame.
inline void TimeRunEntry(benchmark::State& state, khost::Module& module, khost::Instance& inst,
                         khost::FrameSource& clip, size_t frameBytes) {
  inst.Run(0, clip);
  const FilterDefinitionRecord* record = inst.Record();
  TimeAgainstMemcpy(state, frameBytes, [&] { record->run(&inst.Activation(), module.Functions()); });
}

// A filter by name with the settings of a script call, at a CPU level, on one
// seeded width x height frame of the format: its run entry against a memcpy of
// `frameBytes`.
inline void TimeFilter(benchmark::State& state, const char* filter, const std::vector<khost::ScriptValue>& settings,
                       const char* level, int32_t format, int32_t width, int32_t height, size_t frameBytes) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  khost::Instance inst(*module, module->Find(filter));
  inst.Script(settings);
  khost::MemoryClip clip(25, 1);
  clip.Add(kevra_test::SeededImage(width, height, format, 0));
  inst.Negotiate(clip.Layout(), 25, 1, clip.Count());
  inst.Start();
  TimeRunEntry(state, *module, inst, clip, frameBytes);
  inst.End();
}

// The baseline itself, listed beside the filters.
inline void Memcpy(benchmark::State& state, size_t frameBytes) {
  std::vector<uint8_t> from(frameBytes, 1), to(frameBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.counters["x_memcpy"] = 1.0;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frameBytes));
}

}  // namespace kbench
