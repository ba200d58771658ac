// The host's frames: rows 64-byte aligned, guards that catch writes past a
// plane, bottom-up planes addressed from row 0.
#include "khost/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

TEST(HostImage, PlanarLayoutIsAlignedAndGuarded) {
  khost::Image image(721, 11, 15);
  ASSERT_EQ(3, image.PlaneCount());
  EXPECT_EQ(721, image.Shape(0).rowBytes);
  EXPECT_EQ(361, image.Shape(1).rowBytes);
  EXPECT_EQ(6, image.Shape(2).rows);
  for (int p = 0; p < 3; ++p) {
    EXPECT_EQ(0, image.Pitch(p) % 64);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(image.Planes().data[p]) % 64);
  }
  EXPECT_EQ(0, image.Layout().pitch4);
  EXPECT_TRUE(image.GuardsIntact());
  // The padding of the last row up to its 64-byte end is the filter's to use.
  image.Row(1, 5)[383] = 1;
  EXPECT_TRUE(image.GuardsIntact());
  image.Row(1, 5)[384] = 1;
  EXPECT_FALSE(image.GuardsIntact());
}

// A frame the host reads into or copies into is laid out with its rows left
// unset; every byte beside them (row padding, the last row's rounding,
// guards) holds the pattern a frame laid out the usual way holds.
TEST(HostImage, FramesForOverwriteKeepThePatternAroundTheirRows) {
  FrameLayout requested{};
  requested.width = 721;
  requested.height = 11;
  requested.format = 15;  // 4:2:0: rows of 721 and 361 bytes in pitches of 768 and 384
  const khost::Image usual = khost::Image::FromLayout(requested);
  khost::Image overwrite = khost::Image::ForOverwrite(requested);
  ASSERT_EQ(usual.Layout().pitch, overwrite.Layout().pitch);
  for (int p = 0; p < overwrite.PlaneCount(); ++p)
    for (int32_t y = 0; y < overwrite.Shape(p).rows; ++y)
      std::memset(overwrite.Row(p, y), usual.Row(p, y)[0], static_cast<size_t>(overwrite.Shape(p).rowBytes));
  EXPECT_TRUE(overwrite.GuardsIntact());
  std::vector<uint8_t> want, got;
  usual.SaveRows(want);
  overwrite.SaveRows(got);
  EXPECT_TRUE(want == got);
}

TEST(HostImage, BottomUpPlanesStartAtRowZero) {
  khost::LayoutOptions bottomUp;
  bottomUp.bottomUp = true;
  khost::Image image(64, 4, 8, bottomUp);
  EXPECT_EQ(-256, image.Layout().pitch);
  image.Fill(0);
  image.Row(0, 3)[0] = 7;  // the lowest address
  EXPECT_TRUE(image.GuardsIntact());
  uint8_t* row0 = static_cast<uint8_t*>(image.Planes().data[0]);
  EXPECT_EQ(7, row0[-3 * 256]);
  row0[256] = 1;  // one row past row 0 is outside a bottom-up plane
  EXPECT_FALSE(image.GuardsIntact());
}

TEST(HostImage, PackRoundTripAndHostChosenPitches) {
  FrameLayout requested{};
  requested.width = 33;
  requested.height = 3;
  requested.format = 11;  // YUYV: 17 pixel pairs
  khost::Image image = khost::Image::FromLayout(requested);
  EXPECT_EQ(68, image.Shape(0).rowBytes);
  EXPECT_EQ(128, image.Layout().pitch);
  std::vector<uint8_t> packed(image.PackedSize());
  for (size_t i = 0; i < packed.size(); ++i) packed[i] = static_cast<uint8_t>(i);
  image.Unpack(packed.data());
  std::vector<uint8_t> back(packed.size());
  image.Pack(back.data());
  EXPECT_EQ(packed, back);

  requested.pitch = 40;  // smaller than the row
  EXPECT_THROW(khost::Image::FromLayout(requested), std::runtime_error);
  EXPECT_FALSE(khost::HostKnowsFormat(5));
}

}  // namespace
