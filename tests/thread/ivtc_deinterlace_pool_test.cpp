// IVTC's field blends and smart deinterlacing over the worker pools give what
// one band gives, whatever the band cut: every layout, even and odd widths, 2
// to 15 threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ivtc_deinterlace_support.h"
#include "pool_support.h"
#include "threadpool/pooled_filter.h"

namespace {

using namespace ivtctest;

khost::Image Frame(int32_t width, int32_t height, int32_t format, uint32_t seed) {
  khost::Image img = kevra_test::SeededImage(width, height, format, seed);
  // Every other row brighter in a part of the frame, so that the maps have combed points to keep.
  for (int32_t y = height / 4; y < height / 2; y += 2)
    for (int32_t x = 0; x < img.Shape(0).rowBytes / 2; ++x) img.Row(0, y)[x] = static_cast<uint8_t>(img.Row(0, y)[x] | 0xC0);
  return img;
}

// Every operation of the layout with every switch, each output's planes in turn.
std::vector<ivtcmodel::Rows> Outputs(ivtc::IVTCFilter& f, int32_t format, khost::Image& x, khost::Image& y,
                                     khost::Image& ax, khost::Image& ay) {
  const int32_t width = x.Layout().width, n = x.Layout().height / 2;
  std::vector<ivtcmodel::Rows> outputs;
  const ivtc::IVTCFilter::PoolHold pool(f);
  khost::Image out(width, 2 * n, format);
  const auto keep = [&] {
    for (int p = 0; p < PlanesOf(out); ++p) outputs.push_back(RowsOf(out, p));
    out.Fill(0);
  };
  const WovenFields w = Weave(x, y, out);
  for (bool trilinear : {false, true}) {
    for (bool aligned : {false, true})
      for (bool luma : {false, true}) {
        Blend(f, format, w, 0, width, n, trilinear, luma, aligned);
        keep();
      }
    for (bool filtering : {false, true})
      for (bool yOnly : {false, true}) {
        Smart(f, format, w, width, n, 20, trilinear, filtering, AnalysisOf(ax, ay), yOnly);
        keep();
      }
  }
  return outputs;
}

// Every band cut is tried, however small the pass: the size rules of the passes are off.
class IvtcDeinterlacePool : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMemoryBoundBandBytesForTesting(0);
    SetComputeBandSamplesForTesting(0);
  }
  void TearDown() override {
    SetMemoryBoundBandBytesForTesting(kMemoryBoundBandBytes);
    SetComputeBandSamplesForTesting(kComputeBandSamples);
  }
};

TEST_F(IvtcDeinterlacePool, PooledOperationsAreTheSingleBandOnes) {
  const struct {
    int32_t format, w, h;
  } cases[] = {{8, 720, 480}, {11, 721, 96}, {10, 720, 480}, {15, 721, 480}, {15, 720, 96}};
  for (const auto& c : cases) {
    khost::Image x = Frame(c.w, c.h, c.format, 1), y = Frame(c.w, c.h, c.format, 2);
    khost::Image ax = Frame(c.w, c.h, 8, 3), ay = Frame(c.w, c.h, 8, 4);
    std::vector<ivtcmodel::Rows> single;
    {
      pooltest::PrivateManager manager(4);
      auto s = StartFor(x.Layout(), Settings(0, 0, 0));
      ASSERT_EQ(1, s->ThreadsUsed());
      single = Outputs(*s.filter, c.format, x, y, ax, ay);
    }
    for (int threads : {2, 5, 15}) {
      const std::string what = std::to_string(c.format) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                               " on " + std::to_string(threads);
      pooltest::PrivateManager manager(threads);
      auto s = StartFor(x.Layout(), Settings());
      ASSERT_EQ(threads, s->ThreadsUsed()) << what;
      const std::vector<ivtcmodel::Rows> pooled = Outputs(*s.filter, c.format, x, y, ax, ay);
      ASSERT_EQ(single.size(), pooled.size());
      for (size_t k = 0; k < single.size(); ++k) EXPECT_TRUE(single[k] == pooled[k]) << what << " output " << k;
    }
  }
}

}  // namespace
