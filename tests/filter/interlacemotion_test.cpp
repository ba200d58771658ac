// InterlaceMotion through the host: the reference frame, the sampled match and
// the weave of the reference's even rows with the frame's odd rows.
#include <string>
#include <vector>

#include "module_fixture.h"

namespace {

using kevra_test::LoadModule;

khost::Image Flat(int32_t width, int32_t height, int32_t format, uint8_t base) {
  khost::Image image(width, height, format);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < image.Shape(0).rowBytes; ++x) image.Row(0, y)[x] = static_cast<uint8_t>(base + y * 3 + x);
  return image;
}

std::vector<uint8_t> Row(const khost::Image& image, int32_t y) {
  return {image.Row(0, y), image.Row(0, y) + image.Shape(0).rowBytes};
}

class InterlaceMotion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = LoadModule().release(); }
  std::unique_ptr<khost::Instance> Started(khost::MemoryClip& clip) {
    auto i = std::make_unique<khost::Instance>(*module_, module_->Find("InterlaceMotion"));
    EXPECT_EQ(0x0Cu, i->Negotiate(clip.Layout(), 60, 1, clip.Count()));
    i->Start();
    return i;
  }
  static khost::Module* module_;
};
khost::Module* InterlaceMotion::module_ = nullptr;

// Frames: R (the reference), R with every unsampled row changed, D (differs on
// a sampled word), then R's odd rows changed again: compared with R, not D.
TEST_F(InterlaceMotion, MatchesAgainstTheReferenceWeaveItsEvenRows) {
  for (int32_t format : {8, 11, 38}) {
    SCOPED_TRACE(format);
    constexpr int32_t w = 13, h = 10;
    khost::MemoryClip clip(60, 1);
    clip.Add(Flat(w, h, format, 10));
    khost::Image moved = clip.At(0).Clone();
    for (int32_t y = 0; y < h; ++y)
      if (y % 4 != 0) moved.Row(0, y)[0] ^= 0x40;
    clip.Add(std::move(moved));
    khost::Image different = clip.At(0).Clone();
    different.Row(0, 4)[16] ^= 1;  // row 4, word 4: sampled
    clip.Add(std::move(different));
    khost::Image again = clip.At(1).Clone();
    again.Row(0, 3)[5] ^= 0x11;
    clip.Add(std::move(again));

    auto i = Started(clip);
    EXPECT_EQ(Row(clip.At(0), 0), Row(i->Run(0, clip), 0));
    for (int64_t n : {1, 3}) {
      SCOPED_TRACE(n);
      const khost::Image& out = i->Run(n, clip);
      for (int32_t y = 0; y < h; ++y)
        EXPECT_EQ(Row(clip.At(y % 2 == 0 ? 0 : n), y), Row(out, y)) << "row " << y;
      if (n == 1) {
        // Frame 2 differs on a sampled word: it passes unchanged and leaves the reference.
        const khost::Image& passed = i->Run(2, clip);
        for (int32_t y = 0; y < h; ++y) EXPECT_EQ(Row(clip.At(2), y), Row(passed, y)) << "row " << y;
      }
    }
  }
}

TEST_F(InterlaceMotion, OneRowFrameTakesRowZeroFromTheReference) {
  khost::MemoryClip clip(60, 1);
  clip.Add(Flat(8, 1, 8, 1));
  khost::Image changed = clip.At(0).Clone();
  changed.Row(0, 0)[5] ^= 0xFF;  // word 1: not sampled
  clip.Add(std::move(changed));
  auto i = Started(clip);
  i->Run(0, clip);
  EXPECT_EQ(Row(clip.At(0), 0), Row(i->Run(1, clip), 0));
}

TEST_F(InterlaceMotion, StartTwiceEndAndCopiesLeaveFramesAsTheyCame) {
  khost::MemoryClip clip(60, 1);
  clip.Add(Flat(8, 4, 11, 1));
  khost::Image odd = clip.At(0).Clone();
  odd.Row(0, 1)[0] ^= 0xFF;
  odd.Row(0, 2)[0] ^= 0xFF;  // an even row outside the sample: the weave would undo it
  clip.Add(std::move(odd));
  auto i = Started(clip);
  i->Start();  // the second Start replaces the first one's reference
  i->Run(0, clip);
  EXPECT_NE(Row(clip.At(1), 2), Row(i->Run(1, clip), 2));
  // A copy has no reference until its own Start.
  auto copy = i->Copy(false);
  copy->Negotiate(clip.Layout(), 60, 1, clip.Count());
  EXPECT_EQ(Row(clip.At(1), 2), Row(copy->Run(1, clip), 2));
  i->End();
  EXPECT_EQ(Row(clip.At(1), 2), Row(i->Run(1, clip), 2));
  i->Start();  // the counter starts again: the first frame becomes the reference
  EXPECT_EQ(Row(clip.At(1), 2), Row(i->Run(1, clip), 2));
  EXPECT_EQ(Row(clip.At(1), 2), Row(i->Run(0, clip), 2));
}

TEST_F(InterlaceMotion, FormatsAndVersions) {
  khost::Instance i(*module_, module_->Find("InterlaceMotion"));
  for (int32_t code : {8, 10, 11, 22, 25, 31, 32, 38, 39})
    EXPECT_EQ(0x0Cu, i.Negotiate(khost::Image(8, 2, code).Layout(), 24, 1, 3)) << code;
  for (int32_t code : {9, 13, 15, 57})
    EXPECT_EQ(NegotiationFlags::Refuse, i.Negotiate(khost::Image(8, 2, code).Layout(), 24, 1, 3)) << code;
  EXPECT_EQ(nullptr, i.Record()->configure);
  auto old = LoadModule({.version = 11});
  khost::Instance v11(*old, old->Find("InterlaceMotion"));
  EXPECT_EQ(NegotiationFlags::Refuse, v11.Negotiate(khost::Image(8, 2, 8).Layout(), 24, 1, 3));
  EXPECT_HOST_ERROR(v11.Start(), "This virtualdub version doesn't support this filter!");
  LoadModule();
}

}  // namespace
