// AutoYUY2 on 1080p 4:2:0 through the host: into each output (YUY2, UYVY,
// planar 4:2:2) in progressive and interlaced mode at each CPU level, the
// automatic and test modes (plain kernels at every level), and 16-bit 4:2:0
// into 16-bit planar 4:2:2; on one thread and pooled, each as a ratio to a
// memcpy of the output frame measured in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_support.h"
#include "khost/host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

size_t FrameBytes(int32_t format) { return kbench::FrameBytes(format, kWidth, kHeight); }

void RunAutoYUY2(benchmark::State& state, int32_t source, int output, int mode, bool pooled, const char* level) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  khost::Instance inst(*module, module->Find("AutoYUY2"));
  inst.Script({output, mode, 4, pooled ? 1 : 0});
  khost::MemoryClip clip(25, 1);
  clip.Add(kevra_test::SeededImage(kWidth, kHeight, source, 0));
  inst.Negotiate(clip.Layout(), 25, 1, clip.Count());
  inst.Start();
  kbench::TimeRunEntry(state, *module, inst, clip, FrameBytes(inst.DestinationLayout().format));
  inst.End();
}

const char* const kOutputs[] = {"YUY2", "UYVY", "planar422"};
const char* const kLevels[] = {"plain", "sse2", "avx", "avx2"};

void Register(const std::string& name, int32_t source, int output, int mode, const char* level) {
  for (bool pooled : {false, true}) {
    const std::string n = name + (pooled ? "/pooled" : "/1thread");
    benchmark::RegisterBenchmark(n.c_str(), [=](benchmark::State& s) {
      RunAutoYUY2(s, source, output, mode, pooled, level);
    })->UseRealTime();
  }
}

const bool kRegistered = [] {
  const uint32_t native = khost::NativeCpuFeatures();
  benchmark::RegisterBenchmark("Memcpy/1080p422", [](benchmark::State& s) { kbench::Memcpy(s, FrameBytes(14)); });
  for (const char* level : kLevels) {
    const uint32_t flags = khost::CpuFeaturesForLevel(level);
    if (std::string(level) != "plain" && (flags & native) != flags) continue;
    for (int output = 0; output < 3; ++output)
      for (int mode = 0; mode < 2; ++mode)
        Register(std::string("AutoYUY2/1080p420to") + kOutputs[output] + (mode ? "/interlaced/" : "/progressive/") +
                     level,
                 15, output, mode, level);
  }
  for (int mode : {2, 3})
    for (int output = 0; output < 3; ++output)
      Register(std::string("AutoYUY2/1080p420to") + kOutputs[output] + (mode == 2 ? "/automatic" : "/test"), 15,
               output, mode, "native");
  benchmark::RegisterBenchmark("Memcpy/1080p422p16", [](benchmark::State& s) { kbench::Memcpy(s, FrameBytes(59)); });
  for (const char* level : kLevels) {
    const uint32_t flags = khost::CpuFeaturesForLevel(level);
    if (std::string(level) != "plain" && (flags & native) != flags) continue;
    for (int mode = 0; mode < 2; ++mode)
      Register(std::string("AutoYUY2/1080p420p16to422p16") + (mode ? "/interlaced/" : "/progressive/") + level, 60,
               2, mode, level);
  }
  Register("AutoYUY2/1080p420p16to422p16/automatic", 60, 2, 2, "native");
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
