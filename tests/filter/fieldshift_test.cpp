/*
 * Runs the FieldShift filter through the test host and compares its output byte by byte with rows
 * picked from known source frames. Most frame tests build a coded clip with Shift, where a
 * sample's value tells its frame, row and plane, and use kPairings as the expected mapping from
 * output rows to source rows. The other tests drive an Instance directly: script settings, then
 * Negotiate, then Start, whose error text is the result being checked. The dialog tests run a
 * scripted user inside Configure and then read the settings back through ScriptCall, with a
 * recording preview showing which calls the dialog made and in what order.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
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
using kevra_test::RowCode;

// Frame 23 has to exist, because the last range in PerRangeModesAndCopiesOutside ends there.
constexpr int kFrames = 24;

// A started instance over kFrames coded frames; odd frames are stored bottom-up
// with a wider pitch than even ones when `mixedPitches` is set.
Rig Shift(int format, int w, int h, const std::vector<khost::ScriptValue>& settings, bool mixedPitches = false) {
  Rig rig("FieldShift", settings);
  // The frame number goes into the coded samples, so a byte that came from the wrong frame, row or
  // plane shows up as a mismatch with RowCode. The clip is filled before Started is called.
  for (int f = 0; f < kFrames; ++f)
    rig.Add(kevra_test::CodedImage(w, h, format, f,
                                   mixedPitches ? kevra_test::MixedLayout(f) : khost::LayoutOptions()));
  rig.Started();
  return rig;
}

// Output row 2i from (frame, row) of the third column, 2i+1 from the fourth:
// frame 0 is the current frame n, 1 the previous one; row parity 0 even, 1 odd.
struct Pairing {
  // The From fields are subtracted from n, and the parities are added to the even row that begins
  // the pair. Mode 3 at n = 5: output row 4 comes from frame 4, row 5, and output row 5 from frame
  // 5, row 5.
  int mode;
  int evenFrom, evenParity, oddFrom, oddParity;
};
// Kept in mode order, since PerRangeModesAndCopiesOutside finds an entry as kPairings[mode - 1].
const Pairing kPairings[] = {{1, 1, 0, 0, 1}, {2, 0, 0, 1, 1}, {3, 1, 1, 0, 1}, {4, 0, 0, 1, 0}};

TEST(FieldShift, RowSourcesOfTheFourPairings) {
  // Heights obey the limits that Start enforces, such as a multiple of 4 for format 15 and of 8
  // for format 17. Rows are taken in pairs, so an odd row count in a plane would leave its last
  // row without a partner.
  const struct {
    int format, w, h;
  } formats[] = {{15, 33, 20}, {17, 19, 16}, {9, 7, 6}, {11, 13, 10}, {10, 4, 2}, {8, 5, 8}, {13, 9, 4}, {46, 6, 8}};
  for (const auto& f : formats) {
    for (const Pairing& m : kPairings) {
      for (bool mixed : {false, true}) {
        SCOPED_TRACE("format " + std::to_string(f.format) + " mode " + std::to_string(m.mode) +
                     (mixed ? " mixed pitches" : ""));
        Rig s = Shift(f.format, f.w, f.h, {m.mode, 0, std::string()}, mixed);
        // One odd and one even n: with mixed pitches the bottom-up, wider frame is the current one
        // at 5 and the previous one at 6, so both sources are read in both layouts.
        for (int n : {5, 6}) {
          const khost::Image& out = s.Run(n);
          // The current frame is requested first, then the previous one. The order is part of the
          // expectation, not just the set of frames.
          EXPECT_EQ((std::vector<int64_t>{n, n - 1}), s.Instance().LastRequests());
          for (int p = 0; p < out.PlaneCount(); ++p) {
            for (int y = 0; y < out.Shape(p).rows; ++y) {
              const bool odd = y % 2 == 1;
              const int frame = n - (odd ? m.oddFrom : m.evenFrom);
              // Clearing the low bit gives the first row of the pair, and the parity then picks
              // the row within it. For y = 5 in mode 4, 4 + 0 reads row 4 of the previous frame.
              const int row = (y & ~1) + (odd ? m.oddParity : m.evenParity);
              const uint8_t* r = out.Row(p, y);
              for (int x = 0; x < out.Shape(p).rowBytes; ++x)
                ASSERT_EQ(RowCode(frame, row, p), r[x]) << "frame " << n << " plane " << p << " row " << y << " x " << x;
            }
          }
        }
      }
    }
  }
}

// Frame 0 has no predecessor to pair with, so a valid mode gives a vertical [1 2 1] blend of the
// frame itself, rounded by adding 2 before the shift. The first and last rows lack a neighbour and
// stay as they are, as does every fourth byte of format 8.
TEST(FieldShift, FrameZeroIsBlendedVertically) {
  for (int format : {15, 11, 8, 9}) {
    SCOPED_TRACE(format);
    Rig s = Shift(format, 9, 8, {3, 0, std::string()});
    // These edits change the clip's own frame after Start, so the expectations hold only if Run
    // reads the source at the time it is called.
    khost::Image& src = s.Clip().At(0);
    // Rows of values 10, 20, 30 ... in plane 0, alpha-like fourth bytes marked.
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < src.Shape(0).rowBytes; ++x)
        src.Row(0, y)[x] =
            format == 8 && x % 4 == 3 ? static_cast<uint8_t>(200 + y) : static_cast<uint8_t>(10 * (y + 1) + (x % 3));
    // Evenly spaced rows blend to their own middle value and would look the same as a plain copy.
    // The dip breaks that: its neighbours at x = 1 are 41 and 61, so the result is 104 >> 2 = 26,
    // not 0.
    src.Row(0, 4)[1] = 0;  // (40 + 0 + 60 + 2) >> 2 with a dip
    const khost::Image& out = s.Run(0);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < src.Shape(0).rowBytes; ++x) {
        int want = src.Row(0, y)[x];
        if (y > 0 && y < 7 && !(format == 8 && x % 4 == 3))
          want = (src.Row(0, y - 1)[x] + 2 * src.Row(0, y)[x] + src.Row(0, y + 1)[x] + 2) >> 2;
        ASSERT_EQ(want, out.Row(0, y)[x]) << "row " << y << " x " << x;
      }
    }
    EXPECT_EQ(20 + (1 % 3), out.Row(0, 1)[1]) << "10, 20, 30 give 20";
    EXPECT_EQ((41 + 0 + 61 + 2) >> 2, out.Row(0, 4)[1]);
    for (int p = 1; p < out.PlaneCount(); ++p)  // coded chroma: every row r is RowCode(0, r), a ramp
      for (int y = 1; y + 1 < out.Shape(p).rows; ++y) ASSERT_EQ(RowCode(0, y, p), out.Row(p, y)[0]) << p << " " << y;
  }
}

TEST(FieldShift, ModeOutsideThePairingsCopiesTheCurrentFrame) {
  // The mode is cut to 8 bits, so 256 + 7 acts as 7, which is still outside 1 to 4. Frame 0 is
  // included because here it must be copied as well, without the blend that the pairing modes give
  // it.
  for (int mode : {0, 5, 255, 256 + 7}) {
    SCOPED_TRACE(mode);
    Rig s = Shift(15, 17, 8, {mode, 0, std::string()});
    for (int n : {0, 3}) {
      const khost::Image& out = s.Run(n);
      for (int p = 0; p < 3; ++p)
        for (int y = 0; y < out.Shape(p).rows; ++y)
          ASSERT_EQ(0, std::memcmp(s.Clip().At(n).Row(p, y), out.Row(p, y), out.Shape(p).rowBytes)) << p << " " << y;
    }
  }
}

TEST(FieldShift, FlagsAndStartMessages) {
  for (int version : {11, 12, 14, 20}) {
    auto module = LoadModule(khost::HostOptions{version});
    khost::Instance inst(*module, module->Find("FieldShift"));
    for (int format : {8, 15, 56, 57, 60, 12, 18}) {
      // Only the format code varies; the geometry stays that of a 16x16 format 15 image, so the
      // answer depends on version and code alone.
      FrameLayout l = khost::Image(16, 16, 15).Layout();
      l.format = format;
      const bool ok = version >= 12 && format != 57 && format != 60 && format != 12 && format != 18;
      EXPECT_EQ(ok ? 0x0Du : NegotiationFlags::Refuse, inst.Negotiate(l, 25, 1, 1)) << version << " " << format;
    }
  }
  // Negotiation already accepts version 12, yet Start still refuses 13, so the version message
  // comes from Start. Each height just misses its rule: 486 and 18 leave 2 when divided by 4, and
  // 12 leaves 4 when divided by 8.
  const struct {
    int version, format, h;
    const char* message;
  } refusals[] = {{13, 15, 16, "This virtualdub version doesn't support this filter!"},
                  {20, 15, 486, "Vertical size must be multiple of 4 for 4:2:0!"},
                  {20, 46, 18, "Vertical size must be multiple of 4 for 4:2:0!"},
                  {20, 17, 12, "Vertical size must be multiple of 8 for 4:1:0!"},
                  {20, 9, 7, "Vertical size must be multiple of 2!"},
                  {20, 11, 5, "Vertical size must be multiple of 2!"}};
  for (const auto& r : refusals) {
    auto module = LoadModule(khost::HostOptions{r.version});
    khost::Instance inst(*module, module->Find("FieldShift"));
    inst.Negotiate(khost::Image(16, r.h, r.format).Layout(), 25, 1, 1);
    EXPECT_HOST_ERROR(inst.Start(), r.message);
  }
}

TEST(FieldShift, ScriptCallAndSettingsText) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("FieldShift"));
  EXPECT_EQ("Config(1, 0, \"\")", inst.ScriptCall());
  EXPECT_EQ(" Mode : 1", inst.Describe());
  // 3 + 512 keeps its low 8 bits, giving mode 3, and the file switch 7 becomes 1. Backslashes are
  // doubled only in the script call; the settings text shows the path as given.
  inst.Script({3 + 512, 7, std::string("C:\\clips\\r.txt")});
  EXPECT_EQ("Config(3, 1, \"C:\\\\clips\\\\r.txt\")", inst.ScriptCall());
  EXPECT_EQ(" File mode : C:\\clips\\r.txt", inst.Describe());
  inst.Script({2, 0, std::string("x")});
  EXPECT_EQ(" Mode : 2", inst.Describe());

  // The doubled path stops once 1398 characters are out, 1399 after a doubled backslash.
  const std::string head = "Config(2, 0, \"";
  inst.Script({2, 0, std::string(1000, 'a')});
  EXPECT_EQ(head + std::string(1000, 'a') + "\")", inst.ScriptCall());
  // Doubling would give 2046 characters. Pairs are written until 1398 are out, which is exactly
  // 699 pairs.
  inst.Script({2, 0, std::string(1023, '\\')});
  EXPECT_EQ(head + std::string(1398, '\\') + "\")", inst.ScriptCall());
  // The leading single character shifts the count to odd: after 698 pairs 1397 characters are out,
  // still below the limit, so one more pair goes in and the path ends at 1399.
  std::string mixed = "a";
  mixed.append(1022, '\\');
  inst.Script({2, 0, mixed});
  std::string want = head + "a";
  want.append(1398, '\\');
  EXPECT_EQ(want + "\")", inst.ScriptCall());
  inst.Script({2, 0, std::string(2000, 'b')});  // cut to the 1023 characters the settings hold
  EXPECT_EQ(head + std::string(1023, 'b') + "\")", inst.ScriptCall());
}

class FieldShiftFile : public ::testing::Test {
 protected:
  // The name depends on the test, not on the call, so a second Write in the same test replaces the
  // first file and TearDown has just one path to remove. The temporary stream closes at the end of
  // its statement, so the text is on disk before the path is returned.
  std::string Write(const std::string& text) {
    path_ = std::filesystem::temp_directory_path() /
            ("fieldshift_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt");
    std::ofstream(path_) << text;
    return path_.string();
  }
  void TearDown() override {
    if (!path_.empty()) std::filesystem::remove(path_);
  }
  std::filesystem::path path_;
};

TEST_F(FieldShiftFile, PerRangeModesAndCopiesOutside) {
  const std::string path = Write("10 20 2\n+0\n22 23 4\n");
  // The script's own mode 1 must have no effect in file mode: frames outside the ranges are
  // expected as copies, not as mode 1 pairings.
  Rig s = Shift(15, 10, 8, {1, 1, path});
  for (int n = 0; n < kFrames; ++n) {
    const khost::Image& out = s.Run(n);
    // Testing n >= 22 is enough for the second range because the clip ends at frame 23. Frame 21
    // lies between the ranges and is copied.
    const int mode = n >= 10 && n <= 20 ? 2 : (n >= 22 ? 4 : 0);
    for (int p = 0; p < 3; ++p) {
      for (int y = 0; y < out.Shape(p).rows; ++y) {
        int frame = n, row = y;
        if (mode != 0) {
          const Pairing& m = kPairings[mode - 1];
          frame = n - (y % 2 ? m.oddFrom : m.evenFrom);
          row = (y & ~1) + (y % 2 ? m.oddParity : m.evenParity);
        }
        // Coded rows hold one value throughout, so the first byte identifies the source. At n =
        // 22, row 3, mode 4 expects frame 21, row 2.
        ASSERT_EQ(RowCode(frame, row, p), out.Row(p, y)[0]) << "frame " << n << " plane " << p << " row " << y;
      }
    }
  }
}

TEST_F(FieldShiftFile, FileErrorsStopStart) {
  // Modes 0 and 5 are the values next to the valid 1 to 4. The second case has a good first line,
  // showing that the reported number is that of the failing line, counted from 1.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {{"10 20 0\n", "Incorrect mode number on line 1."},
               {"0 5 1\n10 20 5\n", "Incorrect mode number on line 2."},
               {"20 10 1\n", "Error on frame position on line 1."}};
  for (const auto& c : cases) {
    const std::string path = Write(c.text);
    auto module = LoadModule();
    khost::Instance inst(*module, module->Find("FieldShift"));
    inst.Script({1, 1, path});
    inst.Negotiate(khost::Image(16, 16, 15).Layout(), 25, 1, 1);
    EXPECT_HOST_ERROR(inst.Start(), c.message.c_str());
  }
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("FieldShift"));
  inst.Script({1, 1, std::string()});
  inst.Negotiate(khost::Image(16, 16, 15).Layout(), 25, 1, 1);
  EXPECT_HOST_ERROR(inst.Start(), "No file selected!");
}

}  // namespace

namespace {

using Call = khost::RecordingPreview::Call;

TEST(FieldShiftDialog, OpensOnTheRecordAndRedrawsOnEachRadio) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("FieldShift"));
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  inst.SetPreview(&preview);
  inst.Script({3, 0, std::string("kept.txt")});
  std::string seen;
  // Captures the settings at the moment of the redraw. Reading them only after Configure could not
  // show whether the new mode was stored before the preview was asked to draw.
  preview.onRedraw = [&] { seen = inst.ScriptCall(); };
  desktop.OnDialog(501, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - Field Shift Filter", d.Caption());
    EXPECT_TRUE(d.Checked(5002));
    EXPECT_FALSE(d.Checked(5004));
    // The scripted path is not shown while file mode is off, and OK then stores the empty field,
    // so "kept.txt" is gone from the script call afterwards.
    EXPECT_EQ("", d.Text(5005));
    for (int id : {5000, 5001, 5002, 5003, 5007}) EXPECT_TRUE(d.Enabled(id)) << id;
    for (int id : {5005, 5006}) EXPECT_FALSE(d.Enabled(id)) << id;
    d.Click(5003);
    EXPECT_FALSE(d.Checked(5002));
    d.Click(5007);
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(4, 0, \"\")", seen) << "the record is read before the redraw";
  EXPECT_EQ("Config(4, 0, \"\")", inst.ScriptCall());
  // The button is attached with a window when the dialog opens and detached with null when it
  // closes. Between them come one redraw for the radio and one toggle for 5007; OK adds no redraw
  // of its own.
  ASSERT_EQ(4u, preview.events.size());
  EXPECT_EQ(Call::AttachButton, preview.events[0].call);
  EXPECT_NE(nullptr, preview.events[0].window);
  EXPECT_EQ(Call::RedrawFrame, preview.events[1].call);
  EXPECT_EQ(Call::ToggleWindow, preview.events[2].call);
  EXPECT_EQ(Call::AttachButton, preview.events[3].call);
  EXPECT_EQ(nullptr, preview.events[3].window);

  desktop.OnDialog(501, [](khost::DialogDriver& d) {
    d.Click(5000);
    d.Cancel();
  });
  EXPECT_EQ(1, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(4, 0, \"\")", inst.ScriptCall()) << "Cancel restores the record";
  EXPECT_TRUE(desktop.Failures().empty());
}

TEST(FieldShiftDialog, FileModeBrowseAndTheEnableRules) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("FieldShift"));
  khost::ScriptedDesktop desktop;
  // The answer is set up before Configure, because the click on 5006 inside the dialog uses it up
  // as the file browser's result.
  desktop.AnswerFile("/clips/ranges.txt");
  desktop.OnDialog(501, [](khost::DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(5007)) << "no preview";
    d.Click(5004);
    for (int id : {5000, 5001, 5002, 5003}) EXPECT_FALSE(d.Enabled(id)) << id;
    for (int id : {5005, 5006}) EXPECT_TRUE(d.Enabled(id)) << id;
    d.Click(5006);
    EXPECT_EQ("/clips/ranges.txt", d.Text(5005));
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(1, 1, \"/clips/ranges.txt\")", inst.ScriptCall());
  ASSERT_EQ(1u, desktop.FileRequests().size());
  EXPECT_EQ((std::vector<std::string>{"Text Files", "*.txt"}), desktop.FileRequests()[0].filter);
  // Room for the 1023 characters that the settings hold plus the terminating null.
  EXPECT_EQ(1024u, desktop.FileRequests()[0].maxFile);

  // The path shows in file mode; leaving file mode clears it.
  desktop.OnDialog(501, [](khost::DialogDriver& d) {
    EXPECT_TRUE(d.Checked(5004));
    EXPECT_EQ("/clips/ranges.txt", d.Text(5005));
    d.Click(5004);
    EXPECT_TRUE(d.Enabled(5001));
    d.Click(5001);
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(2, 0, \"\")", inst.ScriptCall());
  EXPECT_TRUE(desktop.Failures().empty());
}

TEST(FieldShiftDialog, NoRadioCheckedKeepsTheMode) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("FieldShift"));
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  inst.SetPreview(&preview);
  // Mode 9 matches none of the four radios, so the dialog opens with none checked, and reading the
  // controls back must leave the stored mode alone. Clicking 5004 twice forces that read and ends
  // with file mode off again.
  inst.Script({9, 0, std::string()});
  desktop.OnDialog(501, [](khost::DialogDriver& d) {
    for (int id : {5000, 5001, 5002, 5003}) EXPECT_FALSE(d.Checked(id)) << id;
    d.Click(5004);  // a change that reads the record back
    d.Click(5004);
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(9, 0, \"\")", inst.ScriptCall());
  EXPECT_EQ(0, preview.Count(Call::RedrawFrame)) << "the file box asks for no redraw";
}

}  // namespace
