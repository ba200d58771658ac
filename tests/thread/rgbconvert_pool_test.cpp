// RGBConvert over the worker pools gives the single-threaded output, byte for
// byte, whatever the band cut: each way in and out of RGB at 8 bits and deep,
// odd widths and heights, 2 to 15 threads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filters/colour/rgbconvert/rgbconvert_filter.h"
#include "frame/entries.h"
#include "pool_support.h"

extern FilterDefinitionBlock gRGBConvertDefinition;

namespace {

class PooledRgbConvert : public pooltest::PooledInstance<rgbconv::RGBConvertFilter> {
 public:
  explicit PooledRgbConvert(int threads) : PooledInstance(&gRGBConvertDefinition.record, threads) {}
};

class RGBConvertPooled : public ::testing::Test {
 protected:
  // Every band cut is tried, however small the frame.
  void SetUp() override { SetComputeBandSamplesForTesting(0); }
  void TearDown() override { SetComputeBandSamplesForTesting(kComputeBandSamples); }
};

TEST_F(RGBConvertPooled, EveryWayAndBandCutIsTheSingleThreadedOutput) {
  struct Way {
    int32_t format;
    int output;  // 0 YV24, 1 YV16, 2 YUY2, 3 YV12; RGB out from YCbCr
  };
  std::vector<Way> ways;
  for (int32_t format : {8, 57})
    for (int output = 0; output < 4; ++output) ways.push_back({format, output});
  for (int32_t format : {13, 14, 15, 58, 59, 60}) ways.push_back({format, 0});
  PooledRgbConvert single(1);
  for (int threads : {2, 3, 7, 15}) {
    PooledRgbConvert pooled(threads);
    for (const Way& way : ways)
      for (int32_t h : {50, 67, 101})
        for (int32_t w : {33, 70}) {
          const std::vector<khost::ScriptValue> mt = {1, 0, way.output, 0, 1}, st = {1, 0, way.output, 0, 0};
          const khost::Image src = pooltest::MakeSource(w, h, way.format, static_cast<uint32_t>(way.format + h + w));
          uint8_t bands = 0;
          const khost::Image want = single.Run(st, src, &bands);
          ASSERT_EQ(1, bands);
          const khost::Image got = pooled.Run(mt, src, &bands);
          ASSERT_GE(bands, 2) << way.format << " " << w << "x" << h << " threads " << threads;
          ASSERT_TRUE(pooltest::SameSamples(want, got))
              << "format " << way.format << " output " << way.output << " " << w << "x" << h << " threads " << threads
              << " bands " << int(bands);
        }
  }
}

}  // namespace
