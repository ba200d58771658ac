// AutoYUY2 over the worker pools gives the single-threaded output, byte for
// byte, whatever the band cut: every output and mode, 8 and 16 bits, 2 to 15
// threads; and the band count follows what each mode is bound by.
#include <gtest/gtest.h>


#include "filters/colour/autoyuy2/autoyuy2_filter.h"
#include "frame/entries.h"
#include "pool_support.h"

extern FilterDefinitionBlock gAutoYUY2Definition;

namespace {

class PooledAutoYUY2 {
 public:
  explicit PooledAutoYUY2(int threads) : pooled(threads, &gAutoYUY2Definition.record) {}
  uint8_t Run(int output, int mode, int mt, khost::MemoryClip& clip) {
    pooled.Run({output, mode, 4, mt}, clip);
    return Bands();
  }
  uint8_t Bands() const { return pooled.Filter<autoyuy2::AutoYUY2Filter>().BandCount(); }
  pooltest::PrivateInstance pooled;
};

class AutoYUY2Pooled : public pooltest::PooledAgainstSingle {
 protected:
  void Check(PooledAutoYUY2& a, int threads, int32_t code, int output, int mode, int32_t w, int32_t h) {
    const std::string mismatch = Compare(a.pooled, {output, mode, 4, 1}, {output, mode, 4, 0}, code, w, h,
                                         static_cast<uint32_t>(code + h + mode));
    const std::string what = "format " + std::to_string(code) + " output " + std::to_string(output) + " mode " +
                             std::to_string(mode) + " " + std::to_string(w) + "x" + std::to_string(h) + " threads " +
                             std::to_string(threads) + " (" + std::to_string(a.Bands()) + " bands)";
    ASSERT_EQ("", mismatch) << what;
    if (h >= 52) {
      ASSERT_GE(a.Bands(), 2) << what;
    }
  }
};

TEST_F(AutoYUY2Pooled, EveryOutputModeAndHeight) {
  for (int threads : {2, 3, 12, 15}) {
    PooledAutoYUY2 pooled(threads);
    for (int32_t code : {15, 60})
      for (int output = code == 60 ? 2 : 0; output < 3; ++output)
        for (int mode = 0; mode < 4; ++mode)
          for (int32_t h : {32, 36, 52, 100, 484}) Check(pooled, threads, code, output, mode, 37, h);
  }
}

TEST_F(AutoYUY2Pooled, FullHeightFrames) {
  for (int threads : {2, 7, 15}) {
    PooledAutoYUY2 pooled(threads);
    for (int mode = 0; mode < 4; ++mode) {
      Check(pooled, threads, 15, 0, mode, 721, 1080);
      Check(pooled, threads, 60, 2, mode, 721, 1080);
    }
  }
}

// SIMD progressive and interlaced rows are bound by memory: a 1080p 8-bit
// frame stays whole, 16-bit and 2160p frames are split. The plain per-sample
// rows of automatic and test modes use every thread. MT off, or fewer than 32
// rows, give one band.
TEST(AutoYUY2PoolBands, FollowWhatEachModeIsBoundBy) {
  PooledAutoYUY2 pooled(15);
  const bool simd = khost::NativeCpuFeatures() & CpuFeatureFlags::Sse2;
  const struct {
    int32_t code, width, height;
    int mode, mt;
    bool split;
  } cases[] = {{15, 1920, 1080, 0, 1, !simd}, {15, 1920, 1080, 1, 1, !simd}, {60, 1920, 1080, 0, 1, true},
               {15, 3840, 2160, 0, 1, true},  {15, 1920, 1080, 2, 1, true},   {15, 720, 576, 3, 1, true},
               {15, 1920, 1080, 2, 0, false}, {15, 720, 28, 2, 1, false}};
  for (const auto& c : cases) {
    khost::MemoryClip clip(25, 1);
    clip.Add(pooltest::MakeSource(c.width, c.height, c.code, 1));
    const uint8_t bands = pooled.Run(2, c.mode, c.mt, clip);
    EXPECT_EQ(c.split, bands >= 2) << c.code << " " << c.width << "x" << c.height << " mode " << c.mode << " mt "
                                   << c.mt << ": " << int(bands) << " bands";
  }
}

}  // namespace
