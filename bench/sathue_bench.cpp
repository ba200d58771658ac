// Sat/Hue/Bright/Contr on 1080p 4:2:0 and RGB32 through the host, in one band
// and over the pool, at each CPU level; every figure also as a ratio to
// a memcpy of the same frame measured in the same run. The frame is adjusted
// in place again on every run, which costs the same lookups each time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "khost/host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kYuv420 = 15, kRgb32 = 8;

size_t FrameBytes(int32_t format) {
  size_t n = 0;
  for (const auto& s : khost::PlaneShapes(format, kWidth, kHeight)) n += static_cast<size_t>(s.rowBytes) * s.rows;
  return n;
}

// sat, hue, bright, contrast, black and white, full range, range mode, matrix, MT, automatic.
std::vector<khost::ScriptValue> Settings(int sat, int hue, int bw, int mt) {
  return {sat, hue, 10, 20, bw, 0, 1, 1, mt, 0};
}

void RunFilter(benchmark::State& state, int32_t format, std::vector<khost::ScriptValue> settings, const char* level) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  khost::Instance inst(*module, module->Find("Sat/Hue/Bright/Contr"));
  inst.Script(settings);
  khost::MemoryClip clip(25, 1);
  clip.Add(kevra_test::SeededImage(kWidth, kHeight, format, 0));
  inst.Negotiate(clip.Layout(), 25, 1, clip.Count());
  inst.Start();
  kbench::TimeAgainstMemcpy(state, FrameBytes(format),
                            [&] { benchmark::DoNotOptimize(inst.Run(0, clip).Planes().data[0]); });
  inst.End();
}

void BM_Memcpy1080p420(benchmark::State& state) { kbench::Memcpy(state, FrameBytes(kYuv420)); }
BENCHMARK(BM_Memcpy1080p420);
void BM_Memcpy1080pRgb32(benchmark::State& state) { kbench::Memcpy(state, FrameBytes(kRgb32)); }
BENCHMARK(BM_Memcpy1080pRgb32);

const char* const kLevels[] = {"plain", "sse2", "avx", "avx2"};

const bool kRegistered = [] {
  for (int mt : {0, 1}) {
    const std::string threads = mt ? "/pooled" : "/single";
    const auto add = [&](const std::string& name, int32_t format, std::vector<khost::ScriptValue> s, const char* level) {
      benchmark::RegisterBenchmark((name + threads).c_str(),
                                   [format, s, level](benchmark::State& st) { RunFilter(st, format, s, level); });
    };
    const uint32_t native = khost::NativeCpuFeatures();
    for (const char* level : kLevels) {
      const uint32_t flags = khost::CpuFeaturesForLevel(level);
      if (std::string(level) != "plain" && (flags & native) != flags) continue;
      add(std::string("SatHue_420_SatBrightContr_") + level, kYuv420, Settings(30, 0, 0, mt), level);
      add(std::string("SatHue_420_Hue_") + level, kYuv420, Settings(30, 45, 0, mt), level);
      add(std::string("SatHue_420_BlackWhite_") + level, kYuv420, Settings(0, 0, 1, mt), level);
      add(std::string("SatHue_Rgb32_") + level, kRgb32, Settings(30, 0, 0, mt), level);
      add(std::string("SatHue_Rgb32Grey_") + level, kRgb32, Settings(0, 0, 1, mt), level);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
