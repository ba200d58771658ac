// ColorSpaceConvert, BT.709 to BT.601 limited, on 1080p 4:2:0 and planar
// 4:2:2 through the host: each CPU level on one thread and over the pools,
// each figure also as a ratio to a memcpy of the same frame in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "khost/host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

size_t FrameBytes(int32_t format) { return kbench::FrameBytes(format, kWidth, kHeight); }

void RunConvert(benchmark::State& state, int32_t format, bool pooled, const char* level) {
  auto module =
      khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  khost::Instance inst(*module, module->Find("ColorSpaceConvert"));
  inst.Script({0, 1, 0, 0, pooled ? 1 : 0});
  khost::MemoryClip clip(25, 1);
  clip.Add(kevra_test::SeededImage(kWidth, kHeight, format, 0));
  inst.Negotiate(clip.Layout(), 25, 1, clip.Count());
  inst.Start();
  // In place (4:2:2) the entry converts its own output again, at the same cost.
  kbench::TimeRunEntry(state, *module, inst, clip, FrameBytes(format));
  inst.End();
}

const bool kRegistered = [] {
  const uint32_t native = khost::NativeCpuFeatures();
  for (const auto& [format, name] : {std::pair{15, "420"}, std::pair{14, "422"}}) {
    const int32_t f = format;
    benchmark::RegisterBenchmark((std::string("Memcpy/1080p") + name).c_str(),
                                 [f](benchmark::State& s) { kbench::Memcpy(s, FrameBytes(f)); });
    for (const char* level : {"plain", "sse2", "avx", "avx2"}) {
      const uint32_t flags = khost::CpuFeaturesForLevel(level);
      if (std::string(level) != "plain" && (flags & native) != flags) continue;
      for (bool pooled : {false, true}) {
        const std::string n = std::string("ColorSpaceConvert/1080p") + name + "/709to601/" + level +
                              (pooled ? "/pooled" : "/1thread");
        benchmark::RegisterBenchmark(n.c_str(), [f, pooled, level](benchmark::State& s) {
          RunConvert(s, f, pooled, level);
        })->UseRealTime();
      }
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
