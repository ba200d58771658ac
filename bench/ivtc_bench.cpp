// IVTC's analysis of one source frame as the history runs it for every frame
// that enters it: the RGB32 copy (and the 720x480 copy of a large 4:2:0
// frame), the frame's own comb measurement, and its pairing with the frame
// before (the woven pair's comb measurement and the three field SADs), under
// one acquisition of the pool. 1080p and 720x480 4:2:0 at each CPU level, on
// one thread and over the pools; every figure also as a ratio to a memcpy of
// the same frame in the same run, and at the end the pooled speed-up.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "filters/ivtc/ivtc/ivtc_filter.h"
#include "frame/entries.h"
#include "khost/host.h"

extern FilterDefinitionBlock gIVTCDefinition;

namespace {

struct Size {
  const char* name;
  int32_t width, height;
};
constexpr Size kSizes[] = {{"1080p", 1920, 1080}, {"480", 720, 480}};
const char* const kLevels[] = {"plain", "isse", "sse2", "avx"};

size_t FrameBytes(const Size& s) { return kbench::FrameBytes(15, s.width, s.height); }

// Seconds per analysed frame (mean and fastest), by size, level and pooling, for the closing table.
struct Timing {
  double mean, best;
};
std::map<std::string, Timing>& Seconds() {
  static std::map<std::string, Timing> seconds;
  return seconds;
}

HostFrame FrameOf(khost::Image& image) {
  HostFrame frame{};
  frame.layout = &image.Layout();
  frame.planes = &image.Planes();
  return frame;
}

void RunAnalysis(benchmark::State& state, const Size& size, const char* level, bool pooled) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  // The filter runs in this process's copy of the module code.
  SetHostApiVersion(module->Options().version);
  khost::Instance instance(*module, &gIVTCDefinition.record);
  instance.Script({1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, pooled ? 1 : 0, std::string()});
  khost::Image frames[2] = {kevra_test::SeededImage(size.width, size.height, 15, 1),
                            kevra_test::SeededImage(size.width, size.height, 15, 2)};
  instance.Negotiate(frames[0].Layout(), 25, 1, 100);
  instance.Start();
  auto& filter = *static_cast<IVTCFilter*>(FilterFromBlock(instance.Block()));
  HostFrame hostFrames[2] = {FrameOf(frames[0]), FrameOf(frames[1])};
  uint32_t cumulative[256];
  AnalysisImage previous = filter.PrepareAnalysis(hostFrames[0], 0);
  int k = 1;
  const auto analyse = [&] {
    const IVTCFilter::PoolHold pool(filter);
    const AnalysisImage current = filter.PrepareAnalysis(hostFrames[k], k);
    filter.MeasureNewest(previous, current, 1 - k, k, cumulative);
    previous = current;
    k = 1 - k;
  };
  analyse();
  kbench::TimeAgainstMemcpy(state, FrameBytes(size), analyse);
  const double copy = kbench::MemcpySeconds(FrameBytes(size));
  const Timing t{state.counters["x_memcpy"] * copy, state.counters["x_memcpy_best"] * copy};
  auto [it, fresh] = Seconds().try_emplace(std::string(size.name) + "/" + level + (pooled ? "/pooled" : "/1thread"), t);
  if (!fresh) it->second = {std::min(it->second.mean, t.mean), std::min(it->second.best, t.best)};
  state.counters["threads"] = filter.ThreadsUsed();
  instance.End();
}

const bool kRegistered = [] {
  const uint32_t native = khost::NativeCpuFeatures();
  for (const Size& size : kSizes) {
    const Size s = size;
    benchmark::RegisterBenchmark((std::string("Memcpy/") + s.name + "420").c_str(),
                                 [s](benchmark::State& st) { kbench::Memcpy(st, FrameBytes(s)); });
    for (const char* level : kLevels) {
      const uint32_t flags = khost::CpuFeaturesForLevel(level);
      if (std::string(level) != "plain" && (flags == 0 || (flags & native) != flags)) continue;
      for (bool pooled : {false, true}) {
        const std::string n = std::string("IvtcAnalysis/") + s.name + "420/" + level + (pooled ? "/pooled" : "/1thread");
        benchmark::RegisterBenchmark(n.c_str(), [s, level, pooled](benchmark::State& st) {
          RunAnalysis(st, s, level, pooled);
        })->UseRealTime();
      }
    }
  }
  return true;
}();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nIVTC analysis per frame, mean (fastest frame): one thread against the pools\n");
  for (const Size& size : kSizes)
    for (const char* level : kLevels) {
      const std::string key = std::string(size.name) + "/" + level;
      const auto single = Seconds().find(key + "/1thread"), pooled = Seconds().find(key + "/pooled");
      if (single == Seconds().end() || pooled == Seconds().end()) continue;
      const double copy = kbench::MemcpySeconds(FrameBytes(size));
      const Timing& a = single->second;
      const Timing& b = pooled->second;
      std::printf("  %-6s %-5s  1 thread %7.3f (%6.3f) ms  %6.1f (%6.1f) x memcpy   pooled %7.3f (%6.3f) ms  %6.1f "
                  "(%6.1f) x memcpy   speed-up %4.1f (%4.1f)\n",
                  size.name, level, a.mean * 1e3, a.best * 1e3, a.mean / copy, a.best / copy, b.mean * 1e3,
                  b.best * 1e3, b.mean / copy, b.best / copy, a.mean / b.mean, a.best / b.best);
    }
  // The targets, by the mean and by the fastest frame of the 1080p runs: the
  // pools at least 4 times as fast as one thread, one thread within 10 times a memcpy.
  std::printf("\n1080p targets (mean / fastest frame): pooled >= 4x one thread, one thread <= 10x memcpy\n");
  const Size& hd = kSizes[0];
  const double copy = kbench::MemcpySeconds(FrameBytes(hd));
  for (const char* level : kLevels) {
    const std::string key = std::string(hd.name) + "/" + level;
    const auto single = Seconds().find(key + "/1thread"), pooled = Seconds().find(key + "/pooled");
    if (single == Seconds().end() || pooled == Seconds().end()) continue;
    const Timing& a = single->second;
    const Timing& b = pooled->second;
    const auto met = [](bool mean, bool best) { return mean ? "met" : best ? "fastest only" : "missed"; };
    std::printf("  %-5s  speed-up %4.1f / %4.1f: %-12s  one thread %6.1f / %6.1f x memcpy: %s\n", level,
                a.mean / b.mean, a.best / b.best, met(a.mean >= 4 * b.mean, a.best >= 4 * b.best), a.mean / copy,
                a.best / copy, met(a.mean <= 10 * copy, a.best <= 10 * copy));
  }
  return 0;
}
