// Sat/Hue/Bright/Contr through the host: what it accepts and turns the
// format into, every sample of every layout against the closed forms, neutral
// settings leaving frames as they are, the script's bounds, texts and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "filter_rig.h"
#include "frame/pixel_format.h"
#include "khost/desktop.h"
#include "khost/host.h"
#include "module_fixture.h"

namespace {

using kevra_test::FirstDifferentRow;
using kevra_test::LoadModule;
using kevra_test::Rig;
using kevra_test::SeededImage;
using Settings = std::vector<khost::ScriptValue>;

// The key under which module->Find and the Rig look the filter up, so a changed spelling would
// break every test here at once.
constexpr const char* kName = "Sat/Hue/Bright/Contr";

// sat, hue, bright, contrast, black and white, full range, range mode, matrix, MT, automatic.
Settings Config(int sat, int hue, int bright, int contrast, int bw = 0, int full = 0, int mode = 1, int matrix = 1,
                int mt = 1, int automatic = 0) {
  // The order is that of the script call's ten arguments. The automatic default here is 0, while
  // the filter's own default is 1, so a test built with this helper runs with the range and matrix
  // it names.
  return {sat, hue, bright, contrast, bw, full, mode, matrix, mt, automatic};
}

// Rounds first and clamps after. std::lround takes halves away from zero, so 140.5 gives 141 and
// -0.5 gives -1 before the clamp lifts it to lo.
int Round(double v, int lo, int hi) { return std::clamp(static_cast<int>(std::lround(v)), lo, hi); }

enum class Kind { Luma, Cb, Cr };

// What byte b of a row of plane p holds.
Kind KindOf(int32_t format, int plane, int32_t b) {
  // Packed rows are told apart by byte position alone: bytes 0 to 3 are Y Cb Y Cr in the Yuyv
  // family and Cb Y Cr Y in the Uyvy family. The default branch goes by plane only, so an RGB
  // frame would be called luma throughout and must not be passed here.
  switch (GetFormatFamily(format)) {
    case FormatFamily::Yuyv: return b % 2 == 0 ? Kind::Luma : (b % 4 == 1 ? Kind::Cb : Kind::Cr);
    case FormatFamily::Uyvy: return b % 2 == 1 ? Kind::Luma : (b % 4 == 0 ? Kind::Cb : Kind::Cr);
    default: return plane == 0 ? Kind::Luma : plane == 1 ? Kind::Cb : Kind::Cr;
  }
}

// Every sample of the frame against the function of its input.
template <class F>
void ExpectEverySample(const khost::Image& in, const khost::Image& out, int32_t format, F want,
                       const std::string& name) {
  // The bounds come from the input and index the output too, so this holds only when both have the
  // same plane shapes. Bytes beyond rowBytes are not looked at.
  for (int p = 0; p < in.PlaneCount(); ++p)
    for (int32_t r = 0; r < in.Shape(p).rows; ++r)
      for (int32_t b = 0; b < in.Shape(p).rowBytes; ++b) {
        const int w = want(KindOf(format, p, b), in.Row(p, r)[b]);
        // One step of difference is allowed, because the expected value is worked out in floating
        // point. The first miss ends this helper, but not the test that called it.
        ASSERT_LE(std::abs(w - out.Row(p, r)[b]), 1)
            << name << " plane " << p << " row " << r << " byte " << b << " in " << int(in.Row(p, r)[b]);
      }
}

// Any hue turn refuses Yuyv and Rgb32, and formats 18 and 57 are refused even at neutral settings.
// With full range on, mode 0 (input) takes 33 to 13, mode 1 (output) takes 26 to 40 and mode 2
// (both) takes 11 to 32. A source already in the wanted form, such as 27 in mode 0, keeps its
// format.
TEST(SatHueBrightContr, NegotiationByHueAndRange) {
  const struct Case {
    Settings settings;
    int32_t source;
    int32_t destination;  // -1: refused
  } cases[] = {
      {Config(0, 30, 0, 0), PixelFormat::Yuyv, -1},
      {Config(0, 30, 0, 0), PixelFormat::Rgb32, -1},
      {Config(0, 30, 0, 0), PixelFormat::Yuv420, PixelFormat::Yuv420},
      {Config(0, 0, 0, 0), PixelFormat::Yuyv, PixelFormat::Yuyv},
      {Config(0, 0, 0, 0), 18, -1},
      {Config(0, 0, 0, 0), 57, -1},
      {Config(0, 0, 0, 0, 0, 1, 0), 33, 13},
      {Config(0, 0, 0, 0, 0, 1, 0), 41, 27},
      {Config(0, 0, 0, 0, 0, 1, 0), 27, 27},
      {Config(0, 0, 0, 0, 0, 1, 1), 26, 40},
      {Config(0, 0, 0, 0, 0, 1, 2), 11, 32},
      {Config(0, 0, 0, 0, 0, 1, 1), 56, 56},
      {Config(0, 0, 0, 0, 0, 1, 1, 1, 1, 1), 26, 26},  // automatic: the source's own
      {Config(0, 0, 0, 0, 0, 0, 1), 26, 26},
  };
  auto module = LoadModule();
  for (const Case& c : cases) {
    // A new instance per case, so neither settings nor a negotiated destination carry over from
    // the case before.
    khost::Instance inst(*module, module->Find(kName));
    inst.Script(c.settings);
    // The layout is taken from a real image, and then only its format number is swapped for the
    // one under test.
    FrameLayout layout = khost::Image(64, 32, PixelFormat::Yuv420).Layout();
    layout.format = c.source;
    const uint32_t flags = inst.Negotiate(layout, 25, 1, 1);
    if (c.destination < 0) {
      EXPECT_EQ(NegotiationFlags::Refuse, flags) << inst.ScriptCall() << " source " << c.source;
    } else {
      // The flags are compared whole and are the same for each accepted case, whether or not the
      // destination format differs from the source.
      EXPECT_EQ(0x1Cu, flags) << inst.ScriptCall() << " source " << c.source;
      EXPECT_EQ(c.destination, inst.DestinationLayout().format) << inst.ScriptCall() << " source " << c.source;
    }
  }
}

// Equality is exact here, without the tolerance of 1 used for the closed forms. Under the second
// settings format 11 is announced as 32, as the negotiation test shows, yet its bytes must not
// move.
TEST(SatHueBrightContr, NeutralSettingsLeaveFramesByteIdentical) {
  const std::vector<int32_t> formats = {8, 9, 10, 11, 13, 14, 15, 16, 17, 22, 24, 33, 41, 47, 56};
  for (const Settings& s : {Settings{}, Config(0, 0, 0, 0, 0, 1, 2)}) {
    // A width of 35 leaves a remainder after whole vector steps and 64 does not, so both the main
    // loops and the row ends are run at each level.
    kevra_test::ForEachCase(formats, {{35, 18}, {64, 48}}, kevra_test::CpuLevelsUpTo(CpuLevel::Avx),
                            [&](const kevra_test::Case& c) {
                              const khost::Image in = SeededImage(c.size.width, c.size.height, c.format, 5);
                              Rig rig(kName, s, {.level = c.level.name});
                              // The rig gets a clone, so the original pixels stay available for
                              // the comparison even if the filter writes into its source frame.
                              rig.Add(in.Clone()).Started();
                              EXPECT_EQ("", FirstDifferentRow(in, rig.Run(0))) << c.Name();
                            });
  }
}

// Limited range: luma pivots at black, chroma at 128; every layout, odd sizes.
TEST(SatHueBrightContr, EverySampleOfEveryLayoutFollowsTheClosedForms) {
  // With saturation 40, brightness 12 and contrast 30 the factors are 1.4 and 1.3. Luma 100
  // becomes 1.3 * (100 - 16 + 12) + 16 = 140.8, so 141. Chroma 200 becomes 1.4 * 72 + 128 = 228.8,
  // so 229, and chroma 250 would reach 298.8 and stops at 240.
  const std::vector<int32_t> formats = {9, 10, 11, 13, 14, 15, 16, 17, 22, 47};
  // The last two rows ask for contrast alone and saturation alone, so on planar formats they also
  // check that the other kind of plane is left as it was.
  const struct {
    int sat, bright, contrast;
  } settings[] = {{40, 12, 30}, {-70, -20, -35}, {0, 0, 15}, {250, 0, 0}};
  for (const auto& st : settings) {
    const double fsat = 1 + st.sat / 100.0, fcon = 1 + st.contrast / 100.0;
    // Only the first CPU level of the list runs here, so this test says nothing about agreement
    // between levels.
    kevra_test::ForEachCase(formats, {{37, 35}, {64, 40}}, {kevra_test::CpuLevels().front()},
                            [&](const kevra_test::Case& c) {
                              // Packed pixels go through all three tables; planes only through those asked for.
                              const bool packed = Formats::Packed(DescribePixelFormat(c.format));
                              // The difference shows outside the legal range: with saturation
                              // alone, a luma byte of 5 stays 5 in a planar frame but is lifted to
                              // 16 in a packed one, where the neutral table still clamps.
                              const bool luma = packed || st.bright != 0 || st.contrast != 0;
                              const bool chroma = packed || st.sat != 0;
                              const auto want = [&](Kind k, uint8_t v) {
                                if (k == Kind::Luma) return luma ? Round(fcon * (v - 16 + st.bright) + 16, 16, 235) : v;
                                return chroma ? Round(fsat * (v - 128) + 128, 16, 240) : v;
                              };
                              const khost::Image in = SeededImage(c.size.width, c.size.height, c.format, 11);
                              Rig rig(kName, Config(st.sat, 0, st.bright, st.contrast));
                              rig.Add(in.Clone()).Started();
                              const std::string name = c.Name() + " " + rig.Instance().ScriptCall();
                              ExpectEverySample(in, rig.Run(0), c.format, want, name);
                            });
  }
}

// Hue turns (U, V) = (0.436 Cb, 0.615 Cr) about zero; luma is left alone.
TEST(SatHueBrightContr, HueRotatesTheChromaOfPlanarFrames) {
  // ExpectEverySample cannot serve here, since each output chroma sample depends on both Cb and
  // Cr. Packed formats are missing because the filter refuses them once hue is set.
  for (int hue : {90, -45}) {
    // The factor 0.8 is the saturation of -20 percent. At hue 90, Cb 178 with Cr 128 gives Cr =
    // 128 + 0.8 * 50 * (0.436 / 0.615) = 156.4, so 156, and Cb falls back to 128.
    const double a = hue * 3.141592653589793 / 180, f = 0.8;
    for (int32_t format : {13, 15, 17, 47}) {
      const khost::Image in = SeededImage(37, 35, format, 3);
      Rig rig(kName, Config(-20, hue, 0, 0));
      rig.Add(in.Clone()).Started();
      const khost::Image& out = rig.Run(0);
      for (int32_t r = 0; r < in.Shape(0).rows; ++r)
        ASSERT_EQ(0, std::memcmp(in.Row(0, r), out.Row(0, r), static_cast<size_t>(in.Shape(0).rowBytes)));
      // Both chroma planes have the same shape in these formats, so the size of plane 1 also
      // bounds the reads from plane 2.
      for (int32_t r = 0; r < in.Shape(1).rows; ++r) {
        for (int32_t x = 0; x < in.Shape(1).rowBytes; ++x) {
          // Dividing by 224 maps 16..240 to -0.5..0.5. The ratios of 0.615 and 0.436 below convert
          // between the U and V scales, which differ, so the turn is a true rotation in (U, V) and
          // not in (Cb, Cr).
          const double u = (in.Row(1, r)[x] - 128) / 224.0, v = (in.Row(2, r)[x] - 128) / 224.0;
          const int cb = Round(128 + 224 * f * (u * std::cos(a) - v * (0.615 / 0.436) * std::sin(a)), 16, 240);
          const int cr = Round(128 + 224 * f * (v * std::cos(a) + u * (0.436 / 0.615) * std::sin(a)), 16, 240);
          ASSERT_LE(std::abs(cb - out.Row(1, r)[x]), 1) << format << " hue " << hue << " row " << r << " x " << x;
          ASSERT_LE(std::abs(cr - out.Row(2, r)[x]), 1) << format << " hue " << hue << " row " << r << " x " << x;
        }
      }
    }
  }
}

// Planar chroma must be exactly 128. The packed part goes through ExpectEverySample, so there a
// difference of 1 would still pass.
TEST(SatHueBrightContr, BlackAndWhiteTakesTheColourOut) {
  for (int32_t format : {15, 16, 17, 13}) {  // planar, nothing else asked: only the chroma planes change
    const khost::Image in = SeededImage(37, 35, format, 9);
    Rig rig(kName, Config(0, 0, 0, 0, 1));
    rig.Add(in.Clone()).Started();
    const khost::Image& out = rig.Run(0);
    for (int32_t r = 0; r < in.Shape(0).rows; ++r)
      ASSERT_EQ(0, std::memcmp(in.Row(0, r), out.Row(0, r), static_cast<size_t>(in.Shape(0).rowBytes))) << format;
    for (int p = 1; p < 3; ++p)
      for (int32_t r = 0; r < in.Shape(p).rows; ++r)
        for (int32_t x = 0; x < in.Shape(p).rowBytes; ++x) ASSERT_EQ(128, out.Row(p, r)[x]) << format << " " << p;
  }
  for (int32_t format : {10, 11}) {  // packed: chroma 128, luma through its table
    const khost::Image in = SeededImage(37, 35, format, 9);
    // With contrast 0 the pivot at 16 cancels out, (v - 16 + 10) + 16, which is why the expected
    // luma is simply v + 10 within 16..235.
    Rig rig(kName, Config(0, 0, 10, 0, 1));
    rig.Add(in.Clone()).Started();
    ExpectEverySample(in, rig.Run(0), format,
                      [](Kind k, uint8_t v) { return k == Kind::Luma ? std::clamp(v + 10, 16, 235) : 128; },
                      "format " + std::to_string(format));
  }
}

// RGB32 through the host at each level: the same bytes, and the X byte cleared.
TEST(SatHueBrightContr, RgbLevelsAgreeThroughTheHost) {
  // Hue stays 0 in all three, since RGB32 is refused otherwise. The levels are compared only with
  // one another, so this shows agreement and not that the colours are right.
  for (const Settings& s : {Config(30, 0, -10, 25), Config(0, 0, 5, 40, 1), Config(-100, 0, 0, 0, 0, 1, 0)}) {
    const khost::Image in = SeededImage(37, 40, PixelFormat::Rgb32, 4);
    std::string first;
    khost::Image reference;
    for (const auto& level : kevra_test::CpuLevelsUpTo(CpuLevel::Avx)) {
      Rig rig(kName, s, {.level = level.name});
      rig.Add(in.Clone()).Started();
      const khost::Image& out = rig.Run(0);
      for (int32_t r = 0; r < 40; ++r)
        for (int32_t x = 0; x < 37; ++x) ASSERT_EQ(0, out.Row(0, r)[4 * x + 3]) << level.name;
      // The first level run becomes the reference for the rest. It is cloned because it has to
      // outlive the rig of this pass.
      if (reference.Empty()) reference = out.Clone();
      else EXPECT_EQ("", FirstDifferentRow(reference, out)) << level.name << " " << rig.Instance().ScriptCall();
    }
  }
}

// Script values outside the dialog's bounds are held to them: saturation and
// contrast also above, where the tables would leave 16 bits; range mode and
// matrix to the codes that name something.
TEST(SatHueBrightContr, ScriptValuesAreBounded) {
  // One instance serves all cases, which works because each call passes all ten values and leaves
  // nothing over from the one before.
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find(kName));
  // The defaults before any script call: neutral levels, with range mode, matrix, MT and automatic
  // at 1.
  EXPECT_EQ("Config(0, 0, 0, 0, 0, 0, 1, 1, 1, 1)", inst.ScriptCall());
  // The contrast of 65636 shows a wrap best: cut to 16 bits it would be 100, a legal value,
  // whereas holding it first gives 700. The last row lies within the bounds and must come back
  // unchanged.
  const struct {
    Settings in;
    const char* call;
  } cases[] = {
      {Config(30000, 400, -300, 5000, 7, 9, 9, 200, 3, 5), "Config(700, 360, -255, 700, 1, 1, 2, 4, 1, 1)"},
      {Config(-250, -400, 300, -101, 0, 0, -1, -5, 0, 0), "Config(-100, -360, 255, -100, 0, 0, 0, 0, 0, 0)"},
      {Config(70000, 0, 0, 65636), "Config(700, 0, 0, 700, 0, 0, 1, 1, 1, 0)"},  // no 16-bit wrap first
      {Config(-5, 17, 9, 3, 0, 1, 0, 4), "Config(-5, 17, 9, 3, 0, 1, 0, 4, 1, 0)"},
  };
  for (const auto& c : cases) {
    inst.Script(c.in);
    EXPECT_EQ(c.call, inst.ScriptCall());
  }
}

// Values far out of range run as the bound does, alike at every level.
TEST(SatHueBrightContr, LargeScriptValuesRunAsTheirBounds) {
  for (int32_t format : {PixelFormat::Rgb32, PixelFormat::Yuv420, PixelFormat::Yuyv}) {
    const khost::Image in = SeededImage(37, 36, format, 8);
    khost::Image bounded;
    {
      // This run at the bounds uses the rig's default level. The clone carries its result out of
      // the block, where each level's run with 32000 is compared to it byte for byte.
      Rig rig(kName, Config(700, 0, 255, 700));
      rig.Add(in.Clone()).Started();
      bounded = rig.Run(0).Clone();
    }
    for (const auto& level : kevra_test::CpuLevelsUpTo(CpuLevel::Avx)) {
      Rig rig(kName, Config(32000, 0, 32000, 32000), {.level = level.name});
      rig.Add(in.Clone()).Started();
      EXPECT_EQ("", FirstDifferentRow(bounded, rig.Run(0))) << format << " " << level.name;
    }
  }
}

// Black and white replaces the saturation and hue parts of the text, and the range part appears
// only with full range on. \xB0 is the degree sign as a single byte; the character after it must
// not be a hex digit, or the compiler would take it into the escape.
TEST(SatHueBrightContr, SettingsText) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find(kName));
  const struct {
    Settings in;
    std::string text;
  } cases[] = {
      {Config(0, -10, 5, -20), " BT.601 Sat : +0% Hue : -10\xB0 Bright : +5 Contr : -20%"},
      {Config(-30, 20, 0, 0, 0, 1, 1, 0), " Full range Output BT.709 Sat : -30% Hue : +20\xB0 Bright : +0 Contr : +0%"},
      {Config(9, 9, -3, 0, 1, 1, 0, 4), " Full range Input BT.2020 B&W Mode Bright : -3 Contr : +0%"},
      {Config(1, 2, 3, 4, 0, 1, 2, 2), " Full range Input & Output SMPTE 240M Sat : +1% Hue : +2\xB0 Bright : +3 Contr : +4%"},
      // Automatic: range and matrix are the source's (none described yet: limited, BT.601).
      {Config(0, 0, 0, 0, 0, 1, 0, 3, 1, 1), " BT.601 Sat : +0% Hue : +0\xB0 Bright : +0 Contr : +0%"},
  };
  for (const auto& c : cases) {
    inst.Script(c.in);
    EXPECT_EQ(c.text, inst.Describe()) << inst.ScriptCall();
  }
}

TEST(SatHueBrightContrDialog, BoundsEnablingAndPreview) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find(kName));
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  inst.SetPreview(&preview);
  // Automatic is off from the start, because it would disable the full-range box that the dialog
  // steps below click.
  inst.Script(Config(10, 20, 30, 40, 0, 0, 1, 1, 1, 0));
  desktop.OnDialog(101, [](khost::DialogDriver& d) {
    EXPECT_EQ("Saturation\\Hue\\Brightness\\Contrast", d.Caption());
    EXPECT_EQ("Hue (+/-) \xB0", d.Text(1008));
    EXPECT_EQ("10", d.Text(1000));
    EXPECT_EQ("20", d.Text(1007));
    EXPECT_TRUE(d.Checked(1016));
    EXPECT_TRUE(d.Checked(1013));
    EXPECT_FALSE(d.Enabled(1012));  // full range off: no range mode
    EXPECT_TRUE(d.Enabled(1006));
    // Saturation and hue are typed before 1005 is clicked, since that click disables both boxes.
    // Their values are still kept: -250 ends as -100 and 400 as 360.
    d.Type(1000, "-250");
    d.Type(1007, "400");
    d.Type(1001, "300");
    d.Type(1002, "x");  // not a number: contrast stays
    d.Click(1019);
    // Has to come before the click on 1014, because the range group 1012 is enabled only once full
    // range is on.
    d.Click(1006);
    EXPECT_TRUE(d.Enabled(1012));
    d.Click(1014);
    d.Click(1005);
    EXPECT_FALSE(d.Enabled(1000));
    EXPECT_FALSE(d.Enabled(1007));
    EXPECT_TRUE(d.Enabled(1001));
    d.Click(1022);
    d.Ok();
  });
  // Configure returns 0 when the dialog ends with OK and 1 when it is cancelled.
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(-100, 360, 255, 40, 1, 1, 2, 4, 0, 0)", inst.ScriptCall());
  EXPECT_EQ(1, preview.Count(khost::RecordingPreview::Call::Restart));
  // A lower bound and not an exact count. Of the nine edits eight change a setting, and the "x"
  // typed for contrast changes none.
  EXPECT_LE(8, preview.Count(khost::RecordingPreview::Call::RedrawFrame));

  // Automatic: the full-range box and the range group are off.
  desktop.OnDialog(101, [](khost::DialogDriver& d) {
    d.Click(1020);
    EXPECT_FALSE(d.Enabled(1006));
    EXPECT_FALSE(d.Enabled(1012));
    d.Type(1002, "5000");
    d.Cancel();
  });
  EXPECT_EQ(1, inst.Configure(desktop.Parent()));
  // Cancel brings back the settings from before the dialog, dropping both the automatic click and
  // the typed contrast.
  EXPECT_EQ("Config(-100, 360, 255, 40, 1, 1, 2, 4, 0, 0)", inst.ScriptCall());

  // Without a preview the edits are read at OK.
  inst.SetPreview(nullptr);
  desktop.OnDialog(101, [&](khost::DialogDriver& d) {
    d.Type(1002, "5000");
    // Checked while the dialog is still open: without a preview the typed 5000 has not reached the
    // settings. After OK it is there, held to 700.
    EXPECT_EQ("Config(-100, 360, 255, 40, 1, 1, 2, 4, 0, 0)", inst.ScriptCall());
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(-100, 360, 255, 700, 1, 1, 2, 4, 0, 0)", inst.ScriptCall());
  EXPECT_TRUE(desktop.Failures().empty());
}

// A live change redraws with the tables of the new settings.
TEST(SatHueBrightContrDialog, RedrawUsesTheChangedSettings) {
  // Brightness starts at 10 and is typed as -255, which makes luma v - 255 and so 16 for any
  // source byte. The old table would give v + 10, which is 16 only for bytes up to 6.
  Rig rig(kName, Config(0, 0, 10, 0));
  const khost::Image in = SeededImage(40, 36, PixelFormat::Yuv420, 2);
  rig.Add(in.Clone()).Started();
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  rig.Instance().SetPreview(&preview);
  // Stays empty if no redraw arrives, so the final comparison also fails when the edit never
  // triggers one.
  std::string seen;
  preview.onRedraw = [&] {
    // Puts the unfiltered image back before each run, so a redraw never starts from pixels that an
    // earlier run has changed.
    rig.Clip().At(0) = in.Clone();
    const khost::Image& out = rig.Run(0);
    seen = std::to_string(out.Row(0, 0)[0]);
  };
  desktop.OnDialog(101, [](khost::DialogDriver& d) {
    d.Type(1001, "-255");
    d.Ok();
  });
  rig.Instance().Configure(desktop.Parent());
  EXPECT_EQ("16", seen);
}

}  // namespace
