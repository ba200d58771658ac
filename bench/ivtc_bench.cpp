// IVTC's analysis of one source frame as the history runs it for every frame
// that enters it: the RGB32 copy (and the 720x480 copy of a large 4:2:0
// frame), the frame's own comb measurement, and its pairing with the frame
// before (the woven pair's comb measurement and the three field SADs), under
// one acquisition of the pool. 1080p and 720x480 4:2:0 at each CPU level
// (avx2: the AVX level with its 32-byte members), on one thread and over the
// pools; every figure also as a ratio to a memcpy of the same frame in the
// same run, and at the end the pooled speed-up.
//
// Then IVTC's deinterlacing of one frame (4:2:0 and YUYV, 1080p and 720x480,
// each CPU level, one thread and pooled): the field blends bilinear into the
// host's frame and trilinear into an own buffer (the target decides which
// members may run), and smart deinterlacing with the filtered comb map.
#include <benchmark/benchmark.h>

#include <algorithm>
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
// The analysis also at the AVX level with AVX2's 32-byte members.
const char* const kAnalysisLevels[] = {"plain", "isse", "sse2", "avx", "avx2"};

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

// Two neighbouring frames of ffmpeg's telecined test clip, the second woven
// from two film frames: what the analysis meets in video (smooth areas, small
// differences, one chroma form a row), where the seeded noise of the other
// runs is its worst case. False when ffmpeg gives no such frames.
bool ClipFrames(const Size& s, khost::Image (&frames)[2]) {
  const std::string command = "ffmpeg -v error -nostdin -f lavfi -i testsrc2=size=" + std::to_string(s.width) + "x" +
                              std::to_string(s.height) +
                              ":rate=24000/1001 -vf telecine -frames:v 3 -pix_fmt yuv420p -f rawvideo - 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  bool ok = true;
  for (int n = 0; n < 3 && ok; ++n) {
    khost::Image& image = frames[n == 0 ? 0 : n - 1];
    for (int p = 0; p < 3 && ok; ++p)
      for (int32_t r = 0; r < image.Shape(p).rows && ok; ++r) {
        const size_t bytes = static_cast<size_t>(image.Shape(p).rowBytes);
        ok = std::fread(image.Row(p, r), 1, bytes, pipe) == bytes;
      }
  }
  return pclose(pipe) == 0 && ok;
}

void RunAnalysis(benchmark::State& state, const Size& size, const char* level, bool pooled, bool clip) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  // The filter runs in this process's copy of the module code.
  SetHostApiVersion(module->Options().version);
  khost::Instance instance(*module, &gIVTCDefinition.record);
  instance.Script({1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, pooled ? 1 : 0, std::string()});
  khost::Image frames[2] = {kevra_test::SeededImage(size.width, size.height, 15, 1),
                            kevra_test::SeededImage(size.width, size.height, 15, 2)};
  if (clip && !ClipFrames(size, frames)) {
    state.SkipWithError("ffmpeg made no test clip");
    return;
  }
  instance.Negotiate(frames[0].Layout(), 25, 1, 100);
  instance.Start();
  auto& filter = *static_cast<ivtc::IVTCFilter*>(FilterFromBlock(instance.Block()));
  HostFrame hostFrames[2] = {FrameOf(frames[0]), FrameOf(frames[1])};
  uint32_t cumulative[256];
  AnalysisImage previous = filter.Analysis().PrepareAnalysis(hostFrames[0], 0);
  int k = 1;
  const auto analyse = [&] {
    const ivtc::IVTCFilter::PoolHold pool(filter);
    const AnalysisImage current = filter.Analysis().PrepareAnalysis(hostFrames[k], k);
    filter.Analysis().MeasureNewest(previous, current, 1 - k, k, cumulative);
    previous = current;
    k = 1 - k;
  };
  analyse();
  kbench::TimeAgainstMemcpy(state, FrameBytes(size), analyse);
  const double copy = kbench::MemcpySeconds(FrameBytes(size));
  const Timing t{state.counters["x_memcpy"] * copy, state.counters["x_memcpy_best"] * copy};
  auto [it, fresh] = Seconds().try_emplace(
      std::string(size.name) + (clip ? "/clip/" : "/noise/") + level + (pooled ? "/pooled" : "/1thread"), t);
  if (!fresh) it->second = {std::min(it->second.mean, t.mean), std::min(it->second.best, t.best)};
  state.counters["threads"] = filter.ThreadsUsed();
  state.counters["bands"] = filter.AnalysisBands();
  instance.End();
}

// --- Deinterlacing

const char* const kOperations[] = {"blend-bilinear-host", "blend-trilinear-own", "smart"};

// Run's view of a frame: each plane from its last row upwards.
WovenFields Weave(khost::Image& bottom, khost::Image& top, khost::Image& out) {
  WovenFields f{};
  for (int p = 0; p < std::min(bottom.PlaneCount(), 3); ++p) {
    const int32_t last = bottom.Shape(p).rows - 1;
    f.a[p] = bottom.Row(p, last);
    f.aPitch[p] = -bottom.Pitch(p);
    f.b[p] = top.Row(p, last - 1);
    f.bPitch[p] = -top.Pitch(p);
    f.dst[p] = out.Row(p, last);
    f.dstPitch[p] = -out.Pitch(p);
  }
  return f;
}

void RunDeinterlace(benchmark::State& state, const Size& size, int32_t format, const std::string& op,
                    const char* level, bool pooled) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  SetHostApiVersion(module->Options().version);
  khost::Instance instance(*module, &gIVTCDefinition.record);
  // Output filtering on: the host's frame is one of its own.
  instance.Script({1, 15, 1, 4, 25, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, pooled ? 1 : 0, std::string()});
  const int32_t w = size.width, h = size.height;
  khost::Image x = kevra_test::SeededImage(w, h, format, 1), y = kevra_test::SeededImage(w, h, format, 2);
  khost::Image ax = kevra_test::SeededImage(w, h, 8, 3), ay = kevra_test::SeededImage(w, h, 8, 4);
  khost::Image out(w, h, format);
  instance.Negotiate(x.Layout(), 25, 1, 100);
  instance.Start();
  auto& filter = *static_cast<ivtc::IVTCFilter*>(FilterFromBlock(instance.Block()));
  const WovenFields f = Weave(x, y, out);
  const AnalysisFields analysis{ax.Row(0, h - 1), -ax.Pitch(0), ay.Row(0, h - 2), -ay.Pitch(0)};
  const bool planar = format == 15;
  const auto blend = [&](bool trilinear, bool aligned) {
    if (!planar) {
      filter.Deinterlacing().Blend(FormatFamily::Yuyv, {f.a[0], f.b[0], f.dst[0], f.aPitch[0], f.bPitch[0],
                                                        f.dstPitch[0], w, h / 2, trilinear, false, aligned});
      return;
    }
    for (int p = 0; p < 3; ++p)
      filter.Deinterlacing().Blend(FormatFamily::Planar420,
                                   {f.a[p], f.b[p], f.dst[p], f.aPitch[p], f.bPitch[p], f.dstPitch[p],
                                    p == 0 ? w : (w + 1) / 2, p == 0 ? h / 2 : h / 4, trilinear, false, aligned});
  };
  const auto body = [&] {
    const ivtc::IVTCFilter::PoolHold pool(filter);
    if (op == "blend-bilinear-host") blend(false, false);
    else if (op == "blend-trilinear-own") blend(true, true);
    else filter.Deinterlacing().Smart(planar ? FormatFamily::Planar420 : FormatFamily::Yuyv, f,
                                      {w, h / 2, 20, false, true, false}, analysis);
  };
  body();
  kbench::TimeAgainstMemcpy(state, kbench::FrameBytes(format, w, h), body);
  state.counters["threads"] = filter.ThreadsUsed();
  instance.End();
}

const bool kRegistered = [] {
  const uint32_t native = khost::NativeCpuFeatures();
  for (const Size& size : kSizes) {
    const Size s = size;
    benchmark::RegisterBenchmark((std::string("Memcpy/") + s.name + "420").c_str(),
                                 [s](benchmark::State& st) { kbench::Memcpy(st, FrameBytes(s)); });
    for (const char* level : kAnalysisLevels) {
      const uint32_t flags = khost::CpuFeaturesForLevel(level);
      if (std::string(level) != "plain" && (flags == 0 || (flags & native) != flags)) continue;
      for (bool clip : {false, true})
        for (bool pooled : {false, true}) {
          const std::string n = std::string("IvtcAnalysis/") + s.name + "420" + (clip ? "clip/" : "/") + level +
                                (pooled ? "/pooled" : "/1thread");
          benchmark::RegisterBenchmark(n.c_str(), [s, level, pooled, clip](benchmark::State& st) {
            RunAnalysis(st, s, level, pooled, clip);
          })->UseRealTime();
        }
    }
  }
  for (const Size& size : kSizes)
    for (int32_t format : {15, 11}) {
      const Size s = size;
      const std::string frame = std::string(s.name) + (format == 15 ? "420" : "yuyv");
      if (format != 15)
        benchmark::RegisterBenchmark(("Memcpy/" + frame).c_str(), [s, format](benchmark::State& st) {
          kbench::Memcpy(st, kbench::FrameBytes(format, s.width, s.height));
        });
      for (const char* op : kOperations)
        for (const char* level : kLevels) {
          const uint32_t flags = khost::CpuFeaturesForLevel(level);
          if (std::string(level) != "plain" && (flags == 0 || (flags & native) != flags)) continue;
          for (bool pooled : {false, true}) {
            const std::string n = "IvtcDeinterlace/" + frame + "/" + op + "/" + level + (pooled ? "/pooled" : "/1thread");
            benchmark::RegisterBenchmark(n.c_str(), [s, format, op, level, pooled](benchmark::State& st) {
              RunDeinterlace(st, s, format, op, level, pooled);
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
  // Seeded noise is the analysis's worst case; the telecined test clip is what video gives it.
  const char* const kContents[] = {"noise", "clip"};
  std::printf("\nIVTC analysis per frame, mean (fastest frame): one thread against the pools\n");
  for (const Size& size : kSizes)
    for (const char* content : kContents)
      for (const char* level : kAnalysisLevels) {
        const std::string key = std::string(size.name) + "/" + content + "/" + level;
        const auto single = Seconds().find(key + "/1thread"), pooled = Seconds().find(key + "/pooled");
        if (single == Seconds().end() || pooled == Seconds().end()) continue;
        const double copy = kbench::MemcpySeconds(FrameBytes(size));
        const Timing& a = single->second;
        const Timing& b = pooled->second;
        std::printf("  %-6s %-5s %-5s  1 thread %7.3f (%6.3f) ms  %6.1f (%6.1f) x memcpy   pooled %7.3f (%6.3f) ms  "
                    "%6.1f (%6.1f) x memcpy   speed-up %4.1f (%4.1f)\n",
                    size.name, content, level, a.mean * 1e3, a.best * 1e3, a.mean / copy, a.best / copy,
                    b.mean * 1e3, b.best * 1e3, b.mean / copy, b.best / copy, a.mean / b.mean, a.best / b.best);
      }
  // The targets, by the mean and by the fastest frame of the 1080p runs: the
  // pools at least 4 times as fast as one thread, one thread within 10 times a memcpy.
  std::printf("\n1080p targets (mean / fastest frame): pooled >= 4x one thread, one thread <= 10x memcpy\n");
  const Size& hd = kSizes[0];
  const double copy = kbench::MemcpySeconds(FrameBytes(hd));
  for (const char* content : kContents)
    for (const char* level : kAnalysisLevels) {
      const std::string key = std::string(hd.name) + "/" + content + "/" + level;
      const auto single = Seconds().find(key + "/1thread"), pooled = Seconds().find(key + "/pooled");
      if (single == Seconds().end() || pooled == Seconds().end()) continue;
      const Timing& a = single->second;
      const Timing& b = pooled->second;
      const auto met = [](bool mean, bool best) { return mean ? "met" : best ? "fastest only" : "missed"; };
      std::printf("  %-5s %-5s  speed-up %4.1f / %4.1f: %-12s  one thread %6.1f / %6.1f x memcpy: %s\n", content,
                  level, a.mean / b.mean, a.best / b.best, met(a.mean >= 4 * b.mean, a.best >= 4 * b.best),
                  a.mean / copy, a.best / copy, met(a.mean <= 10 * copy, a.best <= 10 * copy));
    }
  return 0;
}
