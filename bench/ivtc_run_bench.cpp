// IVTC's Run per source frame in consecutive Runs, as a clip plays: the
// analysis of the frame that enters the history, the flags of the frame that
// has its neighbours, and at every fifth frame the group's plan. Through the
// host, which copies the source frame into the in-place destination first (one
// memcpy of the frame's worth is the host's). 1080p and 720x480 4:2:0 at the
// native CPU level, on one thread and over the pools, as a ratio to a memcpy
// of the same frame in the same run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

struct Size {
  const char* name;
  int32_t width, height;
};
constexpr Size kSizes[] = {{"1080p", 1920, 1080}, {"480", 720, 480}};

// A clip without end, a few seeded frames round and round: every Run follows the one before.
class Endless final : public khost::FrameSource {
 public:
  Endless(int32_t width, int32_t height) {
    for (int n = 0; n < 10; ++n) frames_.push_back(kevra_test::SeededImage(width, height, 15, static_cast<uint64_t>(n)));
  }
  int64_t Count() const override { return int64_t{1} << 40; }
  uint32_t RateNumerator() const override { return 30000; }
  uint32_t RateDenominator() const override { return 1001; }
  const FrameLayout& Layout() const override { return frames_.front().Layout(); }
  const khost::Image& Frame(int64_t number) override { return frames_[static_cast<size_t>(number % 10)]; }

 private:
  std::vector<khost::Image> frames_;
};

void RunFrames(benchmark::State& state, const Size& size, bool pooled) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::NativeCpuFeatures()});
  khost::Instance instance(*module, module->Find("IVTC"));
  instance.Script({1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, pooled ? 1 : 0, std::string()});
  Endless clip(size.width, size.height);
  instance.Negotiate(clip.Layout(), 30000, 1001, clip.Count());
  instance.Start();
  int64_t frame = 0;
  instance.Run(frame++, clip);
  kbench::TimeAgainstMemcpy(state, kbench::FrameBytes(15, size.width, size.height),
                            [&] { instance.Run(frame++, clip); });
  instance.End();
}

const bool kRegistered = [] {
  for (const Size& size : kSizes) {
    const Size s = size;
    const size_t bytes = kbench::FrameBytes(15, s.width, s.height);
    benchmark::RegisterBenchmark((std::string("Memcpy/") + s.name + "420").c_str(),
                                 [bytes](benchmark::State& st) { kbench::Memcpy(st, bytes); });
    for (bool pooled : {false, true})
      benchmark::RegisterBenchmark((std::string("IvtcRun/") + s.name + "420" + (pooled ? "/pooled" : "/1thread")).c_str(),
                                   [s, pooled](benchmark::State& st) { RunFrames(st, s, pooled); })
          ->UseRealTime();
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
