// AddBorder, WideSreen and ChromaShift on 1080p frames through the host, at
// the CPU levels their kernels have; the filter's own entry is timed, without
// the host's copy of an in-place frame, and every figure is also a ratio to a
// memcpy of the 1080p frame measured in the same run. ChromaShift on RGB32
// runs its bands over the pool through the host ("pooled"), and its band work
// over the whole frame in the calling thread ("single").
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"
#include "chromashift_model.h"
#include "filters/spatial/chromashift/kernels/kernels.h"
#include "frame/aligned_bytes.h"
#include "frame/cpu.h"
#include "khost/host.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

size_t FrameBytes(int32_t format) { return kbench::FrameBytes(format, kWidth, kHeight); }

// `width` x 1080 source frames; the ratio is to a memcpy of the 1080p frame of the format.
void RunFilter(benchmark::State& state, const char* filter, std::vector<khost::ScriptValue> settings,
               const char* level, int32_t format, int32_t width = kWidth) {
  kbench::TimeFilter(state, filter, settings, level, format, width, kHeight, FrameBytes(format));
}

// ChromaShift's XRGB band work on the whole seeded 1080p frame, in place, in
// this thread: Y stays, Cb and Cr move dx and dy (the settings' moves).
void ChromaShiftOneBand(benchmark::State& state, const char* level, int32_t cbX, int32_t crX, int32_t cbY,
                        int32_t crY) {
  const ImageSide side = kevra_test::XrgbSide();
  auto tables = std::make_unique<cshift::ConversionTables>();
  cshift::BuildConversionTables(side, *tables);
  khost::Image frame = kevra_test::SeededImage(kWidth, kHeight, 8, 0);
  uint8_t* const row0 = frame.Row(0, 0);
  const int64_t pitch = frame.Row(0, 1) - row0;
  const int64_t planePitch = (kWidth + 63) & ~63;
  const int64_t linePitch = 3 * planePitch;
  AlignedBytes line = AllocateAligned(3 * linePitch), work = AllocateAligned(3 * planePitch * kHeight);
  const cshift::XrgbBand band{
      cshift::Select(CpuCaps::FromFlags(khost::CpuFeaturesForLevel(level), false), *tables).xrgb,
      {tables.get(), nullptr, nullptr, uint8_t(side.yMin), uint8_t(side.yMax), uint8_t(side.cbMin),
       uint8_t(side.cbMax), uint8_t(side.crMin), uint8_t(side.crMax)},
      {{0, cbX, crX}, {0, cbY, crY}, {uint8_t(side.yMin), 128, 128}},
      line.get(),
      linePitch,
      {work.get(), work.get() + planePitch * kHeight, work.get() + 2 * planePitch * kHeight},
      planePitch};
  const bool rows = cshift::MovesRows(band.moves, kHeight);
  kbench::TimeAgainstMemcpy(state, FrameBytes(8), [&] {
    if (rows) {
      cshift::UnpackRows(row0, pitch, band, kWidth, 0, kHeight);
      cshift::PackMovedRows(row0, pitch, band, kWidth, kHeight, 0, kHeight);
    } else {
      cshift::ConvertRowsAcross(row0, pitch, row0, pitch, band, kWidth, 0, kHeight);
    }
  });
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
    // The defaults move both chroma planes 7 left; the other settings Cb 7 left and 2 up, Cr 3 right and 2 down.
    benchmark::RegisterBenchmark(("ChromaShift_RGB32/single" + at).c_str(),
                                 [level](benchmark::State& s) { ChromaShiftOneBand(s, level, -7, -7, 0, 0); });
    benchmark::RegisterBenchmark(("ChromaShift_RGB32/pooled" + at).c_str(), [level, defaults](benchmark::State& s) {
      RunFilter(s, "ChromaShift", defaults, level, 8);
    });
    benchmark::RegisterBenchmark(("ChromaShift_RGB32_AcrossAndDown/single" + at).c_str(),
                                 [level](benchmark::State& s) { ChromaShiftOneBand(s, level, -7, 3, -2, 2); });
    benchmark::RegisterBenchmark(("ChromaShift_RGB32_AcrossAndDown/pooled" + at).c_str(),
                                 [level, both](benchmark::State& s) { RunFilter(s, "ChromaShift", both, level, 8); });
  }
  for (const char* level : {"plain", "sse2", "sse41", "avx2"}) {
    if (!Have(level)) continue;
    const std::string at = std::string("/") + level;
    benchmark::RegisterBenchmark(("ChromaShift_420" + at).c_str(),
                                 [level, defaults](benchmark::State& s) { RunFilter(s, "ChromaShift", defaults, level, 15); });
    benchmark::RegisterBenchmark(("ChromaShift_420_AcrossAndDown" + at).c_str(),
                                 [level, both](benchmark::State& s) { RunFilter(s, "ChromaShift", both, level, 15); });
    benchmark::RegisterBenchmark(("ChromaShift_YUYV" + at).c_str(),
                                 [level, defaults](benchmark::State& s) { RunFilter(s, "ChromaShift", defaults, level, 11); });
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
