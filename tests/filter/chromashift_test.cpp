// ChromaShift through the host: where each plane's samples land in every
// layout, what comes in at the edges, XRGB's conversion both ways, the runs
// that find nothing prepared, and its settings and dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chromashift_model.h"
#include "filter_rig.h"
#include "khost/desktop.h"
#include "khost/host.h"
#include "module_fixture.h"

namespace {

using kevra_test::LoadModule;
using kevra_test::Rig;
using kevra_test::SeededImage;
using Settings = std::vector<khost::ScriptValue>;

const Settings kDefaults = {1, 1, 7, 1, 1, 7, 0, 1, 0, 0, 1, 0};


struct Shifted {
  Rig rig;
  Shifted(const khost::Image& src, const Settings& settings, const char* level = "native", int version = 20)
      : rig("ChromaShift", settings, {.version = version, .level = level}) {
    rig.Add(src.Clone()).Negotiate();
  }
  khost::Instance& Instance() { return rig.Instance(); }
  const khost::Image& Run() {
    rig.Start();
    return rig.Run(0);
  }
};

using Plane = kevra_test::SamplePlane;
using kevra_test::Moved;

// The planes of a frame: planar ones as they are, packed ones taken apart
// here (luma with its spare sample of an odd width, Cb, Cr).
std::vector<Plane> PlanesOf(const khost::Image& img) {
  const int format = img.Layout().format;
  std::vector<Plane> planes;
  if (format == 10 || format == 11) {
    const int luma = format == 10 ? 1 : 0, pairs = img.Shape(0).rowBytes / 4;
    planes.assign(3, Plane(img.Shape(0).rows));
    for (int y = 0; y < img.Shape(0).rows; ++y) {
      const uint8_t* r = img.Row(0, y);
      for (int p = 0; p < pairs; ++p) {
        planes[0][y].push_back(r[4 * p + luma]);
        planes[0][y].push_back(r[4 * p + luma + 2]);
        planes[1][y].push_back(r[4 * p + 1 - luma]);
        planes[2][y].push_back(r[4 * p + 3 - luma]);
      }
    }
    return planes;
  }
  for (int p = 0; p < img.PlaneCount(); ++p) {
    Plane plane;
    for (int y = 0; y < img.Shape(p).rows; ++y) plane.emplace_back(img.Row(p, y), img.Row(p, y) + img.Shape(p).rowBytes);
    planes.push_back(plane);
  }
  return planes;
}

struct Move {
  int lumaX, lumaY, cbX, cbY, crX, crY;
};

TEST(ChromaShift, WhereEachPlaneMoves) {
  const struct Case {
    const char* what;
    int format, w, h;
    Settings settings;
    Move move;
  } cases[] = {
      {"defaults on YUYV: chroma 3 left, luma 1 right", 11, 64, 8, kDefaults, {1, 0, -3, 0, -3, 0}},
      {"Cb left 7, Cr right 7 on YUYV", 11, 64, 8, {1, 1, 7, 1, 0, 7, 0, 1, 0, 0, 1, 0}, {0, 0, -4, 0, 4, 0}},
      {"joint 3 up on 4:2:0", 15, 64, 48, {0, 1, 7, 0, 1, 7, 1, 1, 3, 1, 1, 3}, {0, 1, 0, -1, 0, -1}},
      {"joint 3 up on 4:2:2", 14, 64, 8, {0, 1, 7, 0, 1, 7, 1, 1, 3, 1, 1, 3}, {0, 0, 0, -3, 0, -3}},
      {"defaults on 4:4:4: the whole amount, luma stays", 13, 64, 8, kDefaults, {0, 0, -7, 0, -7, 0}},
      {"joint 7 right on 4:1:1", 16, 64, 8, {1, 0, 7, 1, 0, 7, 0, 1, 0, 0, 1, 0}, {-3, 0, 1, 0, 1, 0}},
      {"joint 7 left, 6 down on 4:1:0", 17, 64, 48, {1, 1, 7, 1, 1, 7, 1, 0, 6, 1, 0, 6}, {3, -2, -1, 1, -1, 1}},
      {"each its own on 4:2:0", 15, 64, 48, {1, 0, 3, 0, 1, 7, 1, 0, 1, 1, 1, 5}, {0, 0, 2, 1, 0, -3}},
      {"amounts alike, directions not", 15, 64, 48, {1, 1, 3, 1, 0, 3, 1, 1, 2, 1, 0, 2}, {0, 0, -2, -1, 2, 1}},
      {"Cb by the width", 13, 64, 8, {1, 1, 64, 0, 1, 0, 0, 1, 0, 0, 1, 0}, {0, 0, -64, 0, 0, 0}},
      {"Cb past the height", 14, 64, 8, {0, 1, 0, 0, 1, 0, 1, 1, 100, 0, 1, 0}, {0, 0, 0, -100, 0, 0}},
      {"odd sizes on 4:2:0", 15, 63, 47, kDefaults, {1, 0, -3, 0, -3, 0}},
      {"full range: the luma comes in at 0", 35, 30, 6, kDefaults, {1, 0, -3, 0, -3, 0}},
      {"odd width UYVY", 10, 63, 5, kDefaults, {1, 0, -3, 0, -3, 0}},
      {"odd width YUYV to the left, its spare luma kept", 11, 33, 3, {1, 0, 5, 1, 0, 5, 0, 1, 0, 0, 1, 0},
       {-1, 0, 2, 0, 2, 0}},
      {"YUYV Cb by more than the pairs, Cr right", 11, 64, 4, {1, 1, 200, 1, 0, 2, 0, 1, 0, 0, 1, 0},
       {0, 0, -100, 0, 1, 0}},
      {"one-pixel YUYV: the luma's move is the whole width", 11, 1, 3, kDefaults, {1, 0, -3, 0, -3, 0}},
      {"YUYV across and down", 11, 30, 6, {1, 1, 7, 1, 1, 7, 1, 0, 2, 1, 0, 2}, {1, 0, -3, 2, -3, 2}},
      {"interlaced 4:2:0, joint 1 down", 45, 32, 16, {0, 1, 0, 0, 1, 0, 1, 0, 1, 1, 0, 1}, {0, -1, 0, 0, 0, 0}},
      {"nothing enabled", 15, 32, 16, {0, 1, 7, 0, 1, 7, 0, 1, 3, 0, 1, 3}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    for (const bool bottomUp : {false, true})
    for (const char* level : {"plain", "native"}) {
      SCOPED_TRACE(std::string(c.what) + (bottomUp ? ", bottom-up" : "") + " at " + level);
      const khost::Image src = SeededImage(c.w, c.h, c.format, 11, {bottomUp, bottomUp ? 64 : 0});
      Shifted f(src, c.settings, level);
      ASSERT_EQ(0x14u, f.Instance().Flags());
      const std::vector<Plane> in = PlanesOf(src), out = PlanesOf(f.Run());
      const uint8_t lumaFill = c.format == 35 ? 0 : 16;
      const bool packed = c.format == 10 || c.format == 11;
      const int chromaWidth = packed ? (c.w + 1) / 2 : static_cast<int>(in[1][0].size());
      EXPECT_EQ(Moved(in[0], c.w, c.move.lumaX, c.move.lumaY, lumaFill), out[0]) << "luma";
      EXPECT_EQ(Moved(in[1], chromaWidth, c.move.cbX, c.move.cbY, 128), out[1]) << "Cb";
      EXPECT_EQ(Moved(in[2], chromaWidth, c.move.crX, c.move.crY, 128), out[2]) << "Cr";
    }
  }
}

// Grey, or of mild colours: chroma moved onto another pixel's luma then
// still gives a colour within RGB's range.
khost::Image Xrgb(int w, int h, bool grey) {
  khost::Image img = SeededImage(w, h, 8, 5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.Row(0, y) + 4 * x;
      if (grey)
        p[0] = p[1] = p[2] = static_cast<uint8_t>(x + 3 * y);
      else
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(96 + p[k] % 65);
    }
  return img;
}

// A grey picture comes back as it was, at every level, with a fourth byte of 0.
TEST(ChromaShift, GreyXrgbRoundTrip) {
  const khost::Image src = Xrgb(256, 9, true);
  for (const char* level : {"plain", "sse2", "native"}) {
    Shifted f(src, {1, 1, 7, 1, 0, 3, 1, 1, 2, 1, 0, 2}, level);
    const khost::Image& out = f.Run();
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 256; ++x) {
        const uint8_t* a = src.Row(0, y) + 4 * x;
        const uint8_t* b = out.Row(0, y) + 4 * x;
        ASSERT_EQ((std::vector<uint8_t>{a[0], a[1], a[2], 0}), std::vector<uint8_t>(b, b + 4))
            << level << " x " << x << " y " << y;
      }
  }
}

// Colours through the conversion both ways with no move, each step by the
// BT.601 full-range formulas rounded to nearest (none of them near a half):
// (R, G, B) (80, 70, 45) is Y 70, Cb 114, Cr 135 and back (79.814, 69.819,
// 45.192); (135, 50, 40) is 74, 109, 171 and back (134.286, 49.831, 40.332);
// (160, 55, 210) is 104, 188, 168 and back (160.080, 54.786, 210.320).
TEST(ChromaShift, XrgbColoursRoundToNearestBothWays) {
  const uint8_t in[3][3] = {{80, 70, 45}, {135, 50, 40}, {160, 55, 210}};  // R, G, B
  const uint8_t want[3][3] = {{80, 70, 45}, {134, 50, 40}, {160, 55, 210}};
  khost::Image src(9, 2, 8);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 9; ++x) {
      uint8_t* p = src.Row(0, y) + 4 * x;
      for (int c = 0; c < 3; ++c) p[c] = in[x % 3][2 - c];
      p[3] = 0;
    }
  for (const char* level : {"plain", "sse2", "native"}) {
    Shifted f(src, {0, 1, 7, 0, 1, 7, 0, 1, 0, 0, 1, 0}, level);
    const khost::Image& out = f.Run();
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 9; ++x) {
        const uint8_t* b = out.Row(0, y) + 4 * x;
        EXPECT_EQ((std::vector<int>{want[x % 3][0], want[x % 3][1], want[x % 3][2]}),
                  (std::vector<int>{b[2], b[1], b[0]}))
            << level << " x " << x << " y " << y;
      }
  }
}

double Cb601(const uint8_t* p) { return -0.168736 * p[2] - 0.331264 * p[1] + 0.5 * p[0] + 128; }
double Cr601(const uint8_t* p) { return 0.5 * p[2] - 0.418688 * p[1] - 0.081312 * p[0] + 128; }
double Y601(const uint8_t* p) { return 0.299 * p[2] + 0.587 * p[1] + 0.114 * p[0]; }

// A coloured picture: the output's chroma is the input's from 7 pixels to
// the right, within the conversion's rounding; the luma stays; what comes in
// from beyond the edge has no colour; every level gives the same bytes.
TEST(ChromaShift, ColouredXrgbMovesItsChroma) {
  constexpr int w = 70, h = 5;
  const khost::Image src = Xrgb(w, h, false);
  Shifted plain(src, kDefaults, "plain");
  const khost::Image want = plain.Run().Clone();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* o = want.Row(0, y) + 4 * x;
      ASSERT_EQ(0, o[3]);
      EXPECT_NEAR(Y601(src.Row(0, y) + 4 * x), Y601(o), 2.0) << x << " " << y;
      if (x + 7 < w) {
        const uint8_t* from = src.Row(0, y) + 4 * (x + 7);
        EXPECT_NEAR(Cb601(from), Cb601(o), 2.0) << x << " " << y;
        EXPECT_NEAR(Cr601(from), Cr601(o), 2.0) << x << " " << y;
      } else {
        EXPECT_LE(std::abs(o[0] - o[1]), 1) << x << " " << y;
        EXPECT_LE(std::abs(o[1] - o[2]), 1) << x << " " << y;
      }
    }
  for (const char* level : {"sse2", "native"}) {
    Shifted f(src, kDefaults, level);
    const khost::Image& out = f.Run();
    for (int y = 0; y < h; ++y) ASSERT_EQ(0, std::memcmp(want.Row(0, y), out.Row(0, y), 4 * w)) << level << " " << y;
  }
}

// A run that finds nothing prepared (the accelerated start skips Start, a copy
// has no work planes until its own Start) leaves the frame as it came.
TEST(ChromaShift, RunsWithoutTheirStartLeaveTheFrame) {
  for (const int format : {8, 11, 15}) {
    SCOPED_TRACE(format);
    const khost::Image src = SeededImage(20, 6, format, 9);
    Shifted f(src, kDefaults, "native", 15);
    int context = 0;
    f.Instance().SetAcceleratorContext(&context);
    const std::vector<Plane> in = PlanesOf(src);
    EXPECT_EQ(in, PlanesOf(f.Run()));

    f.Instance().SetAcceleratorContext(nullptr);
    const khost::Image want = f.Run().Clone();
    auto copy = f.Instance().Copy(true);
    copy->Negotiate(f.rig.Clip().Layout(), 25, 1, 1);
    EXPECT_EQ(in, PlanesOf(copy->Run(0, f.rig.Clip())));
    copy->Start();
    EXPECT_EQ(PlanesOf(want), PlanesOf(copy->Run(0, f.rig.Clip())));
    // After End the work planes are gone again.
    f.Instance().End();
    EXPECT_EQ(in, PlanesOf(f.Instance().Run(0, f.rig.Clip())));
  }
}

// The codes and the flags at a current host are in the filters' table; the
// stateless bit comes with version 14.
TEST(ChromaShift, FlagsByVersion) {
  for (const int version : {12, 13, 14}) {
    for (const int code : {8, 11, 15}) {
      auto module = LoadModule(khost::HostOptions{version});
      khost::Instance inst(*module, module->Find("ChromaShift"));
      FrameLayout layout = khost::Image(8, 4, code).Layout();
      EXPECT_EQ(version >= 14 ? 0x14u : 0x04u, inst.Negotiate(layout, 25, 1, 1)) << code << " " << version;
    }
  }
}

TEST(ChromaShift, SettingsTextAndScriptCall) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("ChromaShift"));
  EXPECT_EQ("Config(1, 1, 7, 1, 1, 7, 0, 1, 0, 0, 1, 0)", inst.ScriptCall());
  EXPECT_EQ(" Cb : 7 (L) / 0 (x)  Cr : 7 (L) / 0 (x) ", inst.Describe());
  // Switches as 0 or 1, amounts as their low 16 bits.
  inst.Script({5, 0, 3, 0, 1, 65541, 1, 0, 2, -1, 7, -1});
  EXPECT_EQ("Config(1, 0, 3, 0, 1, 5, 1, 0, 2, 1, 1, 65535)", inst.ScriptCall());
  EXPECT_EQ(" Cb : 3 (R) / 2 (D) Cr : 5 (x) / 65535 (U)", inst.Describe());
  inst.Script({1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 0, 1});
  EXPECT_EQ(" Cb : 1 (L) / 1 (U) Cr : 1 (R) / 1 (D)", inst.Describe());
  EXPECT_EQ(" Cb : 1 (L", inst.Describe(11));
}

TEST(ChromaShift, Dialog551) {
  using Call = khost::RecordingPreview::Call;
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("ChromaShift"));
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  inst.SetPreview(&preview);
  inst.Script({1, 1, 7, 1, 0, 5, 0, 1, 2, 1, 0, 3});
  std::vector<std::string> redrawn;
  preview.onRedraw = [&] { redrawn.push_back(inst.ScriptCall()); };
  desktop.OnDialog(551, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - Chroma Shift", d.Caption());
    EXPECT_TRUE(d.Checked(5055));
    EXPECT_TRUE(d.Checked(5052));
    EXPECT_FALSE(d.Checked(5053));
    EXPECT_EQ("7", d.Text(5051));
    EXPECT_TRUE(d.Checked(5059));  // Cr to the right
    EXPECT_EQ("5", d.Text(5057));
    EXPECT_FALSE(d.Checked(5067));  // Cb vertical disabled: its group with it
    for (int id : {5063, 5064, 5065, 5066, 5068}) EXPECT_FALSE(d.Enabled(id)) << id;
    EXPECT_TRUE(d.Enabled(5067));
    EXPECT_TRUE(d.Checked(5073));
    EXPECT_TRUE(d.Checked(5071));  // Cr down
    for (int id : {5069, 5070, 5071, 5072, 5074}) EXPECT_TRUE(d.Enabled(id)) << id;
    EXPECT_TRUE(d.Enabled(5075));
    d.Type(5051, "9");    // redraw with 9
    d.Click(5053);        // Cb to the right, redraw
    d.Click(5067);        // Cb vertical on: its group enabled, redraw
    EXPECT_TRUE(d.Enabled(5063));
    d.Type(5063, "4");
    d.Click(5073);        // Cr vertical off
    EXPECT_FALSE(d.Enabled(5069));
    d.Click(5075);
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ((std::vector<std::string>{"Config(1, 1, 9, 1, 0, 5, 0, 1, 2, 1, 0, 3)",
                                      "Config(1, 0, 9, 1, 0, 5, 0, 1, 2, 1, 0, 3)",
                                      "Config(1, 0, 9, 1, 0, 5, 1, 1, 2, 1, 0, 3)",
                                      "Config(1, 0, 9, 1, 0, 5, 1, 1, 4, 1, 0, 3)",
                                      "Config(1, 0, 9, 1, 0, 5, 1, 1, 4, 0, 0, 3)"}),
            redrawn);
  EXPECT_EQ("Config(1, 0, 9, 1, 0, 5, 1, 1, 4, 0, 0, 3)", inst.ScriptCall());
  EXPECT_EQ(1, preview.Count(Call::ToggleWindow));
  EXPECT_EQ(nullptr, preview.attached);

  // Cancel puts back every change made live.
  desktop.OnDialog(551, [](khost::DialogDriver& d) {
    d.Type(5057, "1");
    d.Click(5061);
    d.Cancel();
  });
  EXPECT_EQ(1, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(1, 0, 9, 1, 0, 5, 1, 1, 4, 0, 0, 3)", inst.ScriptCall());

  // Without a preview: no redraw, the amounts read at OK; an enable box still stores itself.
  inst.SetPreview(nullptr);
  redrawn.clear();
  desktop.OnDialog(551, [&](khost::DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(5075));
    d.Type(5051, "2");
    EXPECT_EQ("Config(1, 0, 9, 1, 0, 5, 1, 1, 4, 0, 0, 3)", inst.ScriptCall());
    d.Click(5055);
    EXPECT_EQ("Config(0, 0, 9, 1, 0, 5, 1, 1, 4, 0, 0, 3)", inst.ScriptCall());
    d.Click(5055);
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(1, 0, 2, 1, 0, 5, 1, 1, 4, 0, 0, 3)", inst.ScriptCall());
  EXPECT_TRUE(redrawn.empty());
  EXPECT_TRUE(desktop.Failures().empty());
}

}  // namespace
