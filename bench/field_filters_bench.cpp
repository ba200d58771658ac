// FieldShift and Cross-Conversion Correction on 1080p 4:2:0 through the host,
// and Cross-Conversion Correction's packed path on 1080p YUYV and UYVY, at each
// CPU level; every figure also as a ratio to a memcpy of the same frame
// measured in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "khost/host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFormat = 15, kYuyv = 11, kUyvy = 10;
// The cast makes the whole product size_t arithmetic: 1920 * 1080 * 3 / 2 = 3,110,400 bytes, one
// luma byte per pixel plus two quarter-size chroma planes.
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 3 / 2;

size_t FrameBytes(int32_t format) { return kbench::FrameBytes(format, kWidth, kHeight); }

// Times the host's whole Run, not the filter's bare run entry, so the ratio includes whatever the
// host does around the filter. `frame` is the output frame requested in every iteration.
void RunFilter(benchmark::State& state, const char* filter, std::vector<khost::ScriptValue> settings,
               const char* level, int64_t frame, int32_t format = kFormat) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  khost::Instance inst(*module, module->Find(filter));
  inst.Script(settings);
  khost::MemoryClip clip(25, 1);
  clip.Add(kevra_test::SeededImage(kWidth, kHeight, format, 0));
  // A different seed gives the second frame other content than the first.
  clip.Add(kevra_test::SeededImage(kWidth, kHeight, format, 1));
  inst.Negotiate(clip.Layout(), 25, 1, clip.Count());
  inst.Start();
  // Handing the output's data pointer to DoNotOptimize keeps the result in use. The memcpy
  // baseline is taken before the timed loop starts.
  kbench::TimeAgainstMemcpy(state, FrameBytes(format), [&] { benchmark::DoNotOptimize(inst.Run(frame, clip).Planes().data[0]); });
  inst.End();
}

void BM_Memcpy1080p420(benchmark::State& state) { kbench::Memcpy(state, kFrameBytes); }
BENCHMARK(BM_Memcpy1080p420);
// Also the baseline for UYVY, which packs the same two bytes per pixel.
void BM_Memcpy1080pPacked(benchmark::State& state) { kbench::Memcpy(state, FrameBytes(kYuyv)); }
BENCHMARK(BM_Memcpy1080pPacked);

const char* const kLevels[] = {"plain", "sse2", "sse41", "avx", "avx2"};

// Registers each filter at each level this processor has.
const bool kRegistered = [] {
  const uint32_t native = khost::NativeCpuFeatures();
  for (const char* level : kLevels) {
    const uint32_t flags = khost::CpuFeaturesForLevel(level);
    // A level runs only if the processor has all of its flags: needing 0b110 with 0b010 present
    // leaves 0b010, so it is skipped. Plain is exempt.
    if (std::string(level) != "plain" && (flags & native) != flags) continue;
    const std::string at = std::string("/") + level;
    benchmark::RegisterBenchmark(("FieldShift_Weave" + at).c_str(), [level](benchmark::State& s) {
      RunFilter(s, "FieldShift", {1, 0, std::string()}, level, 1);
    });
    // Same settings as the weave run; only the requested frame differs, 0 instead of 1.
    benchmark::RegisterBenchmark(("FieldShift_Frame0Blend" + at).c_str(), [level](benchmark::State& s) {
      RunFilter(s, "FieldShift", {1, 0, std::string()}, level, 0);
    });
    benchmark::RegisterBenchmark(("CrossConversionCorrection" + at).c_str(), [level](benchmark::State& s) {
      RunFilter(s, "Cross-Conversion Correction", {0}, level, 0);
    });
    for (const auto& [format, name] : {std::pair{kYuyv, "YUYV"}, std::pair{kUyvy, "UYVY"}}) {
      // A plain copy, because C++17 lambdas cannot capture a structured binding.
      const int32_t f = format;
      benchmark::RegisterBenchmark((std::string("CrossConversionCorrection_") + name + at).c_str(),
                                   [level, f](benchmark::State& s) {
                                     RunFilter(s, "Cross-Conversion Correction", {0}, level, 0, f);
                                   });
    }
  }
  // The value is only a carrier: initialising it registers the benchmarks before main runs them.
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
