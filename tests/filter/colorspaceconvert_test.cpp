// ColorSpaceConvert through the host: formats and flags, the output code, the
// script call and settings text, every layout at every CPU level against the
// sample-by-sample model, identities, small and odd frames, and dialog 951.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "csc_model.h"
#include "khost/desktop.h"
#include "khost/host.h"
#include "module_fixture.h"
#include "noise_image.h"

namespace {

using kevra_test::LoadModule;
using csc_model::Layout;
using Values = std::vector<khost::ScriptValue>;

// Accepted codes by layout: BT.601 limited, BT.601 full, BT.709 limited, BT.709 full.
const struct {
  Layout layout;
  int32_t codes[4];
} kLayouts[] = {{Layout::Yuyv, {11, 32, 25, 39}},
                {Layout::Uyvy, {10, 31, 22, 38}},
                {Layout::Planar444, {13, 33, 26, 40}},
                {Layout::Planar422, {14, 34, 27, 41}},
                {Layout::Planar420, {15, 35, 28, 42}}};

constexpr const char* kLevels[] = {"plain", "sse2", "avx", "avx2", "native"};

using kevra_test::NoiseImage;

colour::FixedPointConversion Tables(int in, bool inFull, int out, bool outFull) {
  const colour::SampleRange ri = colour::GetSampleRange(inFull, 8), ro = colour::GetSampleRange(outFull, 8);
  colour::FixedPointConversion t{};
  colour::BuildFixedPointConversion(
      colour::YCbCrConversionCoefficients(colour::GetLumaWeights(colour::ColorMatrix(in)), ri,
                                          colour::GetLumaWeights(colour::ColorMatrix(out)), ro),
      ro, t);
  return t;
}

class ColorSpaceConvert : public ::testing::Test {
 protected:
  // Holds the pools' workers for the test: without a user left they stop with every instance.
  void SetUp() override { keeper_ = Make({}); }
  void TearDown() override { keeper_.reset(); }

  // Each instance registers the module anew at the options in force: the
  // interface version is the module's, kept from its last registration.
  std::unique_ptr<khost::Instance> Make(const Values& config) {
    if (modules_.empty() || !SameOptions(modules_.back()->Options(), options_)) modules_.push_back(LoadModule(options_));
    auto inst = std::make_unique<khost::Instance>(*modules_.back(), modules_.back()->Find("ColorSpaceConvert"));
    if (!config.empty()) inst->Script(config);
    return inst;
  }
  // One frame through a fresh instance at a CPU level, the destination filled beforehand.
  khost::Image Convert(const Values& config, const khost::Image& frame, const char* level = "native",
                       uint8_t fill = 0xEE) {
    options_.cpuFeatures = khost::CpuFeaturesForLevel(level);
    auto inst = Make(config);
    khost::MemoryClip clip(25, 1);
    clip.Add(frame.Clone());
    inst->SetDestinationFill(fill);
    EXPECT_NE(NegotiationFlags::Refuse, inst->Negotiate(clip.Layout(), 25, 1, 1));
    inst->Start();
    khost::Image out = inst->Run(0, clip).Clone();
    inst->End();
    return out;
  }

  static bool SameOptions(const khost::HostOptions& a, const khost::HostOptions& b) {
    return a.version == b.version && a.filterMod == b.filterMod && a.cpuFeatures == b.cpuFeatures && a.mmx == b.mmx;
  }

  khost::HostOptions options_;
  std::vector<std::unique_ptr<khost::Module>> modules_;
  std::unique_ptr<khost::Instance> keeper_;
};

TEST_F(ColorSpaceConvert, FlagsAndOutputCodes) {
  for (const auto& l : kLayouts) {
    const uint32_t separate = l.layout == Layout::Planar420 ? NegotiationFlags::SeparateOutput : 0;
    for (int32_t code : l.codes) {
      auto inst = Make({});
      for (int out = 0; out < 5; ++out) {
        for (int full = 0; full < 2; ++full) {
          inst->Script({0, out, 0, full, 1});
          const FrameLayout layout = khost::Image(64, 48, code).Layout();
          EXPECT_EQ(0x1C | separate, inst->Negotiate(layout, 25, 1, 1)) << code;
          // SMPTE 240M travels as BT.709, FCC and BT.2020 as BT.601.
          const bool bt709 = out == 0 || out == 2;
          EXPECT_EQ(l.codes[(bt709 ? 2 : 0) + full], inst->DestinationLayout().format)
              << "source " << code << " output " << out << " full " << full;
          EXPECT_EQ(layout.pitch, inst->DestinationLayout().pitch);
        }
      }
    }
  }
  for (int32_t code : {8, 9, 12, 16, 17, 24, 29, 36, 43, 45, 50, 56, 57, 58, 59, 60, 61}) {
    auto inst = Make({});
    FrameLayout layout = khost::Image(64, 48, 15).Layout();
    layout.format = code;
    EXPECT_EQ(NegotiationFlags::Refuse, inst->Negotiate(layout, 25, 1, 1)) << code;
  }
  for (const auto& [version, flags] : {std::pair{11, NegotiationFlags::Refuse}, std::pair{12, 0x0Du},
                                       std::pair{13, 0x0Du}, std::pair{14, 0x1Du}}) {
    options_.version = version;
    EXPECT_EQ(flags, Make({})->Negotiate(khost::Image(64, 48, 15).Layout(), 25, 1, 1)) << version;
  }
}

TEST_F(ColorSpaceConvert, StartOnAnOldHost) {
  options_.version = 11;
  EXPECT_HOST_ERROR(Make({})->Start(), "This virtualdub version doesn't support this filter!");
}

TEST_F(ColorSpaceConvert, ScriptCallAndSettingsText) {
  auto inst = Make({});
  EXPECT_EQ("Config(0, 1, 0, 0, 1)", inst->ScriptCall());
  EXPECT_EQ(" Input : BT.709 Output : BT.601", inst->Describe());
  const struct {
    Values config;
    const char* call;
    const char* text;
  } cases[] = {
      {{2, 4, 1, 1, 0}, "Config(2, 4, 1, 1, 0)", " Input : SMPTE 240M Full Range YCbCr Output : BT.2020 Full Range YCbCr"},
      {{3, 0, 7, 0, 5}, "Config(3, 0, 1, 0, 1)", " Input : FCC Full Range YCbCr Output : BT.709"},
      // Before any source is negotiated, an automatic input reads as BT.601 limited.
      {{5, 2, 1, 0, 1}, "Config(5, 2, 1, 0, 1)", " Input : BT.601 Output : SMPTE 240M"},
      // Codes past the matrices leave the settings as they were.
      {{6, 5, 0, 0, 1}, "Config(5, 2, 0, 0, 1)", " Input : BT.601 Output : SMPTE 240M"},
      {{-1, 261, 0, 1, 1}, "Config(5, 2, 0, 1, 1)", " Input : BT.601 Output : SMPTE 240M Full Range YCbCr"},
  };
  for (const auto& c : cases) {
    inst->Script(c.config);
    EXPECT_EQ(c.call, inst->ScriptCall());
    EXPECT_EQ(c.text, inst->Describe());
  }
  // An automatic input takes the matrix and range of the source it was negotiated with.
  inst->Negotiate(khost::Image(64, 48, 42).Layout(), 25, 1, 1);
  EXPECT_EQ(" Input : BT.709 Full Range YCbCr Output : SMPTE 240M Full Range YCbCr", inst->Describe());
  inst->Negotiate(khost::Image(64, 48, 15).Layout(), 25, 1, 1);
  EXPECT_EQ(" Input : BT.601 Output : SMPTE 240M Full Range YCbCr", inst->Describe());
}

// Every layout and a spread of conversions, at every CPU level, on frames of
// odd and even sizes: the model's output, every destination sample written.
TEST_F(ColorSpaceConvert, EveryLayoutAtEveryLevelIsTheModel) {
  const struct {
    int in, inFull, out, outFull;
  } conversions[] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 4, 0}, {4, 0, 2, 1}, {3, 1, 0, 1}};
  const struct {
    int w, h;
  } sizes[] = {{37, 35}, {64, 48}, {101, 50}, {2, 2}};
  for (const char* level : kLevels)
    for (const auto& l : kLayouts)
      for (const auto& c : conversions)
        for (const auto& s : sizes) {
          const khost::Image src = NoiseImage(s.w, s.h, l.codes[0], static_cast<uint32_t>(s.w + s.h));
          const khost::Image out = Convert({c.in, c.out, c.inFull, c.outFull, 1}, src, level);
          const csc_model::Frame want =
              csc_model::Apply(csc_model::FromImage(src, l.layout), Tables(c.in, c.inFull, c.out, c.outFull));
          ASSERT_EQ("", csc_model::FirstDifference(want, csc_model::FromImage(out, l.layout)))
              << level << " code " << l.codes[0] << " " << s.w << "x" << s.h << " conversion " << c.in << c.inFull
              << " to " << c.out << c.outFull;
        }
}

// 4:2:0 frames of one to three rows and of odd widths: the rows have no row
// beyond them to blend with, and every destination sample is still written.
TEST_F(ColorSpaceConvert, SmallAndOddFrames420) {
  for (int h : {1, 2, 3, 5})
    for (int w : {1, 2, 3, 17})
      for (uint8_t fill : {0x00, 0xFF}) {
        const khost::Image src = NoiseImage(w, h, 15, static_cast<uint32_t>(7 * w + h));
        const khost::Image out = Convert({}, src, "native", fill);
        const csc_model::Frame want = csc_model::Apply(csc_model::FromImage(src, Layout::Planar420), Tables(0, 0, 1, 0));
        ASSERT_EQ("", csc_model::FirstDifference(want, csc_model::FromImage(out, Layout::Planar420)))
            << w << "x" << h << " fill " << int(fill);
      }
}

// The same settings on both sides pass every code through: a 4:2:0 frame is
// copied to its separate destination, the other layouts are left as they came.
// An automatic input is never the same setting: it converts, and clamps codes
// outside the range.
TEST_F(ColorSpaceConvert, IdentitiesAndTheAutomaticInput) {
  for (const auto& l : kLayouts) {
    const khost::Image src = NoiseImage(39, 34, l.codes[0], 3);
    const khost::Image out = Convert({1, 1, 0, 0, 1}, src);
    EXPECT_EQ("", csc_model::FirstDifference(csc_model::FromImage(src, l.layout), csc_model::FromImage(out, l.layout)))
        << l.codes[0];
  }
  for (const auto& l : kLayouts) {
    khost::Image src = NoiseImage(39, 34, l.codes[2], 4);  // BT.709 limited
    const khost::Image out = Convert({5, 0, 1, 0, 1}, src);
    const csc_model::Frame in = csc_model::FromImage(src, l.layout);
    const csc_model::Frame got = csc_model::FromImage(out, l.layout);
    EXPECT_EQ("", csc_model::FirstDifference(csc_model::Apply(in, Tables(0, 0, 0, 0)), got)) << l.codes[2];
    for (int p = 0; p < in.planes; ++p)
      for (uint8_t v : got.plane[p]) ASSERT_TRUE(v >= 16 && v <= 240) << l.codes[2];
  }
}

// A matrix code from a script past the matrices is refused: the frame converts
// with the settings that were in force.
TEST_F(ColorSpaceConvert, MatrixCodesPastTheMatricesNeverReachTheTables) {
  const khost::Image src = NoiseImage(40, 40, 14, 9);
  const khost::Image want = Convert({0, 1, 0, 0, 1}, src);
  for (const Values& config : {Values{6, 1, 0, 0, 1}, Values{0, 5, 0, 0, 1}, Values{255, 200, 0, 0, 1}}) {
    const khost::Image got = Convert(config, src);
    EXPECT_EQ("", csc_model::FirstDifference(csc_model::FromImage(want, Layout::Planar422),
                                             csc_model::FromImage(got, Layout::Planar422)));
  }
}

// Dialog 951: the controls show the settings; with a preview every matrix or
// range change rebuilds the tables before the redraw (the redrawn frame is the
// new conversion) and Enable MT restarts the preview; Cancel restores.
TEST_F(ColorSpaceConvert, Dialog951) {
  auto inst = Make({5, 2, 1, 0, 0});
  khost::MemoryClip clip(25, 1);
  clip.Add(NoiseImage(40, 36, 13, 2));
  inst->Negotiate(clip.Layout(), 25, 1, 1);
  inst->Start();
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  inst->SetPreview(&preview);
  std::vector<std::string> redrawn;
  preview.onRedraw = [&] {
    redrawn.push_back(inst->ScriptCall());
    const csc_model::Frame got = csc_model::FromImage(inst->Run(0, clip), Layout::Planar444);
    const bool inFull = redrawn.size() == 1;  // the first change leaves the input range box checked
    const csc_model::Frame want = csc_model::Apply(csc_model::FromImage(clip.At(0), Layout::Planar444),
                                                   Tables(3, inFull, 2, 0));
    EXPECT_EQ("", csc_model::FirstDifference(want, got)) << "redraw " << redrawn.size();
  };
  desktop.OnDialog(951, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - ColorSpaceConvert", d.Caption());
    EXPECT_TRUE(d.Checked(9056));
    EXPECT_TRUE(d.Checked(9062));
    EXPECT_TRUE(d.Checked(9057));
    EXPECT_FALSE(d.Checked(9065));
    EXPECT_FALSE(d.Checked(9067));
    EXPECT_FALSE(d.Enabled(9057));  // an automatic input has no range of its own
    EXPECT_EQ("SMPTE 204M", d.Text(9053));
    EXPECT_TRUE(d.Enabled(9058));
    d.Click(9054);  // FCC input
    EXPECT_TRUE(d.Enabled(9057));
    d.Click(9057);  // input limited again
    d.Click(9067);
    d.Click(9058);
    d.Ok();
  });
  EXPECT_EQ(0, inst->Configure(desktop.Parent()));
  EXPECT_EQ((std::vector<std::string>{"Config(3, 2, 1, 0, 0)", "Config(3, 2, 0, 0, 0)"}), redrawn);
  EXPECT_EQ("Config(3, 2, 0, 0, 1)", inst->ScriptCall());
  EXPECT_EQ(1, preview.Count(khost::RecordingPreview::Call::Restart));
  EXPECT_EQ(1, preview.Count(khost::RecordingPreview::Call::ToggleWindow));

  desktop.OnDialog(951, [](khost::DialogDriver& d) {
    d.Click(9060);
    d.Cancel();
  });
  preview.onRedraw = nullptr;
  EXPECT_EQ(1, inst->Configure(desktop.Parent()));
  EXPECT_EQ("Config(3, 2, 0, 0, 1)", inst->ScriptCall());

  // Without a preview the controls are read at OK only.
  inst->SetPreview(nullptr);
  desktop.OnDialog(951, [&](khost::DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(9058));
    d.Click(9064);
    d.Click(9065);
    EXPECT_EQ("Config(3, 2, 0, 0, 1)", inst->ScriptCall());
    d.Ok();
  });
  EXPECT_EQ(0, inst->Configure(desktop.Parent()));
  EXPECT_EQ("Config(3, 4, 0, 1, 1)", inst->ScriptCall());
  EXPECT_TRUE(desktop.Failures().empty());
}

}  // namespace
