// IVTC Manual on 1080p 4:2:0 through the host, a whole group of five frames an
// iteration, against a memcpy of the same five frames measured in the same run.
// Beside it RemoveFrames with nothing to remove: the host's own in-place copy
// of each frame, which IVTC Manual's figure includes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "khost/host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kFormat = 15, kGroup = 5;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 3 / 2;

std::string RangeFile() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / ("kevra_ivtcmanual_bench_" + std::to_string(::getpid()) + ".txt"))
            .string();
    std::ofstream(p) << "0 999999 2\n";
    return p;
  }();
  return path;
}

void RunGroup(benchmark::State& state, const char* filter, std::vector<khost::ScriptValue> settings) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH);
  khost::Instance inst(*module, module->Find(filter));
  inst.Script(settings);
  khost::MemoryClip clip(30000, 1001);
  for (int f = 0; f < kGroup + 1; ++f)
    clip.Add(kevra_test::SeededImage(kWidth, kHeight, kFormat, static_cast<uint64_t>(f)));
  inst.Negotiate(clip.Layout(), 30000, 1001, clip.Count());
  inst.Start();
  kbench::TimeAgainstMemcpy(state, kFrameBytes * kGroup, [&] {
    for (int f = 0; f < kGroup; ++f) benchmark::DoNotOptimize(inst.Run(f, clip).Planes().data[0]);
  });
  inst.End();
}

void BM_Memcpy1080p420Group(benchmark::State& state) { kbench::Memcpy(state, kFrameBytes * kGroup); }
BENCHMARK(BM_Memcpy1080p420Group);

void BM_IVTCManual_Progressive(benchmark::State& state) { RunGroup(state, "IVTC Manual", {0, 1, RangeFile()}); }
BENCHMARK(BM_IVTCManual_Progressive);

void BM_IVTCManual_StableTelecine(benchmark::State& state) { RunGroup(state, "IVTC Manual", {0, 2, RangeFile()}); }
BENCHMARK(BM_IVTCManual_StableTelecine);

void BM_HostInPlaceCopy(benchmark::State& state) { RunGroup(state, "RemoveFrames", {0, 0, 2}); }
BENCHMARK(BM_HostInPlaceCopy);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove(RangeFile());
  return 0;
}
