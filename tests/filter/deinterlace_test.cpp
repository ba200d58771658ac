// Deinterlace through the host: negotiation, Start's checks, texts, every mode
// on every accepted format at every CPU level, file mode and dialog 201.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "deinterlace_model.h"
#include "filter_rig.h"
#include "frame/pixel_format.h"
#include "khost/desktop.h"
#include "module_fixture.h"

namespace {

using kevra_test::LoadModule;
using Values = std::vector<khost::ScriptValue>;

const FormatSet& kAccepted = Formats::FieldFormats();

bool Sixteen(int32_t code) { return DescribePixelFormat(code).bitDepth == 16; }
bool Rgb(int32_t code) { return GetFormatFamily(code) == FormatFamily::Rgb; }

deint_model::Plane ModelPlane(const khost::Image& image, int p) {
  const int32_t code = image.Layout().format;
  const khost::PlaneShape shape = image.Shape(p);
  deint_model::Plane m{shape.rowBytes, shape.rows, Sixteen(code) ? 2 : 1, Rgb(code), {}};
  m.bytes.resize(static_cast<size_t>(shape.rowBytes) * shape.rows);
  for (int32_t r = 0; r < shape.rows; ++r)
    std::memcpy(&m.bytes[static_cast<size_t>(r) * shape.rowBytes], image.Row(p, r),
                static_cast<size_t>(shape.rowBytes));
  return m;
}

// Output rows equal the model's, plane by plane.
void ExpectFrame(const khost::Image& source, const khost::Image& out, int mode, bool simd, const std::string& what) {
  ASSERT_EQ(source.PlaneCount(), out.PlaneCount()) << what;
  for (int p = 0; p < source.PlaneCount(); ++p) {
    const deint_model::Plane want = deint_model::Apply(ModelPlane(source, p), mode, simd);
    const deint_model::Plane got = ModelPlane(out, p);
    for (int32_t r = 0; r < want.rows; ++r) {
      const size_t at = static_cast<size_t>(r) * want.rowBytes;
      if (std::memcmp(&want.bytes[at], &got.bytes[at], static_cast<size_t>(want.rowBytes)) != 0) {
        ADD_FAILURE() << what << ": plane " << p << " row " << r << " differs";
        return;
      }
    }
  }
}

class Deinterlace : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (module_ == nullptr) module_ = LoadModule().release();
    // Holds the pools' workers for the whole suite: without a user left they stop with every instance.
    keeper_ = new khost::Instance(*module_, module_->Find("Deinterlace"));
  }
  static void TearDownTestSuite() {
    delete keeper_;
    keeper_ = nullptr;
  }
  void TearDown() override {
    module_->Options() = khost::HostOptions{};
    for (const auto& p : files_) std::remove(p.c_str());
  }
  std::unique_ptr<khost::Instance> Make(const Values& script = {}) {
    auto i = std::make_unique<khost::Instance>(*module_, module_->Find("Deinterlace"));
    if (!script.empty()) i->Script(script);
    return i;
  }
  std::string RangeFile(const std::string& text) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path = ::testing::TempDir() + "kevra_deint_" + test->test_suite_name() + "_" + test->name() +
                             "_" + std::to_string(::getpid()) + "_" + std::to_string(files_.size()) + ".txt";
    std::ofstream(path) << text;
    files_.push_back(path);
    return path;
  }
  static khost::Module* module_;
  static khost::Instance* keeper_;
  std::vector<std::string> files_;
};
khost::Module* Deinterlace::module_ = nullptr;
khost::Instance* Deinterlace::keeper_ = nullptr;

TEST_F(Deinterlace, FlagsByModeFileModeMtVersionAndFilterMod) {
  khost::ColorInfoProvider provider;
  struct Case {
    int32_t version;
    int mode, file, mt;
    bool filterMod;
    uint32_t flags;
  } const cases[] = {
      {20, 1, 0, 1, false, 0x1C}, {20, 1, 0, 0, false, 0x1C}, {20, 2, 0, 0, false, 0x1D},
      {20, 3, 0, 1, false, 0x1C}, {20, 4, 0, 1, false, 0x1C}, {13, 1, 0, 1, false, 0x0C},
      {13, 3, 0, 1, false, 0x0C}, {13, 3, 0, 1, true, 0x5C},  {20, 2, 0, 1, true, 0x5D},
      {20, 1, 1, 1, false, 0x0C}, {20, 1, 1, 1, true, 0x4C},  {20, 0, 0, 1, false, 0x1C},
  };
  for (const Case& c : cases) {
    module_->Options().version = c.version;
    auto module = LoadModule(module_->Options());
    auto i = std::make_unique<khost::Instance>(*module, module->Find("Deinterlace"));
    if (c.filterMod) i->ActivateFilterMod(&provider);
    i->Script({c.mode, c.file, c.mt, ""});
    EXPECT_EQ(c.flags, i->Negotiate(khost::Image(720, 480, 15).Layout(), 30, 1, 10))
        << "v" << c.version << " mode " << c.mode << " file " << c.file << " mt " << c.mt << " fm " << c.filterMod;
  }
  // Mode 1 runs in one band, rebuilt in place, however large the frame; mode 2
  // with multithreading off still asks for its separate destination there.
  for (int mode : {1, 2}) {
    auto i = Make();
    i->Script({mode, 0, mode == 1 ? 1 : 0, ""});
    EXPECT_EQ(mode == 1 ? 0x1Cu : 0x1Du, i->Negotiate(khost::Image(3840, 2160, 15).Layout(), 30, 1, 10)) << mode;
  }
}

TEST_F(Deinterlace, AcceptedFormatsAndInterlacedCodesBecomeProgressive) {
  for (int32_t code = 0; code < 90; ++code) {
    if (!khost::HostKnowsFormat(code)) continue;
    auto i = Make();
    const bool accepted = kAccepted.Contains(code);
    const uint32_t flags = i->Negotiate(khost::Image(64, 32, code).Layout(), 30, 1, 10);
    EXPECT_EQ(accepted, flags != NegotiationFlags::Refuse) << code;
  }
  const struct {
    int32_t from, to;
  } map[] = {{45, 15}, {49, 15}, {53, 15}, {46, 35}, {50, 35}, {54, 35},
             {47, 28}, {51, 28}, {55, 28}, {48, 42}, {52, 42}, {56, 42}, {15, 15}};
  for (const auto& m : map) {
    auto i = Make();
    i->Negotiate(khost::Image(720, 480, m.from).Layout(), 30, 1, 10);
    EXPECT_EQ(m.to, i->DestinationLayout().format) << m.from;
    EXPECT_EQ(480, i->DestinationLayout().height);
  }
  khost::HostOptions old;
  old.version = 11;
  auto module = LoadModule(old);
  khost::Instance i(*module, module->Find("Deinterlace"));
  EXPECT_EQ(NegotiationFlags::Refuse, i.Negotiate(khost::Image(64, 32, 15).Layout(), 30, 1, 10));
}

TEST_F(Deinterlace, StartChecksInOrder) {
  struct Case {
    int32_t version;
    Values script;
    int32_t w, h, code;
    std::string message;
  };
  const std::string missing = ::testing::TempDir() + "kevra_no_such_ranges.txt";
  const std::string bad = RangeFile("0 10 1\n0 5 7\n");
  const Case cases[] = {
      {13, {5, 0, 1, ""}, 720, 480, 15, "This virtualdub version doesn't support this configuration filter!"},
      {13, {6, 0, 1, ""}, 7, 7, 15, "This virtualdub version doesn't support this configuration filter!"},
      {20, {1, 0, 1, ""}, 720, 7, 14, "Size must be at least 8x8!"},
      {20, {1, 0, 1, ""}, 7, 480, 14, "Size must be at least 8x8!"},
      {20, {1, 0, 1, ""}, 720, 486, 15, "Vertical size must be multiple of 4 for 4:2:0!"},
      {20, {1, 0, 1, ""}, 720, 484, 17, "Vertical size must be multiple of 8 for 4:1:0!"},
      {20, {1, 0, 1, ""}, 720, 481, 11, "Vertical size must be multiple of 2!"},
      {20, {1, 1, 1, ""}, 720, 481, 11, "Vertical size must be multiple of 2!"},
      {20, {1, 1, 1, ""}, 720, 480, 11, "No file selected!"},
      {20, {1, 1, 1, missing}, 720, 480, 11, "Unable to open file : " + missing},
      {20, {1, 1, 1, bad}, 720, 480, 11, "Incorrect mode number on line 2."},
  };
  for (const Case& c : cases) {
    khost::HostOptions o;
    o.version = c.version;
    auto module = LoadModule(o);
    khost::Instance i(*module, module->Find("Deinterlace"));
    i.Script(c.script);
    i.Negotiate(khost::Image(c.w, c.h, c.code).Layout(), 30, 1, 10);
    EXPECT_HOST_ERROR(i.Start(), c.message.c_str());
  }
  // Version 14 takes the modes 5 and 6 that 13 refuses; their frames pass unchanged.
  auto i = Make({5, 0, 1, ""});
  i->Negotiate(khost::Image(64, 32, 15).Layout(), 30, 1, 1);
  EXPECT_NO_THROW(i->Start());
}

TEST_F(Deinterlace, SettingsTextAndScriptCall) {
  auto i = Make();
  EXPECT_EQ(" Mode : 1", i->Describe());
  EXPECT_EQ("Config(1, 0, 1, \"\")", i->ScriptCall());
  i->Script({4, 0, 1, "C:\\clips\\a.txt"});
  EXPECT_EQ("Config(4, 0, 1, \"C:\\\\clips\\\\a.txt\")", i->ScriptCall());
  EXPECT_EQ(" Mode : 4", i->Describe());
  i->Script({260, 7, -1, "C:\\r.txt"});  // mode cut to 8 bits, switches to 0 or 1
  EXPECT_EQ("Config(4, 1, 1, \"C:\\\\r.txt\")", i->ScriptCall());
  EXPECT_EQ(" File mode : C:\\r.txt", i->Describe());

  // The escaped path stops at 1198 characters, or 1199 after a doubled backslash.
  i->Script({1, 0, 1, std::string(1023, '\\')});
  EXPECT_EQ("Config(1, 0, 1, \"" + std::string(1198, '\\') + "\")", i->ScriptCall());
  i->Script({1, 0, 1, "x" + std::string(1022, '\\')});
  EXPECT_EQ("Config(1, 0, 1, \"x" + std::string(1198, '\\') + "\")", i->ScriptCall());
  // A script path beyond the field's 1023 characters is cut, never overrun.
  i->Script({1, 1, 1, std::string(5000, 'p')});
  EXPECT_EQ(" File mode : " + std::string(1023, 'p'), i->Describe());
  EXPECT_EQ(" File", i->Describe(6));
}

// Every mode on every accepted format (odd widths, the smallest 4:1:0 height)
// matches the model of its CPU level, every destination sample written.
TEST_F(Deinterlace, ModesMatchTheModelAtEveryLevel) {
  kevra_test::ForEachCase(kAccepted.Codes(), {{37, 16}, {8, 8}, {66, 24}}, kevra_test::CpuLevels(),
                          [&](const kevra_test::Case& c) {
    module_->Options().cpuFeatures = c.level.flags;
    const bool simd = c.level.level != CpuLevel::Plain;
    for (int mode = 1; mode <= 4; ++mode) {
      for (int mt : {0, 1}) {
        kevra_test::Rig rig(*module_, "Deinterlace", {mode, 0, mt, ""}, {.rateNumerator = 30});
        rig.Add(kevra_test::SeededImage(c.size.width, c.size.height, c.format, static_cast<uint32_t>(c.format * 7 + mode)));
        rig.Started();
        ExpectFrame(rig.Clip().At(0), rig.Run(0), mode, simd, "mode " + std::to_string(mode) + " mt " + std::to_string(mt));
        rig.Instance().End();
      }
    }
  });
}

TEST_F(Deinterlace, ModesOutsideOneToFourPassFramesUnchanged) {
  for (int mode : {0, 5, 200}) {
    for (int mt : {0, 1}) {
      auto i = Make({mode, 0, mt, ""});
      khost::MemoryClip clip(30, 1);
      clip.Add(kevra_test::SeededImage(8, 30, 11, 3));
      i->Negotiate(clip.Layout(), 30, 1, 1);
      i->Start();
      ExpectFrame(clip.At(0), i->Run(0, clip), 0, false, "mode " + std::to_string(mode));
    }
  }
}

// A script that changes the mode after negotiation: Run follows the buffers it is given.
TEST_F(Deinterlace, RunFollowsTheNegotiatedBuffers) {
  module_->Options().cpuFeatures = khost::CpuFeaturesForLevel("plain");
  auto i = Make({3, 0, 0, ""});  // in place
  khost::MemoryClip clip(30, 1);
  clip.Add(kevra_test::SeededImage(64, 32, 15, 9));
  i->Negotiate(clip.Layout(), 30, 1, 1);
  i->Start();
  i->Script({2, 0, 0, ""});
  ExpectFrame(clip.At(0), i->Run(0, clip), 2, false, "trilinear in place");

  auto s = Make({2, 0, 0, ""});  // separate
  s->SetDestinationFill(0xEE);
  s->Negotiate(clip.Layout(), 30, 1, 1);
  s->Start();
  s->Script({4, 0, 0, ""});
  ExpectFrame(clip.At(0), s->Run(0, clip), 4, false, "interpolate into a separate frame");

  // File mode switched on after a Start without it (which kept an earlier
  // Start's ranges but has no saved frame): Run keeps to what Start prepared.
  const std::string ranges = RangeFile("0 0 2\n1 5 0\n");
  auto f = Make({1, 1, 0, ranges});
  f->Negotiate(clip.Layout(), 30, 1, 1);
  f->Start();
  f->End();
  f->Script({1, 0, 0, ranges});
  f->Negotiate(clip.Layout(), 30, 1, 1);
  f->Start();
  f->Script({1, 1, 0, ranges});
  ExpectFrame(clip.At(0), f->Run(0, clip), 1, false, "file mode switched on after Start");
}

class DeinterlaceFileMode : public Deinterlace {
 protected:
  // Frame n carries the value n + 1 in every sample: which source a frame repeats shows.
  static khost::MemoryClip Numbered(int frames, int32_t code = 15) {
    khost::MemoryClip clip(30, 1);
    for (int n = 0; n < frames; ++n) {
      khost::Image image(16, 8, code);
      image.Fill(static_cast<uint8_t>(n + 1));
      clip.Add(std::move(image));
    }
    return clip;
  }
  static int ValueOf(const khost::Image& image) {
    const uint8_t v = image.Row(0, 0)[0];
    for (int p = 0; p < image.PlaneCount(); ++p)
      for (int32_t r = 0; r < image.Shape(p).rows; ++r)
        for (int32_t x = 0; x < image.Shape(p).rowBytes; ++x)
          if (image.Row(p, r)[x] != v) return -1;
    return v;
  }
  // The value of every output frame, run in order (or in the order given).
  std::vector<int> Play(const std::string& ranges, int frames, std::vector<int> order = {}) {
    auto i = Make({1, 1, 1, RangeFile(ranges)});
    khost::MemoryClip clip = Numbered(frames);
    EXPECT_EQ(0x0Cu, i->Negotiate(clip.Layout(), 30, 1, frames));
    i->Start();
    if (order.empty())
      for (int n = 0; n < frames; ++n) order.push_back(n);
    std::vector<int> values;
    for (int n : order) values.push_back(ValueOf(i->Run(n, clip)));
    return values;
  }
};

TEST_F(DeinterlaceFileMode, RangesOffsetsAndRepeats) {
  // Single-colour frames stay as they are in modes 1 to 4.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 3, 3, 3, 7}), Play("0 2 1\n3 5 0\n", 7));
  // The frame before a repeat range is saved even when no range holds it.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 3, 3, 6}), Play("3 4 0\n", 6));
  // Offsets shift the ranges: 2..3 mode 4, then a repeat of frame 3 over 4..5.
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 4, 4, 7}), Play("+2\n0 1 4\n2 3 0\n", 7));
  // A repeat range that starts at the next frame is found wherever it stands in the file.
  EXPECT_EQ((std::vector<int>{1, 2, 2, 2, 5}), Play("0 1 2\n4 9 2\n2 3 0\n", 5));
  // A repeat reached before anything was saved (a seek past its start) repeats nothing.
  EXPECT_EQ((std::vector<int>{5, 4}), Play("0 2 1\n3 9 0\n", 6, {4, 3}));
}

// File mode's in-place [1 2 1] has SIMD members with the plain rounding: every
// level gives the plain frame, on every layout and depth, at an odd width.
TEST_F(DeinterlaceFileMode, InPlaceBlendIsThePlainOneAtEveryLevel) {
  const std::string ranges = RangeFile("0 0 2\n");
  for (const auto& l : kevra_test::CpuLevels()) {
    const char* level = l.name;
    for (const int32_t code : {8, 9, 10, 11, 15, 17, 57, 58, 60, 78}) {
      module_->Options().cpuFeatures = l.flags;
      auto i = Make({1, 1, 0, ranges});
      khost::MemoryClip clip(30, 1);
      clip.Add(kevra_test::SeededImage(37, 24, code, 7 + static_cast<uint32_t>(code)));
      ASSERT_EQ(0x0Cu, i->Negotiate(clip.Layout(), 30, 1, 1));
      i->Start();
      ExpectFrame(clip.At(0), i->Run(0, clip), 2, false,
                  std::string(level) + " format " + std::to_string(code) + ", in-place [1 2 1]");
      i->End();
    }
  }
}

TEST_F(DeinterlaceFileMode, ModesComeFromTheRanges) {
  module_->Options().cpuFeatures = khost::CpuFeaturesForLevel("plain");
  auto i = Make({1, 1, 0, RangeFile("0 0 2\n1 1 3\n2 2 7\n")});
  // Mode 7 cannot come from a file; refused at Start.
  i->Negotiate(khost::Image(32, 16, 15).Layout(), 30, 1, 3);
  EXPECT_HOST_ERROR(i->Start(), "Incorrect mode number on line 3.");

  auto j = Make({1, 1, 0, RangeFile("0 0 2\n1 1 3\n2 2 4\n")});
  khost::MemoryClip clip(30, 1);
  for (int n = 0; n < 4; ++n) clip.Add(kevra_test::SeededImage(32, 16, 15, 40 + n));
  j->Negotiate(clip.Layout(), 30, 1, 4);
  j->Start();
  ExpectFrame(clip.At(0), j->Run(0, clip), 2, false, "frame 0, in-place [1 2 1]");
  ExpectFrame(clip.At(1), j->Run(1, clip), 3, false, "frame 1");
  ExpectFrame(clip.At(2), j->Run(2, clip), 4, false, "frame 2");
  ExpectFrame(clip.At(3), j->Run(3, clip), 0, false, "frame 3, no range");
}

TEST_F(Deinterlace, StartTwiceEndAndCopies) {
  const std::string ranges = RangeFile("0 5 1\n");
  auto i = Make({2, 1, 1, ranges});
  khost::MemoryClip clip(30, 1);
  clip.Add(kevra_test::SeededImage(64, 32, 15, 5));
  i->Negotiate(clip.Layout(), 30, 1, 1);
  i->Start();
  i->Start();  // again without End: the first buffers are released
  i->Run(0, clip);
  i->End();
  i->End();
  i->Run(0, clip);  // after End: nothing happens
  auto copy = i->Copy(true);
  EXPECT_EQ(i->ScriptCall(), copy->ScriptCall());
  copy->Negotiate(clip.Layout(), 30, 1, 1);
  copy->Start();
  ExpectFrame(clip.At(0), copy->Run(0, clip), 1, true, "copy");
}

TEST_F(Deinterlace, DialogModesFieldsAndPreview) {
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  auto i = Make({3, 0, 1, ""});
  i->SetPreview(&preview);
  // Configure answers 0 for OK and 1 for Cancel. A mode 3 from a script shows the top field discarded; OK keeps it.
  desktop.OnDialog(201, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - Deinterlace", d.Caption());
    EXPECT_TRUE(d.Checked(2001));
    EXPECT_TRUE(d.Checked(2008));
    EXPECT_TRUE(d.Enabled(2009));
    EXPECT_FALSE(d.Enabled(2002));
    EXPECT_TRUE(d.Enabled(2014));
    d.Ok();
  });
  EXPECT_EQ(0, i->Configure(desktop.Parent()));
  EXPECT_EQ("Config(3, 0, 1, \"\")", i->ScriptCall());

  // Interpolate with the bottom field discarded gives mode 4; mode radios restart, field radios redraw.
  preview.events.clear();
  desktop.OnDialog(201, [](khost::DialogDriver& d) {
    d.Click(2000);
    EXPECT_FALSE(d.Enabled(2008));
    d.Click(2001);
    d.Click(2009);
    d.Click(2015);
    d.Ok();
  });
  EXPECT_EQ(0, i->Configure(desktop.Parent()));
  EXPECT_EQ("Config(4, 0, 0, \"\")", i->ScriptCall());
  std::vector<khost::RecordingPreview::Call> calls;
  for (const auto& e : preview.events) calls.push_back(e.call);
  using C = khost::RecordingPreview::Call;
  EXPECT_EQ((std::vector<C>{C::AttachButton, C::Restart, C::Restart, C::RedrawFrame, C::Restart, C::AttachButton}),
            calls);

  // File mode: the path from the browser; Cancel restores everything.
  desktop.AnswerFile("/tmp/ranges.txt");
  desktop.OnDialog(201, [](khost::DialogDriver& d) {
    d.Click(2004);
    EXPECT_TRUE(d.Enabled(2002));
    EXPECT_FALSE(d.Enabled(2000));
    EXPECT_FALSE(d.Enabled(2015));
    EXPECT_FALSE(d.Enabled(2009));
    d.Click(2003);
    EXPECT_EQ("/tmp/ranges.txt", d.Text(2002));
    d.Cancel();
  });
  EXPECT_EQ(1, i->Configure(desktop.Parent()));
  EXPECT_EQ("Config(4, 0, 0, \"\")", i->ScriptCall());
  desktop.AnswerFile("/tmp/ranges.txt");
  desktop.OnDialog(201, [](khost::DialogDriver& d) {
    d.Click(2004);
    d.Click(2003);
    d.Ok();
  });
  EXPECT_EQ(0, i->Configure(desktop.Parent()));
  EXPECT_EQ(" File mode : /tmp/ranges.txt", i->Describe());
  EXPECT_TRUE(desktop.Failures().empty()) << desktop.Failures().front();
}

}  // namespace
