// AutoYUY2 through the host: negotiation and colour information, Start's
// checks, texts and script call, every mode into every layout at every CPU
// level against the rules, settings changed without a restart, dialog 351.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "autoyuy2_frames.h"
#include "khost/desktop.h"
#include "module_fixture.h"
#include "test_images.h"

namespace {

using kevra_test::LoadModule;
using Values = std::vector<khost::ScriptValue>;

constexpr int32_t kAccepted[] = {15, 28, 35, 42, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 60};

// Seeded samples; 16-bit ones kept to maxValue.
khost::Image Noise(int32_t w, int32_t h, int32_t code, uint32_t seed, uint32_t maxValue = 65535,
                   khost::LayoutOptions options = {}) {
  khost::Image image = kevra_test::SeededImage(w, h, code, seed, options);
  if (!ay2_model::DeepCode(code) || maxValue >= 65535) return image;
  for (int p = 0; p < image.PlaneCount(); ++p)
    for (int32_t r = 0; r < image.Shape(p).rows; ++r)
      for (int32_t i = 0; i < image.Shape(p).rowBytes; i += 2) {
        uint16_t v;
        std::memcpy(&v, image.Row(p, r) + i, 2);
        v = static_cast<uint16_t>(v % (maxValue + 1));
        std::memcpy(image.Row(p, r) + i, &v, 2);
      }
  return image;
}

class AutoYUY2 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (module_ == nullptr) module_ = LoadModule().release();
    // Holds the pools' workers for the whole suite: without a user left they stop with every instance.
    keeper_ = new khost::Instance(*module_, module_->Find("AutoYUY2"));
  }
  static void TearDownTestSuite() {
    delete keeper_;
    keeper_ = nullptr;
  }
  void TearDown() override { module_->Options() = khost::HostOptions{}; }
  static std::unique_ptr<khost::Instance> Make(const Values& script = {}, khost::LayoutOptions layout = {}) {
    auto i = std::make_unique<khost::Instance>(*module_, module_->Find("AutoYUY2"), layout);
    if (!script.empty()) i->Script(script);
    return i;
  }
  // One frame through a new instance, the destination filled with a sentinel first.
  static std::string RunOne(const Values& script, const khost::Image& source, int mode, uint32_t threshold,
                            int bitDepth, khost::LayoutOptions layout = {}) {
    auto i = Make(script, layout);
    i->SetDestinationFill(0xEE);
    khost::MemoryClip clip(25, 1);
    clip.Add(source.Clone());
    if (i->Negotiate(clip.Layout(), 25, 1, 1) == NegotiationFlags::Refuse) return "refused";
    i->Start();
    const std::string mismatch = ay2_model::FrameMismatch(source, i->Run(0, clip), mode, threshold, bitDepth);
    i->End();
    return mismatch;
  }
  static khost::Module* module_;
  static khost::Instance* keeper_;
};
khost::Module* AutoYUY2::module_ = nullptr;
khost::Instance* AutoYUY2::keeper_ = nullptr;

TEST_F(AutoYUY2, AcceptsPlanar420Only) {
  for (int32_t code = 0; code < 90; ++code) {
    if (!khost::HostKnowsFormat(code)) continue;
    const bool accepted = std::find(std::begin(kAccepted), std::end(kAccepted), code) != std::end(kAccepted);
    EXPECT_EQ(accepted, Make()->Negotiate(khost::Image(64, 32, code).Layout(), 25, 1, 1) != NegotiationFlags::Refuse)
        << code;
  }
}

// The destination code by output, range and matrix; 16 bits give planar 4:2:2
// of 16 bits whatever the output; interlaced sources come out progressive.
TEST_F(AutoYUY2, DestinationFormatByOutputRangeAndMatrix) {
  const struct {
    int32_t source;
    int32_t yuy2, uyvy, planar;
  } cases[] = {{15, 11, 10, 14}, {28, 25, 22, 27}, {35, 32, 31, 34}, {42, 39, 38, 41}, {45, 11, 10, 14},
               {46, 32, 31, 34}, {51, 25, 22, 27}, {56, 39, 38, 41}, {60, 59, 59, 59}};
  for (const auto& c : cases) {
    for (int output = 0; output < 3; ++output) {
      auto i = Make({output, 0, 4, 1});
      i->Negotiate(khost::Image(720, 576, c.source).Layout(), 25, 1, 1);
      const int32_t want = output == 0 ? c.yuy2 : output == 1 ? c.uyvy : c.planar;
      EXPECT_EQ(want, i->DestinationLayout().format) << c.source << " output " << output;
      EXPECT_EQ(720, i->DestinationLayout().width);
      EXPECT_EQ(576, i->DestinationLayout().height);
    }
  }
}

TEST_F(AutoYUY2, FlagsByHostVersionAndColourInformation) {
  khost::ColorInfoProvider provider;
  const struct {
    int32_t version;
    bool filterMod;
    uint32_t flags;
  } cases[] = {{11, false, NegotiationFlags::Refuse}, {11, true, NegotiationFlags::Refuse}, {12, false, 0x0D},
               {13, false, 0x0D}, {13, true, 0x5D}, {14, false, 0x1D}, {20, false, 0x1D}, {20, true, 0x5D}};
  for (const auto& c : cases) {
    khost::HostOptions options;
    options.version = c.version;
    auto module = LoadModule(options);
    khost::Instance i(*module, module->Find("AutoYUY2"));
    if (c.filterMod) i.ActivateFilterMod(&provider);
    EXPECT_EQ(c.flags, i.Negotiate(khost::Image(720, 576, 15).Layout(), 25, 1, 1))
        << "version " << c.version << " colour information " << c.filterMod;
  }
}

// Range and matrix come from the colour information where it gives them; the
// destination gets them at negotiation and its maxima, by the depth, at every frame.
TEST_F(AutoYUY2, ColourInformationOfTheDestination) {
  const struct {
    int32_t code;
    FrameColorInfo source;
    int32_t yuy2;  // destination with output 0
    int32_t space, range;
    uint32_t maximum;
  } cases[] = {
      {15, {{255, 255, 255, 255}, 1, 1}, 11, 1, 1, 255},
      {15, {{255, 255, 255, 255}, 2, 2}, 39, 2, 2, 255},
      {42, {{0, 0, 0, 0}, 0, 0}, 39, 2, 2, 255},
      {28, {{255, 255, 255, 255}, 1, 0}, 11, 1, 1, 255},
      {60, {{1023, 1023, 1023, 1023}, 2, 2}, 59, 2, 2, 1023},
      {60, {{4095, 4095, 4095, 4095}, 1, 1}, 59, 1, 1, 4095},
      {60, {{0, 0, 0, 0}, 0, 0}, 59, 1, 1, 65535},
      // A 16-bit frame said to hold 8 bits keeps its container.
      {60, {{255, 255, 255, 255}, 1, 1}, 59, 1, 1, 65535},
  };
  for (const auto& c : cases) {
    const std::string what = "code " + std::to_string(c.code) + " maxima " + std::to_string(c.source.maxValue[0]);
    khost::ColorInfoProvider provider;
    provider.defaults = c.source;
    auto i = Make({0, 0, 4, 1});
    i->ActivateFilterMod(&provider);
    khost::MemoryClip clip(25, 1);
    clip.Add(Noise(64, 32, c.code, 3, c.source.maxValue[0] ? c.source.maxValue[0] : 65535));
    ASSERT_EQ(0x5Du, i->Negotiate(clip.Layout(), 25, 1, 1)) << what;
    EXPECT_EQ(c.yuy2, i->DestinationLayout().format) << what;
    i->Start();
    const khost::Image& out = i->Run(0, clip);
    const FrameColorInfo& info = *provider.Lookup(&out.Planes());
    EXPECT_EQ(c.space, info.colorSpace) << what;
    EXPECT_EQ(c.range, info.colorRange) << what;
    for (uint32_t m : info.maxValue) EXPECT_EQ(c.maximum, m) << what;
    // The bits the information gives scale the mark: the frame stays 16-bit.
    EXPECT_EQ("", ay2_model::FrameMismatch(clip.At(0), out, 0, 4, 8)) << what;
  }
}

TEST_F(AutoYUY2, StartChecksInOrder) {
  const struct {
    int32_t w, h;
    const char* message;  // null: starts
  } cases[] = {{718, 574, "Vertical size must be multiple of 4 for 4:2:0!"},
               {720, 4, "Size must be at least 4x8!"},
               {3, 8, "Size must be at least 4x8!"},
               {2, 6, "Vertical size must be multiple of 4 for 4:2:0!"},
               {4, 8, nullptr},
               {720, 576, nullptr}};
  for (const auto& c : cases) {
    auto i = Make();
    ASSERT_NE(NegotiationFlags::Refuse, i->Negotiate(khost::Image(c.w, c.h, 15).Layout(), 25, 1, 1));
    if (c.message) {
      EXPECT_HOST_ERROR(i->Start(), c.message);
    } else {
      EXPECT_NO_THROW(i->Start()) << c.w << "x" << c.h;
    }
  }
}

TEST_F(AutoYUY2, SettingsTextAndScriptCall) {
  auto i = Make();
  EXPECT_EQ(" Output : Planar 4:2:2 Mode : Progressive", i->Describe());
  EXPECT_EQ("Config(2, 0, 4, 1)", i->ScriptCall());
  const struct {
    Values script;
    const char* text;
    const char* call;
  } cases[] = {
      {{0, 2, 4, 1}, " Output : YUY2 Mode : Automatic Threshold : 4", "Config(0, 2, 4, 1)"},
      {{1, 3, 20, 0}, " Output : UYVY Mode : Test Threshold : 20", "Config(1, 3, 20, 0)"},
      {{2, 1, 9, 1}, " Output : Planar 4:2:2 Mode : Interlaced", "Config(2, 1, 9, 1)"},
      // The low 8 bits; a switch is on for anything but 0.
      {{0, 2, 300, 5}, " Output : YUY2 Mode : Automatic Threshold : 44", "Config(0, 2, 44, 1)"},
      {{257, 259, -1, -1}, " Output : UYVY Mode : Test Threshold : 255", "Config(1, 3, 255, 1)"},
      // An output or a mode outside the range keeps the setting.
      {{3, 4, 7, 0}, " Output : UYVY Mode : Test Threshold : 7", "Config(1, 3, 7, 0)"},
      {{255, 200, 7, 0}, " Output : UYVY Mode : Test Threshold : 7", "Config(1, 3, 7, 0)"},
  };
  for (const auto& c : cases) {
    i->Script(c.script);
    EXPECT_EQ(c.text, i->Describe());
    EXPECT_EQ(c.call, i->ScriptCall());
  }
  EXPECT_EQ(" Outp", i->Describe(6));
  EXPECT_EQ("Config(1, 3, 7, 0)", i->LegacyString());
}

// Every mode into every layout, on the formats of every family, at odd widths
// and short heights, one band or several, at every CPU level: the rules'
// frame, every destination sample written.
TEST_F(AutoYUY2, ModesMatchTheRulesAtEveryLevel) {
  struct Source {
    int32_t code;
    uint32_t maxValue;
    int bitDepth;  // with no colour information: the container's
  };
  const Source sources[] = {{15, 255, 8}, {42, 255, 8}, {49, 255, 8}, {60, 65535, 16}};
  for (const char* level : {"plain", "sse2", "avx", "avx2"}) {
    module_->Options().cpuFeatures = khost::CpuFeaturesForLevel(level);
    for (const Source& s : sources) {
      for (const auto& [w, h] : {std::pair{721, 12}, std::pair{4, 8}, std::pair{37, 64}, std::pair{130, 36}}) {
        const khost::Image source = Noise(w, h, s.code, static_cast<uint32_t>(w + h + s.code), s.maxValue);
        for (int output = 0; output < 3; ++output) {
          for (int mode = 0; mode < 4; ++mode) {
            for (int mt : {0, 1}) {
              const uint8_t threshold = mode == 3 ? 9 : 4;
              EXPECT_EQ("", RunOne({output, mode, threshold, mt}, source, mode, threshold, s.bitDepth))
                  << level << " code " << s.code << " " << w << "x" << h << " output " << output << " mode "
                  << mode << " mt " << mt;
            }
          }
        }
      }
    }
  }
}

// Bottom-up frames, and rows whose pitch leaves them off every alignment, give the same frames.
TEST_F(AutoYUY2, BottomUpAndUnalignedRows) {
  const khost::LayoutOptions layouts[] = {{true, 0}, {false, 6}, {true, 2}};
  for (const char* level : {"plain", "sse2", "avx2"}) {
    module_->Options().cpuFeatures = khost::CpuFeaturesForLevel(level);
    for (const khost::LayoutOptions& layout : layouts) {
      for (int32_t code : {15, 60}) {
        const khost::Image source = Noise(99, 40, code, 5, 1023, layout);
        for (int output = 0; output < 3; ++output)
          for (int mode = 0; mode < 4; ++mode)
            EXPECT_EQ("", RunOne({output, mode, 4, 1}, source, mode, 4, code == 60 ? 16 : 8, layout))
                << level << " code " << code << " output " << output << " mode " << mode << " bottom-up "
                << layout.bottomUp << " extra pitch " << layout.extraPitch;
      }
    }
  }
}

// A script that changes the mode after Start: Run keeps to the mode Start
// prepared for (automatic and test need comb rows Start alone makes) until the next Start.
TEST_F(AutoYUY2, RunKeepsTheModeStartPreparedFor) {
  const khost::Image source = Noise(64, 48, 15, 11);
  for (const auto& [from, to] : {std::pair{0, 2}, std::pair{1, 3}, std::pair{2, 0}, std::pair{3, 1}}) {
    auto i = Make({2, from, 4, 1});
    i->SetDestinationFill(0xEE);
    khost::MemoryClip clip(25, 1);
    clip.Add(source.Clone());
    i->Negotiate(clip.Layout(), 25, 1, 1);
    i->Start();
    i->Script({2, to, 4, 1});
    EXPECT_EQ("", ay2_model::FrameMismatch(source, i->Run(0, clip), from, 4, 8)) << from << " to " << to;
    i->End();
    i->Start();
    EXPECT_EQ("", ay2_model::FrameMismatch(source, i->Run(0, clip), to, 4, 8)) << to << " after a new Start";
  }
  // The threshold reaches the next frame.
  auto i = Make({2, 3, 4, 1});
  khost::MemoryClip clip(25, 1);
  clip.Add(source.Clone());
  i->Negotiate(clip.Layout(), 25, 1, 1);
  i->Start();
  i->Script({2, 3, 60, 1});
  EXPECT_EQ("", ay2_model::FrameMismatch(source, i->Run(0, clip), 3, 60, 8));
}

TEST_F(AutoYUY2, StartTwiceEndRunAfterEndAndCopies) {
  const khost::Image source = Noise(64, 32, 15, 21);
  auto i = Make({0, 2, 4, 1});
  i->SetDestinationFill(0xEE);
  khost::MemoryClip clip(25, 1);
  clip.Add(source.Clone());
  i->Negotiate(clip.Layout(), 25, 1, 1);
  i->Start();
  i->Start();  // again without End: the first tables and rows are released
  EXPECT_EQ("", ay2_model::FrameMismatch(source, i->Run(0, clip), 2, 4, 8));
  i->End();
  i->End();
  const khost::Image& untouched = i->Run(0, clip);  // after End: nothing is written
  EXPECT_EQ(0xEE, untouched.Row(0, 0)[0]);
  for (bool withActivation : {false, true}) {
    auto copy = i->Copy(withActivation);
    EXPECT_EQ("Config(0, 2, 4, 1)", copy->ScriptCall());
    copy->SetDestinationFill(0xEE);
    copy->Negotiate(clip.Layout(), 25, 1, 1);
    copy->Start();
    EXPECT_EQ("", ay2_model::FrameMismatch(source, copy->Run(0, clip), 2, 4, 8));
  }
}

TEST_F(AutoYUY2, Dialog351) {
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  auto i = Make({1, 2, 20, 1});
  i->SetPreview(&preview);
  desktop.OnDialog(351, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - AutoYUY2", d.Caption());
    EXPECT_TRUE(d.Checked(3052));
    EXPECT_FALSE(d.Checked(3051));
    EXPECT_TRUE(d.Checked(3056));
    EXPECT_TRUE(d.Checked(3063));
    EXPECT_EQ("20", d.Text(3058));
    EXPECT_TRUE(d.Enabled(3058));
    EXPECT_TRUE(d.Enabled(3059));
    EXPECT_TRUE(d.Enabled(3062));
    d.Click(3055);  // Interlaced: no threshold
    EXPECT_FALSE(d.Enabled(3058));
    EXPECT_FALSE(d.Enabled(3059));
    d.Click(3057);  // Test: the threshold again
    EXPECT_TRUE(d.Enabled(3058));
    d.Type(3058, "300");
    d.Click(3053);
    d.Click(3063);
    d.Ok();
  });
  EXPECT_EQ(0, i->Configure(desktop.Parent()));
  EXPECT_EQ("Config(2, 3, 44, 0)", i->ScriptCall());
  std::vector<khost::RecordingPreview::Call> calls;
  for (const auto& e : preview.events) calls.push_back(e.call);
  using C = khost::RecordingPreview::Call;
  EXPECT_EQ((std::vector<C>{C::AttachButton, C::Restart, C::Restart, C::RedrawFrame, C::Restart, C::Restart,
                            C::AttachButton}),
            calls);

  // Cancel after live changes restores the settings the dialog opened with; a
  // threshold that is not a number leaves it as it was.
  desktop.OnDialog(351, [](khost::DialogDriver& d) {
    EXPECT_TRUE(d.Enabled(3058));
    d.Type(3058, "7");
    d.Click(3051);
    d.Click(3054);
    EXPECT_FALSE(d.Enabled(3058));
    d.Cancel();
  });
  EXPECT_EQ(1, i->Configure(desktop.Parent()));
  EXPECT_EQ("Config(2, 3, 44, 0)", i->ScriptCall());
  desktop.OnDialog(351, [](khost::DialogDriver& d) {
    d.Type(3058, "abc");
    d.Click(3051);
    d.Ok();
  });
  EXPECT_EQ(0, i->Configure(desktop.Parent()));
  EXPECT_EQ("Config(0, 3, 44, 0)", i->ScriptCall());

  // Without a preview the button does nothing and nothing is read before OK.
  auto j = Make();
  desktop.OnDialog(351, [](khost::DialogDriver& d) {
    EXPECT_FALSE(d.Enabled(3058));
    EXPECT_FALSE(d.Enabled(3062));
    d.Click(3056);
    EXPECT_TRUE(d.Enabled(3058));
    d.Cancel();
  });
  EXPECT_EQ(1, j->Configure(desktop.Parent()));
  EXPECT_EQ("Config(2, 0, 4, 1)", j->ScriptCall());
  EXPECT_TRUE(desktop.Failures().empty()) << desktop.Failures().front();
}

}  // namespace
