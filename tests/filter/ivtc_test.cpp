// IVTC through the host: settings text and script call, negotiation and its
// flags, the look-ahead requests, Start's messages in their order, and the
// current frame passing through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fstream>

#include "clip_helper.h"
#include "filter_rig.h"
#include "khost/desktop.h"
#include "khost/host.h"
#include "module_fixture.h"

namespace {

using kevra_test::Rig;

// The settings as the script call carries them, defaults first.
std::vector<khost::ScriptValue> Settings(int outputMode = 1, int packed = 2, int disableDeinterlace = 1,
                                         int linesRemoved = 0, int manual = 0, std::string path = "") {
  return {outputMode, 15, packed, 4, 25, 0, linesRemoved, 1, disableDeinterlace, 0, 0, 0, 0, 0, manual, 1, path};
}

TEST(Ivtc, DefaultSettingsTextAndScriptCall) {
  Rig rig("IVTC");
  khost::Instance& f = rig.Instance();
  EXPECT_EQ(" Progressive [15] Out [4] (Off)", f.Describe());
  EXPECT_EQ("Config(1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, \"\")", f.ScriptCall());
}

TEST(Ivtc, ScriptArgumentsAndTheirText) {
  Rig rig("IVTC");
  khost::Instance& f = rig.Instance();
  // Argument 3 packs output filtering (bit 0) and Y only (bit 1); switches store
  // "not 0", the other numbers their low 8 bits, none of them checked.
  f.Script({2, 256 + 30, 1, 9, 300, 7, 3, 2, 0, -1, 5, 1, 1, 1, 0, 0, std::string("C:\\a\\b.txt")});
  EXPECT_EQ("Config(2, 30, 1, 9, 44, 1, 3, 2, 0, 1, 1, 1, 1, 1, 0, 0, \"C:\\\\a\\\\b.txt\")", f.ScriptCall());
  EXPECT_EQ(" Telecine [30] Out [9] (On) Removed : 3 Inv. Pol.", f.Describe());
  f.Script({7, 15, 3, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, std::string("D:\\r.txt")});
  EXPECT_EQ(" Telecine [15] Out [4] (On) Manual mode : D:\\r.txt", f.Describe());
  EXPECT_EQ("Config(7, 15, 3, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, \"D:\\\\r.txt\")", f.ScriptCall());
  f.Script(Settings(1, 0));
  EXPECT_EQ(" Progressive [15] Out [4] (Off)", f.Describe());
  EXPECT_EQ("Config(1, 15, 0, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, \"\")", f.ScriptCall());

  // The doubled path stops once 1398 characters are out (one more after a doubled backslash).
  const std::string head = "Config(1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, \"";
  f.Script(Settings(1, 2, 1, 0, 0, std::string(1023, '\\')));
  EXPECT_EQ(head + std::string(1398, '\\') + "\")", f.ScriptCall());
  f.Script(Settings(1, 2, 1, 0, 0, "a" + std::string(1022, '\\')));
  EXPECT_EQ(head + "a" + std::string(1398, '\\') + "\")", f.ScriptCall());
  f.Script(Settings(1, 2, 1, 0, 0, std::string(3000, 'p')));  // the settings hold 1023 characters
  EXPECT_EQ(head + std::string(1023, 'p') + "\")", f.ScriptCall());
}

TEST(Ivtc, AcceptedFormatsAndTheirDestinations) {
  struct Row {
    int32_t source, progressive, telecine;
  };
  const Row rows[] = {{8, 8, 8},     {10, 10, 10}, {22, 22, 22}, {31, 31, 31}, {38, 38, 38}, {11, 11, 11},
                      {25, 25, 25},  {32, 32, 32}, {39, 39, 39}, {15, 15, 45}, {45, 15, 45}, {49, 15, 45},
                      {53, 15, 45},  {28, 28, 47}, {47, 28, 47}, {51, 28, 47}, {55, 28, 47}, {35, 35, 46},
                      {46, 35, 46},  {50, 35, 46}, {54, 35, 46}, {42, 42, 48}, {48, 42, 48}, {52, 42, 48},
                      {56, 42, 48}};
  Rig rig("IVTC");
  khost::Instance& f = rig.Instance();
  for (const Row& r : rows) {
    for (int mode : {1, 2, 3}) {
      f.Script(Settings(mode));
      FrameLayout layout = khost::Image(32, 16, 15).Layout();
      layout.format = r.source;
      EXPECT_EQ(0x0Cu, f.Negotiate(layout, 25, 1, 10)) << r.source;
      EXPECT_EQ(mode == 1 ? r.progressive : r.telecine, f.DestinationLayout().format) << r.source << " mode " << mode;
    }
  }
  for (int32_t code : {9, 12, 13, 14, 16, 17, 57, 60, 44, 78}) {
    FrameLayout layout = khost::Image(32, 16, 15).Layout();
    layout.format = code;
    EXPECT_EQ(NegotiationFlags::Refuse, f.Negotiate(layout, 25, 1, 10)) << code;
  }
  Rig old("IVTC", {}, {.version = 11});
  EXPECT_EQ(NegotiationFlags::Refuse, old.Instance().Negotiate(khost::Image(32, 16, 15).Layout(), 25, 1, 10));
}

// In place unless deinterlacing or output filtering may write the frame.
TEST(Ivtc, SeparateOutputOnlyWhenFramesMayBeRebuilt) {
  const struct {
    int packed, disableDeinterlace;
    uint32_t flags;
  } cases[] = {{2, 1, 0x0C}, {0, 1, 0x0C}, {1, 1, 0x0D}, {3, 1, 0x0D}, {2, 0, 0x0D}};
  Rig rig("IVTC");
  khost::Instance& f = rig.Instance();
  for (const auto& c : cases) {
    f.Script(Settings(1, c.packed, c.disableDeinterlace));
    EXPECT_EQ(c.flags, f.Negotiate(khost::Image(32, 16, 11).Layout(), 25, 1, 10))
        << c.packed << " " << c.disableDeinterlace;
  }
}

TEST(Ivtc, LookAheadRequests) {
  Rig rig("IVTC");
  for (int i = 0; i < 30; ++i) rig.Add(khost::Image(16, 8, 8));
  rig.Started();
  rig.Run(0);
  EXPECT_EQ((std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7}), rig.Instance().LastRequests());
  rig.Run(10);
  EXPECT_EQ((std::vector<int64_t>{10, 8, 9, 11, 12, 16, 17}), rig.Instance().LastRequests());
  rig.Run(1);  // asked for as computed: the frame before the first among them
  EXPECT_EQ((std::vector<int64_t>{1, -1, 0, 2, 3, 7, 8}), rig.Instance().LastRequests());
}

// Each refusal, with the conditions after it also failing where they can: the
// first in Start's order is the one raised.
TEST(Ivtc, StartMessagesInTheirOrder) {
  const char* kOld = "This virtualdub version doesn't support this filter!";
  const char* k420 = "Vertical size must be multiple of 4 for 4:2:0!";
  const char* kEven = "Vertical size must be multiple of 2!";
  const char* kSize = "Size must be at least 4x8!";
  const char* kLines = "More line removed than image size!";
  const struct {
    int version, format, w, h, linesRemoved;
    const char* message;  // null: Start succeeds
  } cases[] = {
      {13, 15, 3, 6, 200, kOld},     {20, 15, 720, 482, 0, k420}, {20, 15, 3, 6, 200, k420},
      {20, 11, 720, 481, 0, kEven},  {20, 8, 2, 7, 200, kEven},   {20, 15, 3, 100, 0, kSize},
      {20, 11, 4, 6, 200, kSize},    {20, 8, 3, 8, 0, kSize},     {20, 11, 4, 8, 0, nullptr},
      {20, 11, 32, 120, 30, kLines}, {20, 11, 32, 120, 29, nullptr}, {20, 11, 32, 122, 30, kLines},
      // Large 4:2:0 is measured on 480 rows: 255 lines of 1024 rows are 120 of
      // them, which leave none; 254 are 119. Other families keep their rows.
      {20, 15, 1920, 1024, 255, kLines}, {20, 15, 1920, 1024, 254, nullptr}, {20, 11, 1920, 1024, 255, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.format) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " lines " +
                 std::to_string(c.linesRemoved));
    Rig rig("IVTC", Settings(1, 2, 1, c.linesRemoved), {.version = c.version});
    rig.Add(khost::Image(c.w, c.h, c.format)).Negotiate();
    if (c.message == nullptr) {
      EXPECT_NO_THROW(rig.Start());
    } else {
      EXPECT_HOST_ERROR(rig.Start(), c.message);
    }
  }
}

// Manual mode reads its range file in Start, after the size checks: its
// messages name the manual file; out of manual mode no file is read.
TEST(Ivtc, ManualRangeFileMessages) {
  kevra_test::ClipDir dir;
  const auto file = [&](const std::string& name, const std::string& text) {
    std::ofstream((dir / name).string()) << text;
    return (dir / name).string();
  };
  const std::string good = file("good.txt", "100 200 7\n+5\n300 400 4\n");
  const std::string missing = (dir / "missing.txt").string();
  const struct {
    int manual;
    std::string path;
    int32_t height, linesRemoved;
    std::string message;  // empty: Start succeeds
  } cases[] = {
      {1, "", 16, 0, "No file selected for manual mode!"},
      {1, missing, 16, 0, "Manual mode, unable to open file : " + missing},
      {1, file("code.txt", "100 200 10\n"), 16, 0, "Wrong ITVC seq. in manual file on line 1."},
      {1, file("order.txt", "5 6 1\n9 8 1\n"), 16, 0, "Error on frame position in manual file on line 2."},
      {1, file("empty.txt", "+3\n"), 16, 0, "No line in file : " + (dir / "empty.txt").string()},
      {1, file("overlap.txt", "0 10 2\n5 20 2\n"), 16, 0, "Overlap around lines 1 and 2."},
      {1, file("nothing.txt", "\n"), 16, 0, "Error in manual file on line 1."},
      {1, "", 18, 0, "Vertical size must be multiple of 4 for 4:2:0!"},  // the size first
      {1, "", 16, 4, "More line removed than image size!"},
      {1, good, 16, 0, ""},
      {0, missing, 16, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " manual " + std::to_string(c.manual));
    Rig rig("IVTC", Settings(1, 2, 1, c.linesRemoved, c.manual, c.path));
    rig.Add(khost::Image(16, c.height, 15)).Negotiate();
    if (c.message.empty()) {
      EXPECT_NO_THROW(rig.Start());
    } else {
      EXPECT_HOST_ERROR(rig.Start(), c.message.c_str());
    }
  }
}

// A frame that no plan covers (the first Run past frame 0, a seek back before
// the history holds the frames again) is the current source frame, in place
// and into a destination of its own.
TEST(Ivtc, AFrameNoPlanCoversPassesThrough) {
  for (int32_t format : {8, 10, 11, 15, 46}) {
    for (int disableDeinterlace : {1, 0}) {
      SCOPED_TRACE(std::to_string(format) + (disableDeinterlace ? " in place" : " separate"));
      Rig rig("IVTC", Settings(2, 2, disableDeinterlace));
      for (int i = 0; i < 12; ++i) rig.Add(kevra_test::SeededImage(34, 16, format, static_cast<uint64_t>(i)));
      rig.Started();
      EXPECT_EQ(disableDeinterlace == 0, rig.Instance().SeparateOutput());
      for (int n : {3, 1})
        EXPECT_EQ("", kevra_test::FirstDifferentRow(rig.Clip().At(static_cast<size_t>(n)), rig.Run(n))) << n;
    }
  }
}

// Dialog 301 shows the settings, reads them back at OK only (numbers that
// translate, low 8 bits), enables Y only with output filtering and the file
// with manual mode, and never asks the preview for anything but detaching.
TEST(Ivtc, Dialog) {
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  Rig rig("IVTC");
  khost::Instance& f = rig.Instance();
  f.SetPreview(&preview);
  desktop.OnDialog(301, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - IVTC Filter", d.Caption());
    for (int32_t on : {3000, 3009, 3010, 3018, 3023, 3024}) EXPECT_TRUE(d.Checked(on)) << on;
    for (int32_t off : {3001, 3002, 3007, 3008, 3011, 3013, 3015, 3016, 3017, 3019}) EXPECT_FALSE(d.Checked(off)) << off;
    EXPECT_EQ((std::vector<std::string>{"15", "4", "25", "0"}),
              (std::vector<std::string>{d.Text(3003), d.Text(3005), d.Text(3014), d.Text(3006)}));
    EXPECT_FALSE(d.Enabled(3023));
    EXPECT_FALSE(d.Enabled(3021));
    EXPECT_FALSE(d.Enabled(3022));
    d.Ok();
  });
  EXPECT_EQ(0, f.Configure(desktop.Parent()));
  EXPECT_EQ("Config(1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, \"\")", f.ScriptCall());

  desktop.AnswerFile("/tmp/telecine.txt");
  desktop.OnDialog(301, [](khost::DialogDriver& d) {
    d.Click(3002);
    EXPECT_TRUE(d.Enabled(3023));
    d.Click(3023);
    d.Click(3001);
    d.Click(3011);
    d.Click(3019);
    d.Click(3007);
    d.Click(3024);
    d.Type(3003, "300");  // 44 in 8 bits
    d.Type(3005, "four");  // not a number: kept
    d.Type(3006, "7");
    d.Click(3017);
    EXPECT_TRUE(d.Enabled(3021));
    EXPECT_TRUE(d.Enabled(3022));
    d.Click(3022);
    EXPECT_EQ("/tmp/telecine.txt", d.Text(3021));
    d.Ok();
  });
  EXPECT_EQ(0, f.Configure(desktop.Parent()));
  EXPECT_EQ("Config(2, 44, 1, 4, 25, 1, 7, 2, 1, 0, 1, 0, 0, 0, 1, 0, \"/tmp/telecine.txt\")", f.ScriptCall());
  for (const auto& e : preview.events) EXPECT_EQ(khost::RecordingPreview::Call::AttachButton, e.call);

  // Cancel after changes restores them; an output mode the dialog does not offer checks neither button.
  f.Script({3, 15, 2, 4, 25, 0, 0, 9, 1, 0, 0, 0, 0, 0, 0, 1, std::string()});
  desktop.OnDialog(301, [](khost::DialogDriver& d) {
    EXPECT_FALSE(d.Checked(3000));
    EXPECT_FALSE(d.Checked(3001));
    EXPECT_FALSE(d.Checked(3010));
    EXPECT_FALSE(d.Checked(3011));
    d.Click(3009);
    d.Type(3014, "9");
    d.Cancel();
  });
  EXPECT_EQ(1, f.Configure(desktop.Parent()));
  EXPECT_EQ("Config(3, 15, 2, 4, 25, 0, 0, 9, 1, 0, 0, 0, 0, 0, 0, 1, \"\")", f.ScriptCall());
  desktop.OnDialog(301, [](khost::DialogDriver& d) { d.Ok(); });
  EXPECT_EQ(0, f.Configure(desktop.Parent()));
  EXPECT_EQ("Config(3, 15, 2, 4, 25, 0, 0, 9, 1, 0, 0, 0, 0, 0, 0, 1, \"\")", f.ScriptCall());
  EXPECT_TRUE(desktop.Failures().empty()) << desktop.Failures().front();
}

}  // namespace
