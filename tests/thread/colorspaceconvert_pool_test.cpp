// ColorSpaceConvert over the worker pools gives the single-threaded output,
// byte for byte, whatever the band cut: every layout, odd widths and heights,
// 2 to 15 threads; short frames, multithreading off and identities stay in one band.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filters/colour/colorspaceconvert/colorspaceconvert_filter.h"
#include "frame/entries.h"
#include "pool_support.h"

extern FilterDefinitionBlock gColorSpaceConvertDefinition;

namespace {

// One code of every layout: YUYV, UYVY, 4:4:4, 4:2:2, 4:2:0.
constexpr int32_t kFormats[] = {11, 10, 13, 14, 15};

class PooledConvert : public pooltest::PooledInstance<csc::ColorSpaceConvertFilter> {
 public:
  explicit PooledConvert(int threads) : PooledInstance(&gColorSpaceConvertDefinition.record, threads) {}
};

bool Same(const khost::Image& a, const khost::Image& b, std::string* where) {
  for (int p = 0; p < a.PlaneCount(); ++p)
    for (int32_t r = 0; r < a.Shape(p).rows; ++r)
      if (std::memcmp(a.Row(p, r), b.Row(p, r), static_cast<size_t>(a.Shape(p).rowBytes)) != 0) {
        *where = "plane " + std::to_string(p) + " row " + std::to_string(r);
        return false;
      }
  return true;
}

class ColorSpaceConvertPooled : public ::testing::Test {
 protected:
  // Every band cut is tried, however small the frame: the size rule would
  // leave these frames in fewer bands.
  void SetUp() override { SetComputeBandSamplesForTesting(0); }
  void TearDown() override { SetComputeBandSamplesForTesting(kComputeBandSamples); }
};

TEST_F(ColorSpaceConvertPooled, EveryLayoutAndBandCutIsTheSingleThreadedOutput) {
  PooledConvert single(1);
  const std::vector<khost::ScriptValue> mt = {0, 1, 0, 1, 1}, st = {0, 1, 0, 1, 0};
  for (int threads : {2, 3, 7, 12, 15}) {
    PooledConvert pooled(threads);
    for (int32_t code : kFormats)
      for (int32_t h : {32, 35, 50, 101, 482, 1081})
        for (int32_t w : {33, 720}) {
          const khost::Image src = pooltest::MakeSource(w, h, code, static_cast<uint32_t>(code + h + w));
          uint8_t bands = 0;
          const khost::Image want = single.Run(st, src, &bands);
          ASSERT_EQ(1, bands);
          const khost::Image got = pooled.Run(mt, src, &bands);
          if (h >= 50) {
            ASSERT_GE(bands, 2) << code << " " << w << "x" << h << " threads " << threads;
          }
          std::string where;
          ASSERT_TRUE(Same(want, got, &where)) << "format " << code << " " << w << "x" << h << " threads " << threads
                                               << " (" << int(bands) << " bands): " << where;
        }
  }
}

TEST_F(ColorSpaceConvertPooled, OneBandForShortFramesMultithreadingOffAndIdentities) {
  PooledConvert pooled(15);
  const struct {
    std::vector<khost::ScriptValue> config;
    int32_t height;
    bool split;
  } cases[] = {{{0, 1, 0, 0, 1}, 31, false},  {{0, 1, 0, 0, 1}, 48, true},  {{0, 1, 0, 0, 0}, 1080, false},
               {{1, 1, 0, 0, 1}, 1080, false}, {{1, 1, 1, 0, 1}, 1080, true}, {{5, 1, 0, 0, 1}, 1080, true}};
  for (const auto& c : cases) {
    uint8_t bands = 0;
    pooled.Run(c.config, pooltest::MakeSource(64, c.height, 15, 1), &bands);
    EXPECT_EQ(c.split, bands >= 2) << "height " << c.height << ": " << int(bands) << " bands";
  }
}

// A conversion computes: bands by the frame's samples, four for 1080p, every
// thread for 2160p, one for a frame of half a million samples or fewer.
TEST(ColorSpaceConvertPoolBands, FollowTheFrameSize) {
  PooledConvert pooled(15);
  const struct {
    int32_t code, width, height;
    int bands;
  } cases[] = {{15, 1920, 1080, 4}, {14, 1920, 1080, 4}, {15, 1280, 720, 2}, {15, 720, 576, 1}, {11, 3840, 2160, 15}};
  for (const auto& c : cases) {
    uint8_t bands = 0;
    pooled.Run({0, 1, 0, 0, 1}, pooltest::MakeSource(c.width, c.height, c.code, 1), &bands);
    EXPECT_EQ(c.bands, bands) << c.code << " " << c.width << "x" << c.height;
  }
}

}  // namespace
