// ColorSpaceConvert through the host: formats and flags, the output code, the
// script call and settings text, every layout at every CPU level against the
// sample-by-sample model, identities, small and odd frames, and dialog 951.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "csc_model.h"
#include "filter_rig.h"
#include "khost/desktop.h"
#include "khost/host.h"
#include "module_fixture.h"

namespace {

using csc_model::Layout;
using kevra_test::Rig;
using kevra_test::SeededImage;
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

Layout LayoutOf(int32_t code) {
  for (const auto& l : kLayouts)
    for (int32_t c : l.codes)
      if (c == code) return l.layout;
  throw std::invalid_argument("not a converted code");
}

colour::FixedPointConversion Tables(int in, bool inFull, int out, bool outFull) {
  const colour::SampleRange ri = colour::GetSampleRange(inFull, 8), ro = colour::GetSampleRange(outFull, 8);
  colour::FixedPointConversion t{};
  colour::BuildFixedPointConversion(
      colour::YCbCrConversionCoefficients(colour::GetLumaWeights(colour::ColorMatrix(in)), ri,
                                          colour::GetLumaWeights(colour::ColorMatrix(out)), ro),
      ro, t);
  return t;
}

std::string ModelDifference(const khost::Image& src, const khost::Image& out, const colour::FixedPointConversion& t) {
  const Layout layout = LayoutOf(src.Layout().format);
  return csc_model::FirstDifference(csc_model::Apply(csc_model::FromImage(src, layout), t),
                                    csc_model::FromImage(out, layout));
}

class ColorSpaceConvert : public ::testing::Test {
 protected:
  // Holds the pools' workers for the test: without a user left they stop with every instance.
  void SetUp() override { keeper_ = std::make_unique<Rig>("ColorSpaceConvert"); }
  void TearDown() override { keeper_.reset(); }

  khost::Module& ModuleAt(const std::string& level) {
    auto& m = modules_[level];
    if (!m) m = kevra_test::LoadModule(kevra_test::HostAt(20, level));
    return *m;
  }
  // One frame through a fresh instance at a CPU level, the destination filled beforehand.
  khost::Image Convert(const Values& config, const khost::Image& frame, const std::string& level = "native",
                       uint8_t fill = kevra_test::kSentinel) {
    Rig rig(ModuleAt(level), "ColorSpaceConvert", config);
    rig.Instance().SetDestinationFill(fill);
    rig.Add(frame.Clone());
    EXPECT_NE(NegotiationFlags::Refuse, rig.Negotiate());
    rig.Start();
    return rig.Run(0).Clone();
  }

  std::map<std::string, std::unique_ptr<khost::Module>> modules_;
  std::unique_ptr<Rig> keeper_;
};

TEST_F(ColorSpaceConvert, FlagsAndOutputCodes) {
  for (const auto& l : kLayouts) {
    const uint32_t separate = l.layout == Layout::Planar420 ? NegotiationFlags::SeparateOutput : 0;
    for (int32_t code : l.codes) {
      Rig rig("ColorSpaceConvert");
      rig.Add(SeededImage(64, 48, code, 1));
      for (int out = 0; out < 5; ++out) {
        for (int full = 0; full < 2; ++full) {
          rig.Instance().Script({0, out, 0, full, 1});
          EXPECT_EQ(0x1C | separate, rig.Negotiate()) << code;
          // SMPTE 240M travels as BT.709, FCC and BT.2020 as BT.601.
          const bool bt709 = out == 0 || out == 2;
          EXPECT_EQ(l.codes[(bt709 ? 2 : 0) + full], rig.Instance().DestinationLayout().format)
              << "source " << code << " output " << out << " full " << full;
          EXPECT_EQ(rig.Clip().Layout().pitch, rig.Instance().DestinationLayout().pitch);
        }
      }
    }
  }
  for (const auto& [version, flags] : {std::pair{11, NegotiationFlags::Refuse}, std::pair{12, 0x0Du},
                                       std::pair{13, 0x0Du}, std::pair{14, 0x1Du}}) {
    Rig rig("ColorSpaceConvert", {}, {.version = version});
    rig.Add(SeededImage(64, 48, 15, 1));
    EXPECT_EQ(flags, rig.Negotiate()) << version;
  }
  kevra_test::LoadModule();  // the host version back to the default for later tests
}

TEST_F(ColorSpaceConvert, ScriptCallAndSettingsText) {
  Rig rig("ColorSpaceConvert");
  khost::Instance& inst = rig.Instance();
  EXPECT_EQ("Config(0, 1, 0, 0, 1)", inst.ScriptCall());
  EXPECT_EQ(" Input : BT.709 Output : BT.601", inst.Describe());
  const struct {
    Values config;
    const char* call;
    const char* text;
  } cases[] = {
      {{2, 4, 1, 1, 0}, "Config(2, 4, 1, 1, 0)", " Input : SMPTE 240M Full Range YCbCr Output : BT.2020 Full Range YCbCr"},
      {{3, 0, 7, 0, 5}, "Config(3, 0, 1, 0, 1)", " Input : FCC Full Range YCbCr Output : BT.709"},
      // The codes are bytes: 261 is 5, the automatic input, and 260 is 4.
      {{261, 260, 0, 0, 1}, "Config(5, 4, 0, 0, 1)", " Input : BT.601 Output : BT.2020"},
      {{3, 0, 7, 0, 5}, "Config(3, 0, 1, 0, 1)", " Input : FCC Full Range YCbCr Output : BT.709"},
      // Before any source is negotiated, an automatic input reads as BT.601 limited.
      {{5, 2, 1, 0, 1}, "Config(5, 2, 1, 0, 1)", " Input : BT.601 Output : SMPTE 240M"},
      // Codes past the matrices leave the settings as they were.
      {{6, 5, 0, 0, 1}, "Config(5, 2, 0, 0, 1)", " Input : BT.601 Output : SMPTE 240M"},
      {{-1, 261, 0, 1, 1}, "Config(5, 2, 0, 1, 1)", " Input : BT.601 Output : SMPTE 240M Full Range YCbCr"},
  };
  for (const auto& c : cases) {
    inst.Script(c.config);
    EXPECT_EQ(c.call, inst.ScriptCall());
    EXPECT_EQ(c.text, inst.Describe());
  }
  // An automatic input takes the matrix and range of the source it was negotiated with.
  inst.Negotiate(khost::Image(64, 48, 42).Layout(), 25, 1, 1);
  EXPECT_EQ(" Input : BT.709 Full Range YCbCr Output : SMPTE 240M Full Range YCbCr", inst.Describe());
  inst.Negotiate(khost::Image(64, 48, 15).Layout(), 25, 1, 1);
  EXPECT_EQ(" Input : BT.601 Output : SMPTE 240M Full Range YCbCr", inst.Describe());
}

// Every layout and a spread of conversions, at every CPU level, on frames of
// odd and even sizes: the model's output, every destination sample written.
TEST_F(ColorSpaceConvert, EveryLayoutAtEveryLevelIsTheModel) {
  const struct {
    int in, inFull, out, outFull;
  } conversions[] = {{0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 4, 0}, {4, 0, 2, 1}, {3, 1, 0, 1}};
  kevra_test::ForEachCase({11, 10, 13, 14, 15}, {{37, 35}, {64, 48}, {101, 50}, {2, 2}}, kevra_test::CpuLevels(),
                          [&](const kevra_test::Case& k) {
                            const khost::Image src =
                                SeededImage(k.size.width, k.size.height, k.format, uint64_t(k.size.width + k.format));
                            for (const auto& c : conversions) {
                              const khost::Image out = Convert({c.in, c.out, c.inFull, c.outFull, 1}, src, k.level.name);
                              ASSERT_EQ("", ModelDifference(src, out, Tables(c.in, c.inFull, c.out, c.outFull)))
                                  << "conversion " << c.in << c.inFull << " to " << c.out << c.outFull;
                            }
                          });
}

// 4:2:0 frames of one to three rows and of odd widths: the rows have no row
// beyond them to blend with, and every destination sample is still written.
TEST_F(ColorSpaceConvert, SmallAndOddFrames420) {
  for (int h : {1, 2, 3, 5})
    for (int w : {1, 2, 3, 17})
      for (uint8_t fill : {0x00, 0xFF}) {
        const khost::Image src = SeededImage(w, h, 15, uint64_t(7 * w + h));
        ASSERT_EQ("", ModelDifference(src, Convert({}, src, "native", fill), Tables(0, 0, 1, 0)))
            << w << "x" << h << " fill " << int(fill);
      }
}

// The same settings on both sides pass every code through: a 4:2:0 frame is
// copied to its separate destination, the other layouts are left as they came.
// An automatic input is never the same setting: it converts, and clamps codes
// outside the range.
TEST_F(ColorSpaceConvert, IdentitiesAndTheAutomaticInput) {
  for (const auto& l : kLayouts) {
    const khost::Image src = SeededImage(39, 34, l.codes[0], 3);
    EXPECT_EQ("", kevra_test::FirstDifferentRow(src, Convert({1, 1, 0, 0, 1}, src))) << l.codes[0];
  }
  for (const auto& l : kLayouts) {
    const khost::Image src = SeededImage(39, 34, l.codes[2], 4);  // BT.709 limited
    const khost::Image out = Convert({5, 0, 1, 0, 1}, src);
    EXPECT_EQ("", ModelDifference(src, out, Tables(0, 0, 0, 0))) << l.codes[2];
    const csc_model::Frame got = csc_model::FromImage(out, l.layout);
    for (int p = 0; p < got.planes; ++p)
      for (uint8_t v : got.plane[p]) ASSERT_TRUE(v >= 16 && v <= 240) << l.codes[2];
  }
}

// A matrix code from a script past the matrices is refused: the frame converts
// with the settings that were in force.
TEST_F(ColorSpaceConvert, MatrixCodesPastTheMatricesNeverReachTheTables) {
  const khost::Image src = SeededImage(40, 40, 14, 9);
  const khost::Image want = Convert({0, 1, 0, 0, 1}, src);
  for (const Values& config : {Values{6, 1, 0, 0, 1}, Values{0, 5, 0, 0, 1}, Values{255, 200, 0, 0, 1}})
    EXPECT_EQ("", kevra_test::FirstDifferentRow(want, Convert(config, src)));
}

// Dialog 951: the controls show the settings; with a preview every matrix or
// range change rebuilds the tables before the redraw (the redrawn frame is the
// new conversion) and Enable MT restarts the preview; Cancel restores.
TEST_F(ColorSpaceConvert, Dialog951) {
  Rig rig("ColorSpaceConvert", {5, 2, 1, 0, 0});
  rig.Add(SeededImage(40, 36, 13, 2)).Started();
  khost::Instance& inst = rig.Instance();
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  inst.SetPreview(&preview);
  std::vector<std::string> redrawn;
  preview.onRedraw = [&] {
    redrawn.push_back(inst.ScriptCall());
    const bool inFull = redrawn.size() == 1;  // the first change leaves the input range box checked
    EXPECT_EQ("", ModelDifference(rig.Clip().At(0), rig.Run(0), Tables(3, inFull, 2, 0))) << "redraw " << redrawn.size();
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
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ((std::vector<std::string>{"Config(3, 2, 1, 0, 0)", "Config(3, 2, 0, 0, 0)"}), redrawn);
  EXPECT_EQ("Config(3, 2, 0, 0, 1)", inst.ScriptCall());
  EXPECT_EQ(1, preview.Count(khost::RecordingPreview::Call::Restart));
  EXPECT_EQ(1, preview.Count(khost::RecordingPreview::Call::ToggleWindow));

  desktop.OnDialog(951, [](khost::DialogDriver& d) {
    d.Click(9060);
    d.Cancel();
  });
  preview.onRedraw = nullptr;
  EXPECT_EQ(1, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(3, 2, 0, 0, 1)", inst.ScriptCall());

  // Without a preview the controls are read at OK only.
  inst.SetPreview(nullptr);
  desktop.OnDialog(951, [&](khost::DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(9058));
    d.Click(9064);
    d.Click(9065);
    EXPECT_EQ("Config(3, 2, 0, 0, 1)", inst.ScriptCall());
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(3, 4, 0, 1, 1)", inst.ScriptCall());
  EXPECT_TRUE(desktop.Failures().empty());
}

}  // namespace
