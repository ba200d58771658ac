// Median on 1080p frames through the host: the 3x3 square (the default), the
// squares of radius 5 and 50 and the 31-sample lines, on one thread and over
// the pools, at each CPU level for the 3x3; RGB32 and YUYV add their split and
// merge. Every figure also as a ratio to a memcpy of the same frame measured
// in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "khost/host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

size_t FrameBytes(int32_t format) { return kbench::FrameBytes(format, kWidth, kHeight); }

void RunMedian(benchmark::State& state, int32_t format, int window, int radius, bool pooled, const char* level) {
  kbench::TimeFilter(state, "Median", {radius, radius, radius, 10, 10, 10, 0, window, 0, 0, 0, 0, pooled ? 1 : 0},
                     level, format, kWidth, kHeight, FrameBytes(format));
}

const bool kRegistered = [] {
  const uint32_t native = khost::NativeCpuFeatures();
  const auto has = [&](const char* level) {
    const uint32_t flags = khost::CpuFeaturesForLevel(level);
    return std::string(level) == "plain" || (flags & native) == flags;
  };
  struct Case {
    int32_t format;
    const char* name;
    int window, radius;
    bool everyLevel;
  };
  const Case cases[] = {
      {15, "420", 1, 1, true},       {15, "420", 1, 5, false},      {15, "420", 1, 50, false},
      {15, "420", 2, 15, false},     {15, "420", 3, 15, false},     {15, "420", 2, 50, false},
      {15, "420", 3, 50, false},     {8, "RGB32", 1, 1, false},     {11, "YUYV", 1, 1, false},
  };
  for (const auto& [format, name] : {std::pair{15, "420"}, std::pair{8, "RGB32"}, std::pair{11, "YUYV"}}) {
    const int32_t f = format;
    benchmark::RegisterBenchmark((std::string("Memcpy/1080p") + name).c_str(),
                                 [f](benchmark::State& s) { kbench::Memcpy(s, FrameBytes(f)); });
  }
  for (const Case& c : cases) {
    for (const char* level : {"plain", "sse2", "avx", "avx2"}) {
      if (!has(level) || (!c.everyLevel && std::string(level) != "avx2" && has("avx2"))) continue;
      for (bool pooled : {false, true}) {
        const char* windows[] = {"", "square", "horizontal", "vertical"};
        const std::string n = std::string("Median/1080p") + c.name + "/" + windows[c.window] + "/r" +
                              std::to_string(c.radius) + "/" + level + (pooled ? "/pooled" : "/1thread");
        benchmark::RegisterBenchmark(n.c_str(), [c, level, pooled](benchmark::State& s) {
          RunMedian(s, c.format, c.window, c.radius, pooled, level);
        })->UseRealTime()->Unit(benchmark::kMillisecond);
      }
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
