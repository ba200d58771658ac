// Correct Frame Rate Blur through the host: repeat detection on the sampled
// words, the blend at each CPU level, copies of frames that do not repeat.
#include <cstring>
#include <string>
#include <vector>

#include "filter_rig.h"
#include "module_fixture.h"

namespace {

using kevra_test::LoadModule;

using kevra_test::kSentinel;

using kevra_test::SeededImage;

// The expected blend of a repeated frame at a level.
std::vector<uint8_t> Blend(const khost::Image& a, const khost::Image& b, bool sse2, bool xrgb) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < a.Shape(0).rows; ++y)
    for (int32_t x = 0; x < a.Shape(0).rowBytes; ++x) {
      const unsigned p = a.Row(0, y)[x], q = b.Row(0, y)[x];
      out.push_back(static_cast<uint8_t>(sse2 ? (p + q + 1) >> 1 : (xrgb && x % 4 == 3) ? q : (p + q) >> 1));
    }
  return out;
}

std::vector<uint8_t> Bytes(const khost::Image& image) {
  std::vector<uint8_t> out;
  for (int32_t y = 0; y < image.Shape(0).rows; ++y)
    out.insert(out.end(), image.Row(0, y), image.Row(0, y) + image.Shape(0).rowBytes);
  return out;
}

// The blend's levels: plain and SSE2.
class FrameRateBlur : public ::testing::TestWithParam<kevra_test::CpuLevelInfo> {
 protected:
  void SetUp() override {
    options_.cpuFeatures = GetParam().flags;
    module_ = LoadModule(options_);
  }
  std::unique_ptr<khost::Instance> Started(khost::MemoryClip& clip, khost::LayoutOptions layout = {}) {
    auto i = std::make_unique<khost::Instance>(*module_, module_->Find("Correct Frame Rate Blur"), layout);
    EXPECT_EQ(0x0Du, i->Negotiate(clip.Layout(), 24, 1, clip.Count()));
    i->SetDestinationFill(kSentinel);
    i->Start();
    return i;
  }
  bool Sse2() const { return GetParam().level != CpuLevel::Plain; }
  khost::HostOptions options_;
  std::unique_ptr<khost::Module> module_;
};

// A A B C: the second A becomes the blend of A and B; the rest are copies. The
// first frame has no predecessor (the host gives it itself) and is no repeat.
TEST_P(FrameRateBlur, RepeatedFrameIsBlendedWithItsSuccessor) {
  struct Shape {
    int32_t format, width, height;
    khost::LayoutOptions layout;
  };
  const Shape shapes[] = {{8, 37, 9, {}},
                          {11, 37, 9, {}},  // odd width: the last pixel pair is copied too
                          {10, 8, 1, {true, 0}},
                          {22, 9, 7, {true, 0}},  // bottom-up rows, each frame with its own pitch
                          {39, 21, 6, {false, 64}}};
  for (const Shape& s : shapes) {
    SCOPED_TRACE(testing::Message() << "format " << s.format << " " << s.width << "x" << s.height);
    khost::MemoryClip clip(24, 1);
    clip.Add(SeededImage(s.width, s.height, s.format, 1, s.layout));
    // Each frame laid out with a pitch of its own.
    clip.Add(SeededImage(s.width, s.height, s.format, 1, {s.layout.bottomUp, s.layout.extraPitch + 128}));
    clip.Add(SeededImage(s.width, s.height, s.format, 2, {s.layout.bottomUp, s.layout.extraPitch + 64}));
    clip.Add(SeededImage(s.width, s.height, s.format, 3, s.layout));
    auto i = Started(clip, s.layout);
    const bool xrgb = s.format == 8;
    EXPECT_EQ(Bytes(clip.At(0)), Bytes(i->Run(0, clip)));
    EXPECT_EQ(Blend(clip.At(1), clip.At(2), Sse2(), xrgb), Bytes(i->Run(1, clip)));
    EXPECT_EQ((std::vector<int64_t>{1, 0, 2}), i->LastRequests());
    EXPECT_EQ(Bytes(clip.At(2)), Bytes(i->Run(2, clip)));
    EXPECT_EQ(Bytes(clip.At(3)), Bytes(i->Run(3, clip)));
  }
}

TEST_P(FrameRateBlur, FirstFrameIsNeverBlendedAndTheLastRepeatKeepsItself) {
  khost::MemoryClip clip(24, 1);
  clip.Add(SeededImage(16, 4, 8, 1));
  clip.Add(SeededImage(16, 4, 8, 2));
  clip.Add(SeededImage(16, 4, 8, 2));
  auto i = Started(clip);
  EXPECT_EQ(Bytes(clip.At(0)), Bytes(i->Run(0, clip)));
  // The frame after the last is the last itself: blended with itself, it stays.
  EXPECT_EQ(Bytes(clip.At(2)), Bytes(i->Run(2, clip)));
}

TEST_P(FrameRateBlur, OnlySampledWordsDecideARepeat) {
  // XRGB, 16 pixels = 16 words, 9 rows: sampled rows 0, 4, 8 and words 0, 4, 8, 12.
  khost::MemoryClip clip(24, 1);
  clip.Add(SeededImage(16, 9, 8, 1));
  khost::Image unsampled = clip.At(0).Clone();
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t word = 0; word < 16; ++word)
      if (y % 4 != 0 || word % 4 != 0) unsampled.Row(0, y)[4 * word + 1] ^= 0x5A;
  clip.Add(std::move(unsampled));
  khost::Image sampled = clip.At(0).Clone();
  sampled.Row(0, 8)[4 * 12 + 3] ^= 1;  // the last sampled word of the last sampled row
  clip.Add(std::move(sampled));
  clip.Add(SeededImage(16, 9, 8, 4));
  auto i = Started(clip);
  EXPECT_EQ(Blend(clip.At(1), clip.At(2), Sse2(), true), Bytes(i->Run(1, clip)));
  // Frame 2 differs from frame 1 on a sampled word: a copy.
  khost::MemoryClip changed(24, 1);
  changed.Add(clip.At(0).Clone());
  changed.Add(clip.At(2).Clone());
  changed.Add(clip.At(3).Clone());
  auto j = Started(changed);
  EXPECT_EQ(Bytes(changed.At(1)), Bytes(j->Run(1, changed)));
}

INSTANTIATE_TEST_SUITE_P(Levels, FrameRateBlur, ::testing::ValuesIn(kevra_test::CpuLevelsUpTo(CpuLevel::Sse2)),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameRateBlurHost, FormatsFlagsAndVersions) {
  auto module = LoadModule();
  khost::Instance i(*module, module->Find("Correct Frame Rate Blur"));
  for (int32_t code : {8, 10, 11, 22, 25, 31, 32, 38, 39})
    EXPECT_EQ(0x0Du, i.Negotiate(khost::Image(8, 2, code).Layout(), 24, 1, 3)) << code;
  for (int32_t code : {9, 13, 14, 15, 57, 78})
    EXPECT_EQ(NegotiationFlags::Refuse, i.Negotiate(khost::Image(8, 2, code).Layout(), 24, 1, 3)) << code;
  EXPECT_EQ("", i.ScriptCall());
  EXPECT_EQ(nullptr, i.ScriptSignature());

  auto old = LoadModule({.version = 13});
  khost::Instance v13(*old, old->Find("Correct Frame Rate Blur"));
  EXPECT_EQ(0x0Du, v13.Negotiate(khost::Image(8, 2, 8).Layout(), 24, 1, 3));
  EXPECT_HOST_ERROR(v13.Start(), "This virtualdub version doesn't support this filter!");
  LoadModule();  // the host version back to the default for later tests
}

}  // namespace
