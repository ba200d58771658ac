#include <dirent.h>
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

constexpr int kFrames = 24;
// Groups whose frames and the next group's first frame all lie in the clip.
constexpr int kCheckedFrames = 20;

// A range file in the test's temporary directory, removed with the object.
class RangeFile {
 public:
  explicit RangeFile(const std::string& text) {
    path_ = std::filesystem::temp_directory_path() /
            ("ivtcmanual_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++) + ".txt");
    std::ofstream(path_, std::ios::binary) << text;
  }
  ~RangeFile() { std::filesystem::remove(path_); }
  std::string Path() const { return path_.string(); }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

// A started instance over kFrames coded frames with a range file of its own;
// odd frames are stored bottom-up with a wider pitch than even ones when
// `mixedPitches` is set.
struct Manual {
  RangeFile file;
  Rig rig;

  Manual(int format, int w, int h, const std::string& ranges, int invert, int mode, bool mixedPitches = false)
      : file(ranges), rig("IVTC Manual", {invert, mode, file.Path()}) {
    for (int f = 0; f < kFrames; ++f)
      rig.Add(kevra_test::CodedImage(w, h, format, f,
                                     mixedPitches ? kevra_test::MixedLayout(f) : khost::LayoutOptions()));
    rig.Started();
  }
  const khost::Image& Run(int frame) { return rig.Run(frame); }
  khost::Instance& Instance() { return rig.Instance(); }
};

// A group's five outputs as "tb tb tb tb tb": the group positions of the frames
// whose top and bottom fields each output takes.
void ExpectOutput(const khost::Image& out, int frame, const std::string& plan) {
  const int group = frame - frame % 5, position = frame % 5;
  const int top = group + (plan[3 * position] - '0'), bottom = group + (plan[3 * position + 1] - '0');
  for (int p = 0; p < out.PlaneCount(); ++p) {
    for (int y = 0; y < out.Shape(p).rows; ++y) {
      const uint8_t want = RowCode(y % 2 ? bottom : top, y, p);
      const uint8_t* r = out.Row(p, y);
      for (int x = 0; x < out.Shape(p).rowBytes; ++x)
        ASSERT_EQ(want, r[x]) << "frame " << frame << " plane " << p << " row " << y << " x " << x;
    }
  }
}

const struct {
  int format, w, h;
} kFormats[] = {{15, 33, 20}, {17, 19, 16}, {9, 7, 6},  {11, 13, 10}, {10, 4, 2},  {8, 5, 8},
                {13, 9, 4},   {14, 6, 6},   {16, 9, 4}, {49, 6, 8},   {28, 10, 12}};

TEST(IVTCManual, EveryFormatEveryPlaneFromTheFramesThePlanNames) {
  const struct {
    const char* ranges;
    int invert, mode;
    const char* plan;
  } plans[] = {
      {"0 999 2\n", 0, 1, "00 11 32 32 44"}, {"0 999 2\n", 0, 2, "00 11 12 34 44"},
      {"0 999 7\n", 0, 1, "00 11 23 23 44"}, {"0 999 7\n", 1, 1, "00 11 32 32 44"},
      {"0 999 4\n", 0, 1, "11 22 33 33 54"}, {"0 999 0\n", 0, 2, "10 22 23 34 44"},
  };
  for (const auto& f : kFormats) {
    for (const auto& c : plans) {
      for (bool mixed : {false, true}) {
        SCOPED_TRACE("format " + std::to_string(f.format) + ", " + c.ranges + " invert " + std::to_string(c.invert) +
                     " mode " + std::to_string(c.mode) + (mixed ? ", mixed pitches" : ""));
        Manual m(f.format, f.w, f.h, c.ranges, c.invert, c.mode, mixed);
        for (int n = 0; n < kCheckedFrames; ++n) ExpectOutput(m.Run(n), n, c.plan);
      }
    }
  }
}

TEST(IVTCManual, ThePlanFollowsTheRangesFromGroupToGroup) {
  Manual m(15, 16, 8, "0 7 2\n8 999 0\n", 0, 1);
  const char* const plans[] = {"00 11 32 32 44", "00 11 33 33 44", "10 22 33 33 44", "10 22 33 33 44"};
  for (int n = 0; n < kCheckedFrames; ++n) ExpectOutput(m.Run(n), n, plans[n / 5]);
}

// A first frame after Start in the middle of a group, a seek, frames asked for
// out of order or again: each gets the frame its group's plan names.
TEST(IVTCManual, SeeksAndFramesOutOfOrder) {
  const std::vector<int> orders[] = {{7, 8, 9, 10}, {9, 8, 7, 6, 5}, {12, 3, 17, 16}, {3}, {19, 0}};
  for (const auto& order : orders) {
    for (int mode : {1, 2}) {
      Manual m(15, 16, 8, "0 999 2\n", 0, mode);
      for (int n : order) ExpectOutput(m.Run(n), n, mode == 1 ? "00 11 32 32 44" : "00 11 12 34 44");
    }
  }
  // Where ranges change inside a group the plan depends on the groups before
  // it: a frame asked for again keeps the plan its group was given.
  Manual m(15, 16, 8, "0 7 2\n8 999 0\n", 0, 1);
  for (int n : {0, 5, 6, 5, 7}) ExpectOutput(m.Run(n), n, n < 5 ? "00 11 32 32 44" : "00 11 33 33 44");
}

TEST(IVTCManual, AsksForTwoFramesEachSide) {
  Manual m(15, 16, 8, "0 999 2\n", 0, 1);
  m.Run(10);
  EXPECT_EQ((std::vector<int64_t>{10, 8, 9, 11, 12}), m.Instance().LastRequests());
  m.Run(0);
  EXPECT_EQ((std::vector<int64_t>{0, -2, -1, 1, 2}), m.Instance().LastRequests());
}

// A Start that fails, also after one that succeeded, leaves Run nothing to do:
// the frame comes through as it is.
TEST(IVTCManual, RunAfterARefusedStartKeepsTheFrame) {
  Manual m(15, 16, 8, "0 999 2\n", 0, 1);
  ExpectOutput(m.Run(3), 3, "00 11 32 32 44");
  RangeFile bad("0 999 12\n");
  m.Instance().Script({0, 1, bad.Path()});
  EXPECT_HOST_ERROR(m.Instance().Start(), "Wrong ITVC seq. in file on line 1.");
  ExpectOutput(m.Run(3), 3, "00 11 22 33 44");
}

int OpenDescriptors() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d) != nullptr) ++n;
    closedir(d);
  }
  return n;
}

TEST(IVTCManual, StartMessages) {
  RangeFile good("0 999 2\n");
  const struct {
    int version, format, h;
    std::string ranges;  // empty: the good file
    const char* message;
  } refusals[] = {
      {20, 15, 482, "", "Vertical size must be multiple of 4 for 4:2:0!"},
      {20, 49, 18, "", "Vertical size must be multiple of 4 for 4:2:0!"},
      {20, 17, 12, "", "Vertical size must be multiple of 8 for 4:1:0!"},
      {20, 8, 481, "", "Vertical size must be multiple of 2!"},
      {20, 11, 5, "", "Vertical size must be multiple of 2!"},
      {20, 15, 16, "+5\n-2\n", nullptr},  // "No line in file : " and the path
      {20, 15, 16, "0 9 2\n10 20 10\n", "Wrong ITVC seq. in file on line 2."},
      {20, 15, 16, "20 10 2\n", "Error on frame position in file on line 1."},
      {20, 15, 16, "0 9 2\n\n", "Error in file on line 2."},
      {20, 15, 16, "0 9 2\n5 20 7\n", "Overlap around lines 1 and 2."},
  };
  for (const auto& r : refusals) {
    RangeFile file(r.ranges);
    const std::string path = r.ranges.empty() ? good.Path() : file.Path();
    auto module = LoadModule(khost::HostOptions{r.version});
    khost::Instance inst(*module, module->Find("IVTC Manual"));
    inst.Script({0, 1, path});
    inst.Negotiate(khost::Image(16, r.h, r.format).Layout(), 25, 1, 1);
    const std::string want = r.message ? r.message : "No line in file : " + path;
    EXPECT_HOST_ERROR(inst.Start(), want.c_str());
  }
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("IVTC Manual"));
  inst.Negotiate(khost::Image(16, 16, 15).Layout(), 25, 1, 1);
  EXPECT_HOST_ERROR(inst.Start(), "No file selected!");
  inst.Script({0, 1, std::string("/nonexistent/ranges.txt")});
  EXPECT_HOST_ERROR(inst.Start(), "Unable to open file : /nonexistent/ranges.txt");

  // The file is closed whenever Start raises, and a repeated Start holds no more open.
  RangeFile bad("0 9 2\n10 20 10\n");
  inst.Script({0, 1, bad.Path()});
  const int before = OpenDescriptors();
  for (int i = 0; i < 50; ++i) EXPECT_HOST_ERROR(inst.Start(), "Wrong ITVC seq. in file on line 2.");
  inst.Script({0, 1, good.Path()});
  for (int i = 0; i < 50; ++i) inst.Start();
  EXPECT_EQ(before, OpenDescriptors());
}

TEST(IVTCManual, OutputCodes) {
  // 4:2:0 comes out progressive in mode 1, with the first interlaced layout in any other.
  const struct {
    int source, progressive, telecine;
  } codes[] = {{15, 15, 45}, {45, 15, 45}, {49, 15, 45}, {53, 15, 45}, {28, 28, 47}, {47, 28, 47}, {51, 28, 47},
               {55, 28, 47}, {35, 35, 46}, {46, 35, 46}, {50, 35, 46}, {54, 35, 46}, {42, 42, 48}, {48, 42, 48},
               {52, 42, 48}, {56, 42, 48}, {11, 11, 11}, {8, 8, 8},     {13, 13, 13}, {17, 17, 17}};
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("IVTC Manual"));
  for (const auto& c : codes) {
    for (int mode : {1, 2, 0, 7}) {
      inst.Script({0, mode, std::string()});
      FrameLayout l = khost::Image(16, 16, 15).Layout();
      l.format = c.source;
      inst.Negotiate(l, 25, 1, 1);
      EXPECT_EQ(mode == 1 ? c.progressive : c.telecine, inst.DestinationLayout().format) << c.source << " " << mode;
    }
  }
}

TEST(IVTCManual, ScriptCallAndSettingsText) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("IVTC Manual"));
  EXPECT_EQ("Config(0,1, \"\")", inst.ScriptCall());
  EXPECT_EQ(" Inverse polarity : Off Progressive File : ", inst.Describe());
  inst.Script({5, 2, std::string("C:\\clips\\tc.txt")});
  EXPECT_EQ("Config(1,2, \"C:\\\\clips\\\\tc.txt\")", inst.ScriptCall());
  EXPECT_EQ(" Inverse polarity : On Telecine File : C:\\clips\\tc.txt", inst.Describe());
  inst.Script({0, 256 + 7, std::string("r.txt")});  // the low byte, kept as it is
  EXPECT_EQ("Config(0,7, \"r.txt\")", inst.ScriptCall());
  EXPECT_EQ(" Inverse polarity : Off Telecine File : r.txt", inst.Describe());

  // The doubled path stops once 1398 characters are out, 1399 after a doubled backslash.
  const std::string head = "Config(0,1, \"";
  inst.Script({0, 1, std::string(1023, '\\')});
  EXPECT_EQ(head + std::string(1398, '\\') + "\")", inst.ScriptCall());
  std::string mixed = "a";
  mixed.append(1022, '\\');
  inst.Script({0, 1, mixed});
  EXPECT_EQ(head + "a" + std::string(1398, '\\') + "\")", inst.ScriptCall());
  inst.Script({0, 1, std::string(2000, 'b')});  // cut to the 1023 characters the settings hold
  EXPECT_EQ(head + std::string(1023, 'b') + "\")", inst.ScriptCall());
  EXPECT_EQ(" Inverse polarity : Off Progressive File : " + std::string(1023, 'b'), inst.Describe());
}

using Call = khost::RecordingPreview::Call;

TEST(IVTCManualDialog, OpensOnTheRecordReadsBackAtOkAndCancelRestores) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("IVTC Manual"));
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  inst.SetPreview(&preview);
  inst.Script({1, 2, std::string("kept.txt")});
  desktop.OnDialog(401, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - IVTC Manual", d.Caption());
    EXPECT_TRUE(d.Checked(4000));
    EXPECT_EQ("kept.txt", d.Text(4001));
    EXPECT_FALSE(d.Checked(4003));
    EXPECT_TRUE(d.Checked(4004));
    d.Click(4000);
    d.Click(4003);
    d.Type(4001, "/clips/other.txt");
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(0,1, \"/clips/other.txt\")", inst.ScriptCall());
  // Only the button is detached when the dialog closes: no redraw while it is open.
  ASSERT_EQ(1u, preview.events.size());
  EXPECT_EQ(Call::AttachButton, preview.events[0].call);
  EXPECT_EQ(nullptr, preview.events[0].window);

  desktop.OnDialog(401, [](khost::DialogDriver& d) {
    d.Click(4004);
    d.Click(4000);
    d.Cancel();
  });
  EXPECT_EQ(1, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(0,1, \"/clips/other.txt\")", inst.ScriptCall()) << "Cancel restores the record";
  EXPECT_TRUE(desktop.Failures().empty());
}

TEST(IVTCManualDialog, BrowseAndAModeThatNamesNoRadio) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("IVTC Manual"));
  inst.Script({0, 9, std::string("old.txt")});
  khost::ScriptedDesktop desktop;
  desktop.AnswerFile("/clips/ranges.txt");
  desktop.OnDialog(401, [](khost::DialogDriver& d) {
    EXPECT_FALSE(d.Checked(4003));
    EXPECT_FALSE(d.Checked(4004));
    d.Click(4002);
    EXPECT_EQ("/clips/ranges.txt", d.Text(4001));
    d.Ok();
  });
  EXPECT_EQ(0, inst.Configure(desktop.Parent()));
  EXPECT_EQ("Config(0,9, \"/clips/ranges.txt\")", inst.ScriptCall());
  ASSERT_EQ(1u, desktop.FileRequests().size());
  EXPECT_EQ((std::vector<std::string>{"Text Files", "*.txt"}), desktop.FileRequests()[0].filter);
  EXPECT_EQ("Select File", desktop.FileRequests()[0].title);
  EXPECT_EQ(1024u, desktop.FileRequests()[0].maxFile);
  EXPECT_TRUE(desktop.Failures().empty());
}

}  // namespace
