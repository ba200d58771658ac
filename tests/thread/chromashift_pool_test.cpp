// ChromaShift on XRGB over the worker pools: whatever the band cut, every move
// across, down and up gives the frame unpacked whole, each plane moved sample
// by sample and packed back; a frame of half a million samples or fewer stays
// in one band.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chromashift_model.h"
#include "filters/spatial/chromashift/chromashift_filter.h"
#include "filters/spatial/chromashift/kernels/kernels.h"
#include "frame/entries.h"
#include "pool_support.h"

extern FilterDefinitionBlock gChromaShiftDefinition;

namespace {

constexpr int32_t kXrgb = 8;

// Frame 0 of a one-frame clip of `frame` through `instance`, and the band count its Start planned.
khost::Image Shifted(pooltest::PrivateInstance& instance, const std::vector<khost::ScriptValue>& settings,
                     const khost::Image& frame, uint8_t* bands) {
  khost::MemoryClip clip(25, 1);
  clip.Add(frame.Clone());
  khost::Image out = instance.Run(settings, clip).Clone();
  *bands = instance.Filter<cshift::ChromaShiftFilter>().BandCount();
  return out;
}

struct Move {
  int dx[3], dy[3];  // Y, Cb, Cr
};

// The frame unpacked whole with the plain tables, each plane moved here, packed back.
khost::Image Reference(const khost::Image& src, const Move& m) {
  const ImageSide side = kevra_test::XrgbSide();
  cshift::ConversionTables t;
  cshift::BuildConversionTables(side, t);
  const int w = src.Shape(0).rowBytes / 4, h = src.Shape(0).rows;
  std::vector<kevra_test::SamplePlane> planes(3, kevra_test::SamplePlane(h, std::vector<uint8_t>(w)));
  const auto args = [&](uint8_t* cb, uint8_t* cr) {
    return cshift::XrgbParams{&t,
                              cb,
                              cr,
                              uint8_t(side.yMin),
                              uint8_t(side.yMax),
                              uint8_t(side.cbMin),
                              uint8_t(side.cbMax),
                              uint8_t(side.crMin),
                              uint8_t(side.crMax)};
  };
  for (int y = 0; y < h; ++y)
    cshift::UnpackXrgb_u8_plain(src.Row(0, y), 0, planes[0][y].data(), 0,
                                args(planes[1][y].data(), planes[2][y].data()), w, 1);
  const uint8_t fill[3] = {uint8_t(side.yMin), 128, 128};
  for (int p = 0; p < 3; ++p) planes[p] = kevra_test::Moved(planes[p], w, m.dx[p], m.dy[p], fill[p]);
  khost::Image out = src.Clone();
  for (int y = 0; y < h; ++y)
    cshift::PackXrgb_u8_plain(planes[0][y].data(), 0, out.Row(0, y), 0, args(planes[1][y].data(), planes[2][y].data()),
                              w, 1);
  return out;
}

class ChromaShiftPooled : public ::testing::Test {
 protected:
  // Every band cut is tried, however small the frame.
  void SetUp() override { SetComputeBandSamplesForTesting(0); }
  void TearDown() override { SetComputeBandSamplesForTesting(kComputeBandSamples); }
};

TEST_F(ChromaShiftPooled, EveryMoveAndBandCutIsTheWholeFrameMoved) {
  const struct Case {
    const char* what;
    std::vector<khost::ScriptValue> settings;
    Move move;
  } cases[] = {
      {"defaults: both 7 left", {1, 1, 7, 1, 1, 7, 0, 1, 0, 0, 1, 0}, {{0, -7, -7}, {0, 0, 0}}},
      {"Cb left 3, Cr right 5", {1, 1, 3, 1, 0, 5, 0, 1, 0, 0, 1, 0}, {{0, -3, 5}, {0, 0, 0}}},
      {"joint 2 down", {0, 1, 0, 0, 1, 0, 1, 0, 2, 1, 0, 2}, {{0, 0, 0}, {0, 2, 2}}},
      {"Cb up 20, Cr down 3, both across", {1, 0, 4, 1, 1, 9, 1, 1, 20, 1, 0, 3}, {{0, 4, -9}, {0, -20, 3}}},
      {"Cb by more than the width, Cr past the height", {1, 1, 900, 0, 1, 0, 0, 1, 0, 1, 1, 2000},
       {{0, -900, 0}, {0, 0, -2000}}},
  };
  for (int threads : {2, 3, 7, 15}) {
    pooltest::PrivateInstance pooled(threads, &gChromaShiftDefinition.record);
    for (const Case& c : cases)
      for (int32_t h : {32, 50, 101})
        for (int32_t w : {33, 64}) {
          SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(w) + "x" + std::to_string(h) + ", threads " +
                       std::to_string(threads));
          const khost::Image src = pooltest::MakeSource(w, h, kXrgb, static_cast<uint32_t>(h + w));
          uint8_t bands = 0;
          const khost::Image got = Shifted(pooled, c.settings, src, &bands);
          if (h >= 50) {
            ASSERT_GE(bands, 2);
          }
          ASSERT_TRUE(pooltest::SameSamples(Reference(src, c.move), got)) << int(bands) << " bands";
        }
  }
}

// The conversion computes: bands by the frame's samples.
TEST(ChromaShiftPoolBands, FollowTheFrameSize) {
  pooltest::PrivateInstance pooled(15, &gChromaShiftDefinition.record);
  const struct {
    int32_t width, height;
    int bands;
  } cases[] = {{1920, 1080, 4}, {720, 576, 1}, {3840, 2160, 15}};
  for (const auto& c : cases) {
    uint8_t bands = 0;
    Shifted(pooled, {1, 1, 7, 1, 1, 7, 0, 1, 0, 0, 1, 0}, pooltest::MakeSource(c.width, c.height, kXrgb, 1), &bands);
    EXPECT_EQ(c.bands, bands) << c.width << "x" << c.height;
  }
}

}  // namespace
