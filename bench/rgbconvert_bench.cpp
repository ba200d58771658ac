// RGBConvert on 1080p through the host: RGB32 to 4:2:0 and 4:2:0 to RGB32 at
// each CPU level, on one thread and over the pools, each also as a ratio to a
// memcpy of the RGB32 frame measured in the same run.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "bench_support.h"
#include "khost/host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

size_t FrameBytes(int32_t format) { return kbench::FrameBytes(format, kWidth, kHeight); }

void RunRgbConvert(benchmark::State& state, int32_t source, int output, bool pooled, const char* level) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  khost::Instance inst(*module, module->Find("RGBConvert"));
  inst.Script({1, 0, output, 0, pooled ? 1 : 0});
  khost::MemoryClip clip(25, 1);
  clip.Add(kevra_test::SeededImage(kWidth, kHeight, source, 0));
  inst.Negotiate(clip.Layout(), 25, 1, clip.Count());
  inst.Start();
  kbench::TimeRunEntry(state, *module, inst, clip, FrameBytes(8));
  inst.End();
}

const char* const kLevels[] = {"plain", "sse2", "sse41", "avx", "avx2"};

const bool kRegistered = [] {
  const uint32_t native = khost::NativeCpuFeatures();
  benchmark::RegisterBenchmark("Memcpy/1080pRGB32", [](benchmark::State& s) { kbench::Memcpy(s, FrameBytes(8)); });
  for (const char* level : kLevels) {
    const uint32_t flags = khost::CpuFeaturesForLevel(level);
    if (std::string(level) != "plain" && (flags & native) != flags) continue;
    for (const auto& [source, name] : {std::pair{8, "RGB32to420"}, std::pair{15, "420toRGB32"}})
      for (bool pooled : {false, true}) {
        const int32_t f = source;
        const std::string n =
            std::string("RGBConvert/1080p") + name + "/" + level + (pooled ? "/pooled" : "/1thread");
        benchmark::RegisterBenchmark(n.c_str(), [f, pooled, level](benchmark::State& s) {
          RunRgbConvert(s, f, 3, pooled, level);
        })->UseRealTime();
      }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
