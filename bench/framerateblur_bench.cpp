// Correct Frame Rate Blur on 1080p YUYV through the host, plain, SSE2 and AVX2: a
// repeated frame (the full sampled compare, then the blend with its successor)
// and a frame that differs (the compare stops at once, then the copy). Each
// figure is also given as x_memcpy, the time per frame over the time of one
// memcpy of the frame's bytes, both measured in the same benchmark.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "khost/host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kYuyv = 11;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 2;

// Output 1 repeats frame 0 and is blended with frame 2; output 2 is a copy.
void Blur(benchmark::State& state, const char* level, int64_t output) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  khost::Instance blur(*module, module->Find("Correct Frame Rate Blur"));
  khost::MemoryClip clip(30000, 1001);
  clip.Add(kevra_test::SeededImage(kWidth, kHeight, kYuyv, 0));
  clip.Add(clip.At(0).Clone());
  clip.Add(kevra_test::SeededImage(kWidth, kHeight, kYuyv, 1));
  blur.Negotiate(clip.Layout(), 30000, 1001, clip.Count());
  blur.Start();
  kbench::TimeAgainstMemcpy(state, kFrameBytes,
                            [&] { benchmark::DoNotOptimize(blur.Run(output, clip).Planes().data[0]); });
  blur.End();
}

const bool kRegistered = [] {
  for (const char* level : {"plain", "sse2", "avx2"}) {
    const uint32_t flags = khost::CpuFeaturesForLevel(level);
    if (std::string(level) != "plain" && (flags == 0 || (flags & khost::NativeCpuFeatures()) != flags)) continue;
    const std::string at = std::string("/") + level;
    benchmark::RegisterBenchmark(("FrameRateBlur_Repeat1080pYuyv" + at).c_str(),
                                 [level](benchmark::State& s) { Blur(s, level, 1); });
    benchmark::RegisterBenchmark(("FrameRateBlur_Copy1080pYuyv" + at).c_str(),
                                 [level](benchmark::State& s) { Blur(s, level, 2); });
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
