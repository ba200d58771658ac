// AddBorder, WideSreen and ChromaShift on 1080p frames through the host, at
// the CPU levels their kernels have; the filter's own entry is timed, without
// the host's copy of an in-place frame, and every figure is also a ratio to a
// memcpy of the 1080p frame measured in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "khost/host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

size_t FrameBytes(int32_t format) { return kbench::FrameBytes(format, kWidth, kHeight); }

// `width` x 1080 source frames; the ratio is to a memcpy of the 1080p frame of the format.
void RunFilter(benchmark::State& state, const char* filter, std::vector<khost::ScriptValue> settings,
               const char* level, int32_t format, int32_t width = kWidth) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  khost::Instance inst(*module, module->Find(filter));
  inst.Script(settings);
  khost::MemoryClip clip(25, 1);
  clip.Add(kevra_test::SeededImage(width, kHeight, format, 0));
  inst.Negotiate(clip.Layout(), 25, 1, clip.Count());
  inst.Start();
  kbench::TimeRunEntry(state, *module, inst, clip, FrameBytes(format));
  inst.End();
}

bool Have(const char* level) {
  const uint32_t flags = khost::CpuFeaturesForLevel(level);
  return std::string(level) == "plain" || (flags & khost::NativeCpuFeatures()) == flags;
}

const bool kRegistered = [] {
  for (const auto& [format, name] : {std::pair{15, "420"}, std::pair{11, "YUYV"}, std::pair{8, "RGB32"}}) {
    const int32_t f = format;
    benchmark::RegisterBenchmark((std::string("Memcpy/1080p") + name).c_str(),
                                 [f](benchmark::State& s) { kbench::Memcpy(s, FrameBytes(f)); });
  }
  // 1440 x 1080 pillarboxed to 1920 x 1080.
  for (const auto& [format, name] : {std::pair{15, "420"}, std::pair{8, "RGB32"}}) {
    const int32_t f = format;
    benchmark::RegisterBenchmark((std::string("AddBorder_Pillarbox/") + name).c_str(), [f](benchmark::State& s) {
      RunFilter(s, "AddBorder", {0, 0, 240, 240, 0, 0, 0}, "native", f, 1440);
    });
  }
  for (const char* level : {"plain", "avx2"}) {
    if (!Have(level)) continue;
    const std::string at = std::string("/") + level;
    // A 2.39:1 picture's bands, and the whole frame as the bottom band.
    benchmark::RegisterBenchmark(("WideSreen_Letterbox" + at).c_str(), [level](benchmark::State& s) {
      RunFilter(s, "WideSreen", {140, 140}, level, 8);
    });
    benchmark::RegisterBenchmark(("WideSreen_WholeFrame" + at).c_str(), [level](benchmark::State& s) {
      RunFilter(s, "WideSreen", {0, kHeight}, level, 8);
    });
  }
  const std::vector<khost::ScriptValue> defaults = {1, 1, 7, 1, 1, 7, 0, 1, 0, 0, 1, 0};
  const std::vector<khost::ScriptValue> both = {1, 1, 7, 1, 0, 3, 1, 1, 2, 1, 0, 2};
  for (const char* level : {"plain", "sse2", "sse41", "avx2"}) {
    if (!Have(level)) continue;
    const std::string at = std::string("/") + level;
    benchmark::RegisterBenchmark(("ChromaShift_420" + at).c_str(),
                                 [level, defaults](benchmark::State& s) { RunFilter(s, "ChromaShift", defaults, level, 15); });
    benchmark::RegisterBenchmark(("ChromaShift_420_AcrossAndDown" + at).c_str(),
                                 [level, both](benchmark::State& s) { RunFilter(s, "ChromaShift", both, level, 15); });
    benchmark::RegisterBenchmark(("ChromaShift_YUYV" + at).c_str(),
                                 [level, defaults](benchmark::State& s) { RunFilter(s, "ChromaShift", defaults, level, 11); });
    benchmark::RegisterBenchmark(("ChromaShift_RGB32" + at).c_str(),
                                 [level, defaults](benchmark::State& s) { RunFilter(s, "ChromaShift", defaults, level, 8); });
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
