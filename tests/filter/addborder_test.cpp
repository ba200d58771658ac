// AddBorder through the host: the enlarged frame's size, its colours, every
// byte against a frame filled and then copied into here, and the settings
// that no frame can hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "filter_rig.h"
#include "khost/desktop.h"
#include "khost/host.h"
#include "module_fixture.h"

namespace {

using kevra_test::LoadModule;
using kevra_test::Rig;
using kevra_test::SeededImage;


struct Borders {
  int top, bottom, left, right;
};

struct Bordered {
  Rig rig;
  uint32_t flags = 0;

  Bordered(const khost::Image& source, Borders b, int red, int green, int blue, khost::LayoutOptions out = {},
           int version = 20)
      : rig("AddBorder", {b.top, b.bottom, b.left, b.right, red, green, blue}, {.version = version, .destination = out}) {
    rig.Add(source.Clone());
    flags = rig.Negotiate();
  }
  khost::Instance& Instance() { return rig.Instance(); }
  const khost::Image& Run() {
    rig.Start();
    return rig.Run(0);
  }
  // The filter's own negotiation entry, on the layouts as they stand.
  uint32_t NegotiateEntry() { return Instance().Record()->negotiate(&Instance().Activation(), rig.Module().Functions()); }
};

// The border colour in the frame's own samples: Y, Cb, Cr, or B, G, R, X for RGB32.
struct Fill {
  uint8_t a = 0, b = 0, c = 0, d = 0;
};

// Pixels and rows per chroma sample of the planar codes the tests use.
struct Grid {
  int x, y;
};
Grid GridOf(int format) {
  switch (format) {
    case 14: return {2, 1};
    case 15: case 28: case 35: case 45: return {2, 2};
    case 16: return {4, 1};
    case 17: return {4, 4};
    default: return {1, 1};
  }
}

// What the enlarged frame holds, sample by sample: the border colour, then
// the source laid over it (chroma at the border sizes divided by the chroma
// grid; packed rows in whole pixel pairs, the pair straddling the source's
// right edge keeping the source's chroma).
khost::Image Expected(const khost::Image& src, Borders b, Fill fill) {
  const FrameLayout& l = src.Layout();
  const int W = l.width + b.left + b.right, H = l.height + b.top + b.bottom;
  khost::Image want(W, H, l.format);
  const int format = l.format;
  const bool rgb = format == 8, grey = format == 9, packed = format == 10 || format == 11;
  const int luma = format == 10 ? 1 : 0;
  const auto inside = [](int x, int y, int left, int top, int w, int h) {
    return x >= left && x < left + w && y >= top && y < top + h;
  };
  for (int y = 0; y < H; ++y) {
    uint8_t* d = want.Row(0, y);
    if (rgb) {
      for (int x = 0; x < W; ++x) {
        if (inside(x, y, b.left, b.top, l.width, l.height))
          std::memcpy(d + 4 * x, src.Row(0, y - b.top) + 4 * (x - b.left), 4);
        else
          d[4 * x] = fill.a, d[4 * x + 1] = fill.b, d[4 * x + 2] = fill.c, d[4 * x + 3] = fill.d;
      }
    } else if (packed) {
      for (int x = 0; x < (W + 1) / 2 * 2; ++x) {
        const bool in = inside(x, y, b.left, b.top, l.width, l.height);
        // The spare luma of an odd source row: the source's when nothing follows it.
        const bool spare = x == b.left + l.width && b.right == 0 && y >= b.top && y < b.top + l.height;
        const uint8_t* s = in || spare ? src.Row(0, y - b.top) + 2 * (x - b.left) : nullptr;
        d[2 * x + luma] = s ? s[luma] : fill.a;
        if (x % 2 == 0) {
          d[2 * x + 1 - luma] = in ? s[1 - luma] : fill.b;
          d[2 * x + 3 - luma] = in ? s[3 - luma] : fill.c;
        }
      }
    } else {
      for (int x = 0; x < W; ++x) d[x] = inside(x, y, b.left, b.top, l.width, l.height) ? src.Row(0, y - b.top)[x - b.left] : fill.a;
    }
  }
  if (!rgb && !grey && !packed) {
    const Grid g = GridOf(format);
    const int cl = b.left / g.x, ct = b.top / g.y;
    for (int p = 1; p < 3; ++p) {
      const uint8_t value = p == 1 ? fill.b : fill.c;
      for (int y = 0; y < want.Shape(p).rows; ++y)
        for (int x = 0; x < want.Shape(p).rowBytes; ++x)
          want.Row(p, y)[x] = inside(x, y, cl, ct, src.Shape(p).rowBytes, src.Shape(p).rows)
                                  ? src.Row(p, y - ct)[x - cl]
                                  : value;
    }
  }
  return want;
}

void ExpectSameFrame(const khost::Image& want, const khost::Image& got) {
  ASSERT_EQ(want.Layout().width, got.Layout().width);
  ASSERT_EQ(want.Layout().height, got.Layout().height);
  ASSERT_EQ(want.PlaneCount(), got.PlaneCount());
  for (int p = 0; p < want.PlaneCount(); ++p)
    for (int y = 0; y < want.Shape(p).rows; ++y)
      for (int x = 0; x < want.Shape(p).rowBytes; ++x)
        ASSERT_EQ(want.Row(p, y)[x], got.Row(p, y)[x]) << "plane " << p << " row " << y << " byte " << x;
}

constexpr Fill kRed601{81, 90, 240, 0}, kRed709{63, 102, 240, 0}, kRed601Full{76, 85, 255, 0}, kRedRgb{0, 0, 255, 0};

// Each family at odd and even sizes, the borders as asked and as rounded up
// to the family's chroma grid, the frames top-down and bottom-up.
TEST(AddBorder, EveryFamilyAgainstFillThenCopy) {
  const struct Case {
    int format, w, h;
    Borders asked, rounded;
    Fill red;
  } cases[] = {
      {8, 13, 7, {1, 2, 3, 4}, {1, 2, 3, 4}, kRedRgb},
      {9, 13, 7, {1, 2, 3, 4}, {1, 2, 3, 4}, kRed601},
      {11, 13, 7, {3, 0, 5, 0}, {3, 0, 6, 0}, kRed601},  // the spare luma stays the source's
      {11, 13, 7, {1, 1, 2, 3}, {1, 1, 2, 4}, kRed601},  // the spare luma is border
      {10, 13, 7, {0, 2, 1, 1}, {0, 2, 2, 2}, kRed601},
      {10, 14, 6, {1, 1, 1, 1}, {1, 1, 2, 2}, kRed601},
      {13, 13, 7, {1, 2, 3, 4}, {1, 2, 3, 4}, kRed601},
      {14, 13, 7, {1, 2, 3, 4}, {1, 2, 4, 4}, kRed601},
      {15, 64, 48, {1, 1, 1, 1}, {2, 2, 2, 2}, kRed601},
      {15, 13, 7, {3, 0, 1, 5}, {4, 0, 2, 6}, kRed601},
      {16, 13, 7, {1, 2, 3, 5}, {1, 2, 4, 8}, kRed601},
      {17, 13, 7, {1, 2, 3, 5}, {4, 4, 4, 8}, kRed601},
      {45, 16, 8, {2, 1, 2, 2}, {4, 4, 2, 2}, kRed601},  // interlaced 4:2:0: whole chroma field pairs
      {28, 16, 8, {2, 2, 2, 2}, {2, 2, 2, 2}, kRed709},
      {35, 15, 9, {2, 2, 2, 2}, {2, 2, 2, 2}, kRed601Full},
  };
  for (const Case& c : cases) {
    for (const bool bottomUp : {false, true}) {
      SCOPED_TRACE("format " + std::to_string(c.format) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                   (bottomUp ? " bottom-up" : ""));
      const khost::Image src = SeededImage(c.w, c.h, c.format, 3, {bottomUp, bottomUp ? 64 : 0});
      Bordered f(src, c.asked, 255, 0, 0, {bottomUp, 0});
      ASSERT_EQ(0x1Du, f.flags);
      const FrameLayout& out = f.Instance().DestinationLayout();
      EXPECT_EQ(c.w + c.rounded.left + c.rounded.right, out.width);
      EXPECT_EQ(c.h + c.rounded.top + c.rounded.bottom, out.height);
      ExpectSameFrame(Expected(src, c.rounded, c.red), f.Run());
    }
  }
}

TEST(AddBorder, ColoursInEachMatrixAndRange) {
  const struct {
    int format;
    int r, g, b;
    Fill want;
  } cases[] = {
      {13, 255, 0, 0, kRed601},        {26, 255, 0, 0, kRed709},     {33, 255, 0, 0, kRed601Full},
      {13, 0, 0, 255, {41, 240, 110}}, {13, 255, 255, 255, {235, 128, 128}}, {13, 0, 0, 0, {16, 128, 128}},
      {33, 255, 255, 255, {255, 128, 128}}, {24, 255, 0, 0, {76}}, {9, 255, 255, 255, {235}},
      {11, 255, 0, 0, kRed601},        {8, 10, 20, 30, {30, 20, 10, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("format " + std::to_string(c.format) + " colour " + std::to_string(c.r) + "," +
                 std::to_string(c.g) + "," + std::to_string(c.b));
    Bordered f(SeededImage(8, 4, c.format, 1), {2, 0, 0, 0}, c.r, c.g, c.b);
    const khost::Image& out = f.Run();
    const uint8_t* corner = out.Row(0, 0);
    if (c.format == 8) {
      EXPECT_EQ((std::vector<uint8_t>{c.want.a, c.want.b, c.want.c, c.want.d}), std::vector<uint8_t>(corner, corner + 4));
    } else if (c.format == 11) {
      EXPECT_EQ((std::vector<uint8_t>{c.want.a, c.want.b, c.want.a, c.want.c}), std::vector<uint8_t>(corner, corner + 4));
    } else {
      EXPECT_EQ(c.want.a, corner[0]);
      if (out.PlaneCount() == 3) {
        EXPECT_EQ(c.want.b, out.Row(1, 0)[0]);
        EXPECT_EQ(c.want.c, out.Row(2, 0)[0]);
      }
    }
  }
}

// With every border 0 the frame passes through in place (its codes are in the
// filters' table); with borders only 8-bit formats are taken, into a separate,
// larger frame.
TEST(AddBorder, FormatsAndFlags) {
  const struct {
    int version, format;
    Borders b;
    uint32_t flags;
  } cases[] = {
      {13, 15, {0, 0, 0, 0}, 0x04},  {11, 15, {0, 0, 0, 0}, NegotiationFlags::Refuse},
      {20, 15, {0, 0, 1, 0}, 0x1D}, {13, 15, {0, 0, 1, 0}, 0x0D}, {12, 8, {1, 0, 0, 0}, 0x0D},
      {20, 56, {1, 0, 0, 0}, 0x1D}, {20, 24, {1, 0, 0, 0}, 0x1D}, {11, 15, {0, 0, 1, 0}, NegotiationFlags::Refuse},
      {20, 57, {0, 0, 1, 0}, NegotiationFlags::Refuse}, {20, 60, {0, 1, 0, 0}, NegotiationFlags::Refuse},
      {20, 12, {0, 1, 0, 0}, NegotiationFlags::Refuse}, {20, 21, {0, 1, 0, 0}, NegotiationFlags::Refuse},
      {20, 23, {0, 1, 0, 0}, NegotiationFlags::Refuse},
  };
  for (const auto& c : cases) {
    auto module = LoadModule(khost::HostOptions{c.version});
    khost::Instance inst(*module, module->Find("AddBorder"));
    inst.Script({c.b.top, c.b.bottom, c.b.left, c.b.right, 0, 0, 0});
    FrameLayout layout{};
    layout.width = 16;
    layout.height = 8;
    layout.pitch = 64;
    layout.format = c.format;
    EXPECT_EQ(c.flags, inst.Negotiate(layout, 25, 1, 1)) << "version " << c.version << " format " << c.format;
  }
  // The pass-through leaves a 16-bit frame as it came.
  const khost::Image src = SeededImage(9, 5, 57, 7);
  Bordered f(src, {0, 0, 0, 0}, 255, 255, 255);
  ExpectSameFrame(src, f.Run());
  EXPECT_EQ(9, f.Instance().DestinationLayout().width);
}

// Borders below 0 or making a frame past 32-bit sizes: the format is taken,
// at the source's size, and Start refuses naming the borders; nothing runs on them.
TEST(AddBorder, SizesNoFrameCanHoldAreRefusedByStart) {
  constexpr int kMax = std::numeric_limits<int32_t>::max();
  const std::string wide = " make rows longer than 2147483647 bytes!", tall = " make a frame taller than 2147483647 rows!";
  const struct {
    int format;
    Borders b;
    std::string message;
  } cases[] = {
      {15, {-2, 0, 0, 0}, "The top border (-2) is below 0!"},
      {15, {0, 0, 0, -1}, "The right border (-1) is below 0!"},
      {8, {0, 0, -64, 64}, "The left border (-64) is below 0!"},
      {9, {0, -1, kMax, 0}, "The bottom border (-1) is below 0!"},
      {15, {0, 0, kMax, 0}, "The left and right borders (2147483647, 0)" + wide},
      {15, {kMax, 0, 0, 0}, "The top and bottom borders (2147483647, 0)" + tall},
      {8, {0, 0, kMax / 4, 0}, "The left and right borders (536870911, 0)" + wide},
      {11, {0, 0, kMax - 20, 0}, "The left and right borders (2147483627, 0)" + wide},
      {17, {0, kMax - 2, 0, 0}, "The top and bottom borders (0, 2147483645)" + tall},
      {9, {0, 0, kMax - 10, 0}, "The left and right borders (2147483637, 0)" + wide},
      {9, {kMax - 7, 0, 0, 0}, "The top and bottom borders (2147483640, 0)" + tall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Bordered f(SeededImage(16, 8, c.format, 2), c.b, 1, 2, 3);
    EXPECT_EQ(0x1Du, f.flags);
    EXPECT_EQ(16, f.Instance().DestinationLayout().width);
    EXPECT_EQ(8, f.Instance().DestinationLayout().height);
    try {
      f.Instance().Start();
      ADD_FAILURE() << "started";
    } catch (const khost::HostError& e) {
      EXPECT_EQ(c.message, e.what());
    }
    // A host that runs it anyway: Run does nothing (it reads no border).
    f.Instance().Record()->run(&f.Instance().Activation(), f.rig.Module().Functions());
  }
  // Borders that fit again, after a refusal, are taken.
  Bordered f(SeededImage(16, 8, 15, 2), {-2, 0, 0, 0}, 1, 2, 3);
  f.Instance().Script({2, 0, 0, 0, 0, 0, 0});
  f.Instance().Negotiate(f.rig.Clip().Layout(), 25, 1, 1);
  EXPECT_EQ(10, f.Instance().DestinationLayout().height);
  EXPECT_NO_THROW(f.Instance().Start());
}

// Negotiating again, without the host laying out the destination afresh in
// between, gives the same frame: the size is the source's and the borders'.
TEST(AddBorder, RepeatedNegotiationGivesTheSameSize) {
  const khost::Image src = SeededImage(20, 10, 15, 4);
  Bordered f(src, {1, 3, 5, 7}, 0, 0, 0);
  const FrameLayout first = f.Instance().DestinationLayout();
  EXPECT_EQ(20 + 6 + 8, first.width);
  EXPECT_EQ(10 + 2 + 4, first.height);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(0x1Du, f.NegotiateEntry());
    EXPECT_EQ(first.width, f.Instance().Activation().dst->layout->width);
    EXPECT_EQ(first.height, f.Instance().Activation().dst->layout->height);
  }
  f.Instance().Negotiate(src.Layout(), 25, 1, 1);
  ExpectSameFrame(Expected(src, {2, 4, 6, 8}, {16, 128, 128}), f.Run());
}

// Every plane of the enlarged frame is laid out by the host: none keeps the
// source's pitch, which holds fewer samples than its enlarged rows.
TEST(AddBorder, EveryPlaneLaidOutAfresh) {
  const khost::Image src = SeededImage(16, 8, 13, 5);
  Bordered f(src, {0, 0, 64, 64}, 0, 0, 0);
  FrameLayout& asked = *f.Instance().Activation().dst->layout;
  asked = src.Layout();
  f.NegotiateEntry();
  EXPECT_EQ(16 + 128, asked.width);
  EXPECT_EQ(0, asked.pitch);
  EXPECT_EQ(0, asked.pitch2);
  EXPECT_EQ(0, asked.pitch3);
  f.Instance().Negotiate(src.Layout(), 25, 1, 1);
  ExpectSameFrame(Expected(src, {0, 0, 64, 64}, {16, 128, 128}), f.Run());
}

TEST(AddBorder, SettingsTextAndScriptCall) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("AddBorder"));
  EXPECT_EQ("Config(0, 0, 0, 0, 0, 0, 0)", inst.ScriptCall());
  EXPECT_EQ(" Top : 0 Bottom : 0 Left : 0 Right : 0", inst.Describe());
  // As entered, not as rounded; colours keep their low byte.
  inst.Script({1, 3, 5, 7, 256, -1, 300});
  EXPECT_EQ("Config(1, 3, 5, 7, 0, 255, 44)", inst.ScriptCall());
  EXPECT_EQ(" Top : 1 Bottom : 3 Left : 5 Right : 7", inst.Describe());
  EXPECT_EQ("Config(1, 3, 5, 7, 0, 255, 44)", inst.LegacyString());
  inst.Script({-5, 0, 0, 2147483647, 0, 0, 0});
  EXPECT_EQ("Config(-5, 0, 0, 2147483647, 0, 0, 0)", inst.ScriptCall());
}

TEST(AddBorder, Dialog651) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("AddBorder"));
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  inst.SetPreview(&preview);
  inst.Script({1, 2, 3, 4, 5, 6, 7});
  desktop.OnDialog(651, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - Add Border", d.Caption());
    EXPECT_EQ("1", d.Text(6051));
    EXPECT_EQ("4", d.Text(6052));
    EXPECT_EQ("3", d.Text(6053));
    EXPECT_EQ("2", d.Text(6054));
    EXPECT_EQ("5", d.Text(6055));
    EXPECT_EQ("6", d.Text(6056));
    EXPECT_EQ("7", d.Text(6057));
    d.Type(6051, "10");
    d.Type(6052, "right");  // not a number: stays
    d.Type(6053, "4294967295");
    d.Type(6055, "300");
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(10, 2, -1, 4, 44, 6, 7)", inst.ScriptCall());
  // The border typed past the signed range is refused by Start.
  FrameLayout layout = khost::Image(16, 8, 15).Layout();
  inst.Negotiate(layout, 25, 1, 1);
  EXPECT_THROW(inst.Start(), khost::HostError);

  desktop.OnDialog(651, [](khost::DialogDriver& d) {
    d.Type(6053, "8");
    d.Type(6057, "0");
    d.Cancel();
  });
  EXPECT_EQ(1, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(10, 2, -1, 4, 44, 6, 7)", inst.ScriptCall());
  // No redraw ever; only the preview button's detaching at each close.
  ASSERT_EQ(2u, preview.events.size());
  for (const auto& e : preview.events) EXPECT_EQ(khost::RecordingPreview::Call::AttachButton, e.call);
  EXPECT_TRUE(desktop.Failures().empty());
}

}  // namespace
