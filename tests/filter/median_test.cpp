// Median through the host: formats and flags, the script call and settings
// text, the radius that fits the plane, every family, window, radius, test and
// interlace mode at every CPU level against the definition, and dialog 601.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filter_rig.h"
#include "khost/desktop.h"
#include "khost/host.h"
#include "median_frames.h"

namespace {

using kevra_test::FirstDifferentRow;
using kevra_test::kSentinel;
using kevra_test::Rig;
using median_model::Expected;
using median_model::FrameSettings;
using median_model::NoisyFrame;

// One code of every family, the interlaced 4:2:0 codes among them.
constexpr int32_t kFamilies[] = {8, 11, 10, 13, 14, 15, 16, 17, 9, 45};

std::vector<khost::ScriptValue> Arguments(const FrameSettings& s) {
  std::vector<khost::ScriptValue> v;
  for (int a : s.ScriptArguments()) v.emplace_back(std::in_place_index<0>, a);
  return v;
}

// An instance with the settings, started on one frame.
std::unique_ptr<Rig> Started(const FrameSettings& s, khost::Image frame, const std::string& level = "native") {
  auto rig = std::make_unique<Rig>("Median", Arguments(s), kevra_test::RigOptions{.level = level});
  rig->Add(std::move(frame)).Started();
  return rig;
}

// The flags of each version; the codes and flags of a current host are in the
// filter tables.
TEST(Median, FlagsByVersion) {
  const struct {
    int32_t version, format;
    uint32_t flags;
  } cases[] = {{11, 15, NegotiationFlags::Refuse}, {11, 8, NegotiationFlags::Refuse}, {12, 15, 0x0D}, {13, 8, 0x0C},
               {13, 9, 0x0D}, {14, 8, 0x1C}, {14, 15, 0x1D}};
  for (const auto& c : cases) {
    Rig rig("Median", {}, {.version = c.version});
    rig.Add(khost::Image(64, 48, c.format));
    EXPECT_EQ(c.flags, rig.Negotiate()) << "version " << c.version << " format " << c.format;
  }
}

TEST(Median, ScriptCallAndSettingsText) {
  Rig rig("Median");
  khost::Instance& i = rig.Instance();
  EXPECT_EQ("Config(1, 1, 1, 17, 11, 8, 0, 1, 0, 0, 0, 0, 1)", i.ScriptCall());
  EXPECT_EQ(" Size:(1,1,1) Thrs:(17,11,8) Mode:1", i.Describe());
  const struct {
    std::vector<khost::ScriptValue> args;
    const char* call;
    const char* text;
  } cases[] = {
      {{5, 20, 50, 0, 255, 30, 1, 3, 1, 0, 0, 0, 0}, "Config(5, 20, 50, 0, 255, 30, 1, 3, 1, 0, 0, 0, 0)",
       " Size:(5,20,50) Thrs:(0,255,30) Mode:3 Test Intrl"},
      // Radii as given; thresholds and the window as their low byte; switches as 0 or 1.
      {{-3, 1000, 0, 256, 300, -1, 7, 258, -2, 9, 0, 1, 4}, "Config(-3, 1000, 0, 0, 44, 255, 1, 2, 1, 1, 0, 1, 1)",
       " Size:(0,1000,0) Thrs:(0,44,255) Mode:2 Test Intrl"},
      {{2, 2, 2, 17, 11, 8, 0, 0, 0, 0, 1, 0, 1}, "Config(2, 2, 2, 17, 11, 8, 0, 0, 0, 0, 1, 0, 1)",
       " Size:(2,0,2) Thrs:(17,11,8) Mode:0"},
  };
  for (const auto& c : cases) {
    i.Script(c.args);
    EXPECT_EQ(c.call, i.ScriptCall());
    EXPECT_EQ(c.text, i.Describe());
  }
  EXPECT_EQ(" Size:(2,0,2)", i.Describe(14));
}

// The radius that fits the plane goes back into the settings: 50 on 64 rows is
// 31; chroma planes of a 4:2:0 frame fit their own size; a plane of one row
// takes 0, and a negative radius from a script stays as it was given.
TEST(Median, StartFitsTheRadiusToEachPlane) {
  const struct {
    int32_t format, width, height;
    int radius[3];
    const char* call;
  } cases[] = {
      {9, 200, 64, {50, 50, 50}, "Config(31, 50, 50, 17, 11, 8, 0, 1, 0, 0, 0, 0, 1)"},
      {15, 200, 64, {50, 50, 20}, "Config(31, 15, 15, 17, 11, 8, 0, 1, 0, 0, 0, 0, 1)"},
      {15, 41, 200, {50, 50, 5}, "Config(19, 9, 5, 17, 11, 8, 0, 1, 0, 0, 0, 0, 1)"},
      {8, 64, 1, {1, 0, -4}, "Config(0, 0, -4, 17, 11, 8, 0, 1, 0, 0, 0, 0, 1)"},
      {11, 5, 40, {3, 3, 3}, "Config(1, 0, 0, 17, 11, 8, 0, 1, 0, 0, 0, 0, 1)"},
      // Half the height or width is one too many: the window would cover the
      // whole plane and filter nothing.
      {9, 64, 8, {4, 4, 4}, "Config(3, 4, 4, 17, 11, 8, 0, 1, 0, 0, 0, 0, 1)"},
      {9, 8, 64, {4, 4, 4}, "Config(3, 4, 4, 17, 11, 8, 0, 1, 0, 0, 0, 0, 1)"},
  };
  for (const auto& c : cases) {
    FrameSettings s;
    for (int p = 0; p < 3; ++p) s.radius[p] = c.radius[p];
    auto rig = Started(s, NoisyFrame(c.width, c.height, c.format, 1));
    EXPECT_EQ(c.call, rig->Instance().ScriptCall()) << c.format << " " << c.width << "x" << c.height;
    EXPECT_EQ("", FirstDifferentRow(Expected(rig->Clip().At(0), s), rig->Run(0)));
  }
}


// Every family, window, radius, test and interlace mode, odd sizes, at every
// level, against the definition; separate destinations start as a sentinel,
// and a second frame shows nothing kept from the first.
TEST(Median, EveryFamilyWindowAndRadiusAtEveryLevel) {
  std::vector<std::unique_ptr<Rig>> rigs;
  for (const kevra_test::CpuLevelInfo& level : kevra_test::CpuLevelsUpTo(CpuLevel::Avx2))
    rigs.push_back(std::make_unique<Rig>("Median", std::vector<khost::ScriptValue>{},
                                         kevra_test::RigOptions{.level = level.name}));
  for (int32_t format : kFamilies) {
    for (int window = 1; window <= 3; ++window) {
      for (int radius : {0, 1, 2, 5, 20, 50}) {
        for (int mode = 0; mode < 4; ++mode) {
          FrameSettings s;
          s.window = window;
          s.test = mode & 1;
          s.interlace = mode & 2;
          for (int p = 0; p < 3; ++p) s.radius[p] = radius;
          s.threshold[0] = 0;
          s.threshold[1] = 11;
          s.threshold[2] = 40;
          const int32_t w = 37 + 2 * (radius % 3), h = 29 + mode;
          const khost::Image frames[] = {NoisyFrame(w, h, format, 1), NoisyFrame(w, h, format, 2)};
          const khost::Image want[] = {Expected(frames[0], s), Expected(frames[1], s)};
          for (auto& rig : rigs) {
            khost::Instance& i = rig->Instance();
            i.Script(Arguments(s));
            khost::MemoryClip clip(25, 1);
            for (const khost::Image& f : frames) clip.Add(f.Clone());
            i.Negotiate(clip.Layout(), 25, 1, 2);
            i.Start();
            for (int64_t n = 0; n < 2; ++n) {
              ASSERT_EQ("", FirstDifferentRow(want[n], i.Run(n, clip)))
                  << "format " << format << " " << w << "x" << h << " window " << window << " radius " << radius
                  << " test " << s.test << " interlace " << s.interlace << " frame " << n;
            }
            i.End();
          }
        }
      }
    }
  }
}

// Bigger frames, where radius 50 fits the luma plane.
TEST(Median, Radius50OnPlanesItFits) {
  for (const kevra_test::CpuLevelInfo& level : kevra_test::CpuLevelsUpTo(CpuLevel::Avx2)) {
    for (int32_t format : {15, 8, 11}) {
      for (int window = 1; window <= 3; ++window) {
        FrameSettings s;
        s.window = window;
        s.radius[0] = s.radius[1] = s.radius[2] = 50;
        s.threshold[0] = 5;
        auto rig = Started(s, NoisyFrame(123, 107, format, 3), level.name);
        ASSERT_EQ("", FirstDifferentRow(Expected(rig->Clip().At(0), s), rig->Run(0)))
            << level.name << " format " << format << " window " << window;
      }
    }
  }
}

// Frames stored bottom-up, and rows at an odd pitch (unaligned, whatever the
// negotiation asked for), on every family.
TEST(Median, BottomUpAndUnalignedFrames) {
  for (const khost::LayoutOptions layout : {khost::LayoutOptions{true, 0}, khost::LayoutOptions{false, 1},
                                            khost::LayoutOptions{true, 3}}) {
    Rig rig("Median", {}, {.destination = layout});
    khost::Instance& i = rig.Instance();
    for (int32_t format : kFamilies) {
      for (int window = 1; window <= 3; ++window) {
        FrameSettings s;
        s.window = window;
        s.radius[0] = 2;
        s.radius[1] = 1;
        s.radius[2] = 3;
        s.threshold[1] = 0;
        i.Script(Arguments(s));
        khost::MemoryClip clip(25, 1);
        clip.Add(NoisyFrame(53, 41, format, 5, layout));
        i.Negotiate(clip.Layout(), 25, 1, 1);
        i.Start();
        EXPECT_EQ("", FirstDifferentRow(Expected(clip.At(0), s), i.Run(0, clip)))
            << "format " << format << " window " << window << " bottom-up " << layout.bottomUp << " pitch + "
            << layout.extraPitch;
      }
    }
  }
}

// Thresholds 255 and 0, a disabled plane copied, grey frames filtered in
// plane 0 alone, test mode on XRGB with planes 1 and 2 off.
TEST(Median, ThresholdsDisablesGreyAndTestMode) {
  const auto check = [&](int32_t format, const FrameSettings& s, const char* what) {
    auto rig = Started(s, NoisyFrame(45, 33, format, 9));
    const khost::Image& out = rig->Run(0);
    EXPECT_EQ("", FirstDifferentRow(Expected(rig->Clip().At(0), s), out)) << what;
    return std::make_pair(rig->Clip().At(0).Clone(), out.Clone());
  };
  FrameSettings keep;
  keep.threshold[0] = keep.threshold[1] = keep.threshold[2] = 255;
  for (int32_t format : {15, 11}) {
    const auto [in, out] = check(format, keep, "threshold 255");
    EXPECT_EQ("", FirstDifferentRow(in, out)) << "threshold 255 changes nothing " << format;
  }
  FrameSettings all;
  all.threshold[0] = all.threshold[1] = all.threshold[2] = 0;
  check(15, all, "threshold 0");
  FrameSettings off = all;
  off.disable[1] = true;
  const auto [in444, out444] = check(13, off, "Cb disabled");
  for (int32_t y = 0; y < 33; ++y) ASSERT_EQ(0, std::memcmp(in444.Row(1, y), out444.Row(1, y), 45)) << "Cb row " << y;
  FrameSettings grey = all;
  grey.radius[1] = grey.radius[2] = 50;
  check(9, grey, "grey");
  check(24, grey, "full-range grey");
  FrameSettings test = all;
  test.test = true;
  test.disable[1] = test.disable[2] = true;
  const auto [in, marked] = check(8, test, "test mode");
  int changed = 0;
  for (int32_t y = 0; y < 33; ++y) {
    for (int32_t x = 0; x < 45; ++x) {
      const uint8_t* px = marked.Row(0, y) + 4 * x;
      const uint8_t* src = in.Row(0, y) + 4 * x;
      EXPECT_EQ(src[0], px[0]);
      EXPECT_EQ(src[1], px[1]);
      EXPECT_EQ(0, px[3]);
      changed += px[2] == 255 && src[2] != 255;
    }
  }
  EXPECT_GT(changed, 100);
}

// A window value outside 1 to 3 from a script filters nothing and writes
// every sample; the stored value goes back into the script call.
TEST(Median, AWindowOutsideTheThreeCopies) {
  for (int window : {0, 4, 255}) {
    for (int32_t format : {15, 11}) {
      FrameSettings s;
      s.window = window;
      s.threshold[0] = s.threshold[1] = s.threshold[2] = 0;
      auto rig = Started(s, NoisyFrame(40, 40, format, 4));
      EXPECT_EQ("", FirstDifferentRow(rig->Clip().At(0), rig->Run(0))) << window << " " << format;
      EXPECT_EQ("Config(1, 1, 1, 0, 0, 0, 0, " + std::to_string(window) + ", 0, 0, 0, 0, 1)",
                rig->Instance().ScriptCall());
    }
  }
}

// Interlace mode with a vertical window of radius 1: row 4 from rows 2, 4, 6.
TEST(Median, InterlaceFiltersEachFieldAlone) {
  FrameSettings s;
  s.window = 3;
  s.interlace = true;
  s.threshold[0] = 0;
  s.disable[1] = s.disable[2] = true;
  khost::Image frame(16, 12, 9);
  for (int32_t y = 0; y < 12; ++y) std::memset(frame.Row(0, y), y % 2 ? 200 : 10 * y, 16);
  frame.Row(0, 4)[3] = 90;
  frame.Row(0, 6)[5] = 0;
  auto rig = Started(s, std::move(frame));
  const khost::Image& out = rig->Run(0);
  EXPECT_EQ(60, out.Row(0, 4)[3]);  // median of 20, 90, 60 (rows 3, 4, 5 would give 200)
  EXPECT_EQ(40, out.Row(0, 4)[4]);
  EXPECT_EQ(40, out.Row(0, 6)[5]);  // median of 40, 0, 80
  EXPECT_EQ(200, out.Row(0, 5)[3]);
  for (int32_t y : {0, 1, 10, 11}) EXPECT_EQ(y % 2 ? 200 : 10 * y, out.Row(0, y)[3]) << "row " << y << " copied";
}

// Run with nothing prepared writes nothing: the accelerated start from a
// version-15 host with a context skips Start.
TEST(Median, RunWithoutAStartWritesNothing) {
  Rig rig("Median");
  rig.Instance().SetAcceleratorContext(&rig);
  rig.Add(NoisyFrame(64, 48, 15, 1)).Started();
  EXPECT_TRUE(kevra_test::AllRowsHold(rig.Run(0), kSentinel));
}

// Start twice, End twice, a copy with the same settings and its own buffers.
TEST(Median, StartEndAndCopies) {
  FrameSettings s;
  s.radius[0] = 4;
  s.threshold[0] = 0;
  auto rig = Started(s, NoisyFrame(70, 50, 15, 2));
  rig->Start();
  const khost::Image want = Expected(rig->Clip().At(0), s);
  EXPECT_EQ("", FirstDifferentRow(want, rig->Run(0)));
  rig->Instance().End();
  rig->Instance().End();
  auto copy = rig->Instance().Copy(true);
  EXPECT_EQ(rig->Instance().ScriptCall(), copy->ScriptCall());
  copy->SetDestinationFill(kSentinel);
  copy->Negotiate(rig->Clip().Layout(), 25, 1, 1);
  copy->Start();
  EXPECT_EQ("", FirstDifferentRow(want, copy->Run(0, rig->Clip())));
}

using Call = khost::RecordingPreview::Call;

std::vector<Call> Calls(const khost::RecordingPreview& preview) {
  std::vector<Call> calls;
  for (const auto& e : preview.events) calls.push_back(e.call);
  return calls;
}

TEST(Median, DialogShowsReadsAndLimits) {
  khost::ScriptedDesktop desktop;
  Rig rig("Median", {3, 60, 1, 17, 11, 8, 0, 2, 1, 0, 1, 0, 1});
  khost::Instance& i = rig.Instance();
  desktop.OnDialog(601, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - Median Filter", d.Caption());
    EXPECT_EQ("3", d.Text(6000));
    EXPECT_EQ("60", d.Text(6002));
    EXPECT_EQ("11", d.Text(6003));
    EXPECT_TRUE(d.Checked(6008));
    EXPECT_FALSE(d.Checked(6007));
    EXPECT_TRUE(d.Checked(6010));
    EXPECT_TRUE(d.Checked(6012));
    for (int32_t id : {6002, 6003, 6015}) EXPECT_FALSE(d.Enabled(id)) << id;
    for (int32_t id : {6000, 6001, 6014, 6004, 6005, 6016}) EXPECT_TRUE(d.Enabled(id)) << id;
    EXPECT_FALSE(d.Enabled(6017));  // no preview
    d.Click(6012);
    EXPECT_TRUE(d.Enabled(6002));
    d.Type(6000, "0");
    d.Type(6002, "99");
    d.Type(6004, "-3");  // does not translate: kept
    d.Type(6001, "300");
    d.Type(6003, "abc");
    d.Click(6009);
    d.Click(6006);
    d.Click(6018);
    d.Ok();
  });
  EXPECT_EQ(0, i.Configure(desktop.Parent()));  // 0 for OK, 1 for Cancel
  EXPECT_EQ("Config(1, 50, 1, 255, 11, 8, 1, 3, 1, 0, 0, 0, 0)", i.ScriptCall());

  desktop.OnDialog(601, [](khost::DialogDriver& d) {
    d.Type(6000, "7");
    d.Click(6011);
    d.Click(6007);
    d.Cancel();
  });
  EXPECT_EQ(1, i.Configure(desktop.Parent()));
  EXPECT_EQ("Config(1, 50, 1, 255, 11, 8, 1, 3, 1, 0, 0, 0, 0)", i.ScriptCall());

  // A window from a script outside 1 to 3 checks no button, and OK keeps it.
  i.Script({1, 1, 1, 17, 11, 8, 0, 9, 0, 0, 0, 0, 1});
  desktop.OnDialog(601, [](khost::DialogDriver& d) {
    for (int32_t id : {6007, 6008, 6009}) EXPECT_FALSE(d.Checked(id));
    d.Ok();
  });
  EXPECT_EQ(0, i.Configure(desktop.Parent()));
  EXPECT_EQ("Config(1, 1, 1, 17, 11, 8, 0, 9, 0, 0, 0, 0, 1)", i.ScriptCall());
  EXPECT_TRUE(desktop.Failures().empty()) << desktop.Failures().front();
}

// With a preview: sizes, windows, interlace and MT restart the chain;
// thresholds, test mode and the disable boxes redraw, each with the settings
// already read.
TEST(Median, DialogPreviewRestartsAndRedraws) {
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  Rig rig("Median");
  khost::Instance& i = rig.Instance();
  i.SetPreview(&preview);
  std::vector<std::string> seen;
  preview.onRedraw = preview.onRestart = [&] { seen.push_back(i.ScriptCall()); };
  desktop.OnDialog(601, [](khost::DialogDriver& d) {
    EXPECT_TRUE(d.Enabled(6017));
    d.Type(6000, "4");
    d.Type(6001, "20");
    d.Click(6008);
    d.Click(6006);
    d.Click(6010);
    d.Click(6013);
    EXPECT_FALSE(d.Enabled(6004));
    d.Click(6018);
    d.Click(6017);
    d.Cancel();
  });
  EXPECT_EQ(1, i.Configure(desktop.Parent()));
  EXPECT_EQ((std::vector<Call>{Call::AttachButton, Call::Restart, Call::RedrawFrame, Call::Restart, Call::RedrawFrame,
                               Call::Restart, Call::RedrawFrame, Call::Restart, Call::ToggleWindow,
                               Call::AttachButton}),
            Calls(preview));
  ASSERT_EQ(7u, seen.size());
  EXPECT_EQ("Config(4, 1, 1, 17, 11, 8, 0, 1, 0, 0, 0, 0, 1)", seen[0]);
  EXPECT_EQ("Config(4, 1, 1, 20, 11, 8, 1, 2, 1, 0, 0, 1, 1)", seen[5]);
  EXPECT_EQ("Config(4, 1, 1, 20, 11, 8, 1, 2, 1, 0, 0, 1, 0)", seen[6]);
  EXPECT_EQ("Config(1, 1, 1, 17, 11, 8, 0, 1, 0, 0, 0, 0, 1)", i.ScriptCall());  // Cancel restored it
  EXPECT_EQ(nullptr, preview.attached);
  EXPECT_TRUE(desktop.Failures().empty()) << desktop.Failures().front();
}

}  // namespace
