// Deinterlace over the worker pools gives the single-threaded output, byte for
// byte, whatever the band cut: every format, modes 1 to 4, 2 to 15 threads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "filters/interlace/deinterlace/deinterlace_filter.h"
#include "frame/entries.h"
#include "pool_support.h"

extern FilterDefinitionBlock gDeinterlaceDefinition;

namespace {

// One code of every family and depth.
constexpr int32_t kFormats[] = {8, 9, 10, 11, 13, 14, 15, 16, 17, 47, 57, 58, 59, 60, 61, 78};

int32_t HeightStep(int32_t code) {
  const FormatFamily f = GetFormatFamily(code);
  return f == FormatFamily::Planar420 ? 4 : f == FormatFamily::Planar410 ? 8 : 2;
}

// Heights from 32 to 1080 for a format, rounded up to what it allows: band cuts
// of every kind, 4:1:0 chroma bands starting on odd rows among them (1080 rows on
// 12 threads: luma bands of 92 rows, chroma bands of 23).
std::vector<int32_t> Heights(int32_t code) {
  std::vector<int32_t> hs;
  for (int32_t h : {32, 34, 50, 100, 482, 1080}) {
    const int32_t step = HeightStep(code);
    hs.push_back((h + step - 1) / step * step);
  }
  return hs;
}

class PooledDeinterlace {
 public:
  explicit PooledDeinterlace(int threads) : pooled(threads, &gDeinterlaceDefinition.record) {}
  const khost::Image& Run(int mode, int mt, khost::MemoryClip& clip, uint8_t* bands = nullptr) {
    const khost::Image& out = pooled.Run({mode, 0, mt, ""}, clip);
    if (bands) *bands = Bands();
    return out;
  }
  uint8_t Bands() const { return pooled.Filter<deint::DeinterlaceFilter>().ThreadsUsed(); }
  pooltest::PrivateInstance pooled;
};

class DeinterlacePooled : public pooltest::PooledAgainstSingle {
 protected:
  void Check(PooledDeinterlace& d, int threads, int32_t code, int mode, int32_t w, int32_t h) {
    const std::string mismatch =
        Compare(d.pooled, {mode, 0, 1, ""}, {mode, 0, 0, ""}, code, w, h, static_cast<uint32_t>(code + h));
    const std::string what = "format " + std::to_string(code) + " mode " + std::to_string(mode) + " " +
                             std::to_string(w) + "x" + std::to_string(h) + " threads " + std::to_string(threads) +
                             " (" + std::to_string(d.Bands()) + " bands)";
    ASSERT_EQ("", mismatch) << what;
    if (mode == 1) {  // always one band, in place
      ASSERT_EQ(1, d.Bands()) << what;
    } else if (h >= 50) {  // shorter frames make one band
      ASSERT_GE(d.Bands(), 2) << what;
    }
  }
};

TEST_F(DeinterlacePooled, EveryFormatModeAndHeight) {
  for (int threads : {2, 3, 12, 15}) {
    PooledDeinterlace pooled(threads);
    for (int32_t code : kFormats)
      for (int mode = 1; mode <= 4; ++mode)
        for (int32_t h : Heights(code)) Check(pooled, threads, code, mode, 37, h);
  }
}

TEST_F(DeinterlacePooled, EveryThreadCountOnFullHeightFrames) {
  for (int threads = 2; threads <= 15; ++threads) {
    PooledDeinterlace pooled(threads);
    for (int32_t code : {15, 17, 8, 60})
      for (int mode = 1; mode <= 4; ++mode) Check(pooled, threads, code, mode, code == 8 ? 65 : 721, 1080);
  }
}

// A frame that memory bounds is split only where the bands pay for their
// rounds: a 1080p 4:2:0 frame stays whole on 15 threads, 2160p is split; mode
// 1, in place, is never split.
TEST(DeinterlacePoolBands, FollowTheFrameSize) {
  PooledDeinterlace pooled(15);
  const struct {
    int mode;
    int32_t code, width, height;
    bool split;
  } cases[] = {{2, 15, 1920, 1080, false}, {2, 15, 720, 576, false}, {2, 15, 3840, 2160, true},
               {2, 8, 1920, 1080, true},   {1, 15, 3840, 2160, false}};
  for (const auto& c : cases) {
    khost::MemoryClip clip(25, 1);
    clip.Add(pooltest::MakeSource(c.width, c.height, c.code, 1));
    uint8_t bands = 0;
    pooled.Run(c.mode, 1, clip, &bands);
    EXPECT_EQ(c.split, bands >= 2) << "mode " << c.mode << " " << c.code << " " << c.width << "x" << c.height << ": "
                                   << int(bands) << " bands";
  }
}

}  // namespace
