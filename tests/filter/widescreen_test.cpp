// WideSreen through the host: where its bands fall in either row order, what
// stays of a bottom-band pixel, bands larger than the frame, and its settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// Bytes spread around the 32 threshold, so that the bottom band keeps some
// pixels and blacks out others.
khost::Image Pixels(int w, int h, khost::LayoutOptions layout = {}) {
  // The seed is fixed, so every call with the same size gives the same picture, whatever row order
  // the layout asks for.
  khost::Image img(w, h, 8, layout);
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 4 * w; ++x) {
      s = s * 1664525u + 1013904223u;
      // About a third of the bytes land in 0 to 31, below the threshold; the rest span 16 to 255,
      // so some of those fall below it too. Neither branch can overflow a byte: 16 + 239 is 255.
      img.Row(0, y)[x] = static_cast<uint8_t>((s >> 24) % 3 == 0 ? (s >> 16) % 32 : 16 + (s >> 8) % 240);
    }
  return img;
}

struct Banded {
  Rig rig;
  Banded(const khost::Image& src, int top, int bottom) : rig("WideSreen", {top, bottom}) {
    // The rig gets a clone, so the caller's picture stays as it was for working out the expected
    // rows.
    rig.Add(src.Clone()).Negotiate();
  }
  const khost::Image& Run() {
    rig.Start();
    return rig.Run(0);
  }
};

// Row r of the picture: black above `top`, bright pixels only from h - bottom on.
std::vector<uint8_t> ExpectedRow(const khost::Image& src, int r, int top, int bottom) {
  const int w = src.Layout().width, h = src.Layout().height;
  std::vector<uint8_t> row(src.Row(0, r), src.Row(0, r) + 4 * w);
  // The top band is decided first, so it wins where the bands overlap: with 30 and 30 on 48 rows,
  // rows 18 to 29 lie in both and are wholly black, bright pixels included.
  if (r < top) return std::vector<uint8_t>(4 * w, 0);
  if (r >= h - bottom)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &row[4 * x];
      // One dark colour byte blacks out the whole pixel, its fourth byte too, but the fourth byte
      // has no say in the choice.
      if (p[0] < 32 || p[1] < 32 || p[2] < 32) std::memset(p, 0, 4);
    }
  return row;
}

TEST(WideScreen, BandsInEitherRowOrderAndBandsLargerThanTheFrame) {
  // A row of 37 pixels is 148 bytes, a multiple of neither 16 nor 32, so vector code has a
  // remainder to handle at its end.
  constexpr int w = 37, h = 48;
  const struct {
    int top, bottom;
  } cases[] = {{0, 0}, {10, 0}, {0, 10}, {5, 7}, {h, 0}, {0, h}, {30, 30}, {h + 5, 3}, {3, h + 5},
               {h + 5, h + 5}, {65535, 65535}, {1, h - 1}};
  for (const auto& c : cases) {
    for (const bool bottomUp : {false, true}) {
      SCOPED_TRACE("top " + std::to_string(c.top) + " bottom " + std::to_string(c.bottom) +
                   (bottomUp ? " bottom-up" : ""));
      const khost::Image src = Pixels(w, h, {bottomUp, bottomUp ? 32 : 0});
      Banded f(src, c.top, c.bottom);
      const khost::Image& out = f.Run();
      for (int r = 0; r < h; ++r) {
        // A band larger than the frame must act as one of the full height: 65535 becomes 48, and a
        // bottom band of 53 also starts at row 0.
        const std::vector<uint8_t> want = ExpectedRow(src, r, std::min(c.top, h), std::min(c.bottom, h));
        ASSERT_EQ(0, std::memcmp(want.data(), out.Row(0, r), want.size())) << "row " << r;
      }
    }
  }
}

TEST(WideScreen, WhatABottomBandPixelKeeps) {
  // The values sit on both sides of the limit: 32 in all three colours is kept, while a single 31
  // in blue or red, or in green beside bright neighbours, loses the pixel.
  const struct {
    uint8_t b, g, r, x;
    bool kept;
  } cases[] = {{200, 31, 200, 0, false}, {32, 32, 32, 0x5A, true}, {255, 255, 31, 9, false},
               {31, 255, 255, 9, false}, {255, 255, 255, 0xFF, true}, {0, 0, 255, 0, false}};
  for (const bool avx2 : {false, true}) {
    for (const auto& c : cases) {
      // Nine pixels fill one 32-byte vector and leave one over, so both paths must agree on the
      // same pixel.
      khost::Image img(9, 1, 8);
      for (int x = 0; x < 9; ++x) {
        uint8_t* p = img.Row(0, 0) + 4 * x;
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = c.x;
      }
      auto module = LoadModule(khost::HostOptions{20, false, khost::CpuFeaturesForLevel(avx2 ? "native" : "plain")});
      khost::Instance inst(*module, module->Find("WideSreen"));
      // With a single row, a bottom band of 1 covers the whole frame.
      inst.Script({0, 1});
      khost::MemoryClip clip(25, 1);
      // The image is moved into the clip, so the expected bytes below come from the case and not
      // from it.
      clip.Add(std::move(img));
      inst.Negotiate(clip.Layout(), 25, 1, 1);
      inst.Start();
      const khost::Image& out = inst.Run(0, clip);
      for (int x = 0; x < 9; ++x) {
        const uint8_t* p = out.Row(0, 0) + 4 * x;
        const std::vector<uint8_t> want = c.kept ? std::vector<uint8_t>{c.b, c.g, c.r, c.x} : std::vector<uint8_t>(4, 0);
        ASSERT_EQ(want, std::vector<uint8_t>(p, p + 4)) << int(c.r) << " " << int(c.g) << " " << int(c.b) << " x " << x;
      }
    }
  }
}

TEST(WideScreen, OnePixelWideFrame) {
  // One pixel is 4 bytes, less than a vector; the top band takes rows 0 and 1, and rows 2 and 3
  // must come through unchanged.
  const khost::Image src = Pixels(1, 4);
  Banded f(src, 2, 0);
  const khost::Image& out = f.Run();
  for (int r = 0; r < 2; ++r) EXPECT_EQ(0, std::memcmp(std::vector<uint8_t>(4, 0).data(), out.Row(0, r), 4)) << r;
  for (int r = 2; r < 4; ++r) EXPECT_EQ(0, std::memcmp(src.Row(0, r), out.Row(0, r), 4)) << r;
}

// The codes and the flags at a current host are in the filters' table; the
// stateless bit comes with version 14.
TEST(WideScreen, FlagsByVersion) {
  for (const int version : {12, 13, 14}) {
    auto module = LoadModule(khost::HostOptions{version});
    khost::Instance inst(*module, module->Find("WideSreen"));
    // 0x1C is 0x0C with bit 0x10 added, the one difference between version 14 and the two before
    // it.
    EXPECT_EQ(version >= 14 ? 0x1Cu : 0x0Cu, inst.Negotiate(khost::Image(8, 4, 8).Layout(), 25, 1, 1)) << version;
  }
}

TEST(WideScreen, SettingsTextScriptCallAndDialog251) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("WideSreen"));
  EXPECT_EQ("Config(0, 0)", inst.ScriptCall());
  EXPECT_EQ(" Top size : 0 Bottom size : 0", inst.Describe());
  // Sizes keep their low 16 bits: 65676 becomes 140 and -1 becomes 65535.
  inst.Script({65536 + 140, -1});
  EXPECT_EQ("Config(140, 65535)", inst.ScriptCall());
  EXPECT_EQ(" Top size : 140 Bottom size : 65535", inst.Describe());

  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  inst.SetPreview(&preview);
  desktop.OnDialog(251, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - Wide Screen Filter", d.Caption());
    EXPECT_EQ("140", d.Text(2050));
    EXPECT_EQ("65535", d.Text(2052));
    // Typed numbers wrap in the same way, so 65537 is stored as 1.
    d.Type(2050, "65537");
    d.Type(2052, "x");  // not a number: stays
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(1, 65535)", inst.ScriptCall());
  // Cancel must drop the typed 20: Configure returns 1 instead of 0 and the settings stay those of
  // the first dialog.
  desktop.OnDialog(251, [](khost::DialogDriver& d) {
    d.Type(2050, "20");
    d.Cancel();
  });
  EXPECT_EQ(1, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(1, 65535)", inst.ScriptCall());
  // Two dialogs leave two preview calls, both AttachButton, so typing, OK and Cancel add none of
  // their own.
  ASSERT_EQ(2u, preview.events.size());
  for (const auto& e : preview.events) EXPECT_EQ(khost::RecordingPreview::Call::AttachButton, e.call);
  EXPECT_TRUE(desktop.Failures().empty());
}

}  // namespace
