// Deinterlace on 1080p 4:2:0 and RGB32 through the host: each mode at each CPU
// level, on one thread and over the pools, and file mode's mode 2 (the in-place
// [1 2 1]: the plain member at the plain level, the SIMD members above it);
// every figure also as a ratio to a memcpy of the same frame measured in the
// same run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "khost/host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

size_t FrameBytes(int32_t format) { return kbench::FrameBytes(format, kWidth, kHeight); }

// A range file that puts every frame of the bench's clip in one range of `mode`, removed when done.
class RangeFile {
 public:
  explicit RangeFile(int mode)
      : path_((std::filesystem::temp_directory_path() /
               ("kevra_deinterlace_bench_" + std::to_string(::getpid()) + ".txt"))
                  .string()) {
    std::ofstream(path_) << "0 1000 " << mode << "\n";
  }
  ~RangeFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

void RunDeinterlace(benchmark::State& state, int32_t format, int mode, bool pooled, const char* level,
                    bool fileMode = false) {
  auto module = khost::Module::Load(KEVRA_MODULE_PATH, khost::HostOptions{20, false, khost::CpuFeaturesForLevel(level)});
  khost::Instance inst(*module, module->Find("Deinterlace"));
  const RangeFile ranges(mode);
  if (fileMode) inst.Script({1, 1, 0, ranges.Path()});
  else inst.Script({mode, 0, pooled ? 1 : 0, std::string()});
  khost::MemoryClip clip(25, 1);
  clip.Add(kevra_test::SeededImage(kWidth, kHeight, format, 0));
  inst.Negotiate(clip.Layout(), 25, 1, clip.Count());
  inst.Start();
  kbench::TimeRunEntry(state, *module, inst, clip, FrameBytes(format));
  inst.End();
}

const char* const kLevels[] = {"plain", "sse2", "avx", "avx2"};

const bool kRegistered = [] {
  const uint32_t native = khost::NativeCpuFeatures();
  for (const auto& [format, name] : {std::pair{15, "420"}, std::pair{8, "RGB32"}}) {
    const int32_t f = format;
    benchmark::RegisterBenchmark((std::string("Memcpy/1080p") + name).c_str(),
                                 [f](benchmark::State& s) { kbench::Memcpy(s, FrameBytes(f)); });
    for (const char* level : kLevels) {
      const uint32_t flags = khost::CpuFeaturesForLevel(level);
      if (std::string(level) != "plain" && (flags & native) != flags) continue;
      for (int mode = 1; mode <= 4; ++mode)
        for (bool pooled : {false, true}) {
          const std::string n = std::string("Deinterlace/1080p") + name + "/mode" + std::to_string(mode) + "/" +
                                level + (pooled ? "/pooled" : "/1thread");
          benchmark::RegisterBenchmark(n.c_str(), [f, mode, pooled, level](benchmark::State& s) {
            RunDeinterlace(s, f, mode, pooled, level);
          })->UseRealTime();
        }
      // File mode works in place on one thread: mode 2 runs the in-place [1 2 1].
      const std::string n = std::string("Deinterlace/1080p") + name + "/filemode2/" + level;
      benchmark::RegisterBenchmark(n.c_str(), [f, level](benchmark::State& s) {
        RunDeinterlace(s, f, 2, false, level, true);
      })->UseRealTime();
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
