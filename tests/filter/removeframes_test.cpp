// RemoveFrames through the host: rate and count, source mapping, checks, texts
// and dialog 751.
#include <string>
#include <vector>

#include "khost/desktop.h"
#include "module_fixture.h"

namespace {

using kevra_test::LoadModule;

struct Settings {
  int32_t offset, removed, period;
};

class RemoveFrames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { module_ = LoadModule().release(); }
  std::unique_ptr<khost::Instance> Make(Settings s) {
    auto i = std::make_unique<khost::Instance>(*module_, module_->Find("RemoveFrames"));
    i->Script({s.offset, s.removed, s.period});
    return i;
  }
  static FrameLayout Layout(int32_t format = 15) { return khost::Image(16, 8, format).Layout(); }
  static khost::Module* module_;
};
khost::Module* RemoveFrames::module_ = nullptr;

TEST_F(RemoveFrames, RateAndCount) {
  struct Case {
    Settings s;
    uint32_t num, den;
    int64_t count;
    uint32_t wantNum, wantDen;
    int64_t wantCount;
  };
  const Case cases[] = {
      {{3, 1, 5}, 30000, 1001, 12, 24000, 1001, 10},  // the partial period 10, 11 keeps both
      {{3, 1, 5}, 30000, 1001, 9, 24000, 1001, 7},    // 5..7 kept, 8 dropped
      {{3, 1, 5}, 30000, 1001, 5, 24000, 1001, 4},
      {{0, 2, 10}, 25, 1, 11, 20, 1, 8},              // the last period keeps nothing of 10
      {{1, 2, 4}, 60, 1, 3, 30, 1, 1},                // 1 and 2 of the partial period dropped
      {{3, 1, 5}, 30000, 1001, -1, 24000, 1001, -1},  // an unknown length stays unknown
      // Settings without a drop pattern leave the rate and count alone.
      {{0, 5, 5}, 30, 1, 100, 30, 1, 100},
      {{0, 1, 0}, 30, 1, 100, 30, 1, 100},
      {{-1, 1, 5}, 30, 1, 100, 30, 1, 100},
      {{3, -1, 5}, 30, 1, 100, 30, 1, 100},
      {{0, 1, 2147483647}, 30, 1, 100, 2147483639, 71582788, 99},  // 64-bit products
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s.offset << "," << c.s.removed << "," << c.s.period << " N=" << c.count);
    auto i = Make(c.s);
    EXPECT_EQ(NegotiationFlags::ExtendedFormats, i->Negotiate(Layout(), c.num, c.den, c.count));
    EXPECT_EQ(c.wantNum, i->Destination().rateNumerator);
    EXPECT_EQ(c.wantDen, i->Destination().rateDenominator);
    EXPECT_EQ(c.wantCount, i->Destination().frameCount);
  }
}

TEST_F(RemoveFrames, FormatsAndVersions) {
  auto i = Make({3, 1, 5});
  for (int32_t code : {5, 8, 11, 13, 17, 21, 60, 85, 0x10001, 0x10002}) {
    FrameLayout l = Layout();
    l.format = code;
    EXPECT_EQ(NegotiationFlags::ExtendedFormats, i->Negotiate(l, 30, 1, 10)) << code;
  }
  for (int32_t code : {0, 4, 12, 18, 20, 86, 0x10000, 0x10003}) {
    FrameLayout l = Layout();
    l.format = code;
    EXPECT_EQ(NegotiationFlags::Refuse, i->Negotiate(l, 30, 1, 10)) << code;
  }
  // The host version is the module's own, kept from the latest registration.
  struct Restore {
    ~Restore() { LoadModule(); }
  } restore;
  auto old = LoadModule({.version = 13});
  khost::Instance v13(*old, old->Find("RemoveFrames"));
  EXPECT_EQ(NegotiationFlags::ExtendedFormats, v13.Negotiate(Layout(), 30, 1, 10));
  EXPECT_HOST_ERROR(v13.Start(), "This virtualdub version doesn't support this filter!");
  auto older = LoadModule({.version = 11});
  khost::Instance v11(*older, older->Find("RemoveFrames"));
  EXPECT_EQ(NegotiationFlags::Refuse, v11.Negotiate(Layout(), 30, 1, 10));
}

TEST_F(RemoveFrames, StartRefusesSettingsItCannotProcess) {
  const Settings refused[] = {{0, 5, 5},  {0, 6, 5}, {3, 1, 1}, {0, 0, 0},  {4, 2, 5},
                              {-1, 1, 5}, {0, -1, 5}, {2147483647, 1, 5}, {1, 2147483647, 2147483647}};
  for (const Settings& s : refused) {
    SCOPED_TRACE(testing::Message() << s.offset << "," << s.removed << "," << s.period);
    auto i = Make(s);
    EXPECT_HOST_ERROR(i->Start(), "Incorrect parameters!");
  }
  for (const Settings& s : {Settings{3, 1, 5}, Settings{0, 0, 2}, Settings{4, 1, 5}, Settings{0, 2147483646, 2147483647}}) {
    auto i = Make(s);
    EXPECT_NO_THROW(i->Start());
  }
}

std::vector<int64_t> Requests(khost::Instance& i, int64_t n, khost::MemoryClip& clip) {
  i.Run(n, clip);
  return i.LastRequests();
}

khost::MemoryClip NumberedClip(int frames) {
  khost::MemoryClip clip(30000, 1001);
  for (int f = 0; f < frames; ++f) {
    khost::Image image(16, 8, 15);
    image.Fill(static_cast<uint8_t>(f));
    clip.Add(std::move(image));
  }
  return clip;
}

TEST_F(RemoveFrames, SourceMappingAndRequests) {
  khost::MemoryClip clip = NumberedClip(40);
  struct Case {
    Settings s;
    int64_t output;
    std::vector<int64_t> requests;
  };
  const Case cases[] = {
      // Requests stay within the clip's 40 frames (the host would clamp them onto frames asked for anyway).
      {{3, 1, 5}, 0, {0, 1}},      {{3, 1, 5}, 31, {39, 38}},  {{3, 1, 5}, 2, {2, 1, 3}},  {{3, 1, 5}, 3, {4, 3, 5}},
      {{3, 1, 5}, 4, {5, 4, 6}},   {{3, 1, 5}, 7, {9, 8, 10}}, {{0, 2, 10}, 0, {2, 0, 1, 3, 4}},
      {{0, 0, 2}, 5, {5}},
      // No drop pattern: the frame itself (no division by a zero run of kept frames).
      {{0, 5, 5}, 7, {7}},         {{0, 6, 5}, 7, {7}},        {{0, 1, 0}, 7, {7}},
      {{-2, 1, 5}, 7, {7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s.offset << "," << c.s.removed << "," << c.s.period << " n=" << c.output);
    auto i = Make(c.s);
    i->Negotiate(clip.Layout(), 30000, 1001, clip.Count());
    EXPECT_EQ(c.requests, Requests(*i, c.output, clip));
  }
  // A huge removed count asks only for the frames the clip has, before and after the frame shown.
  std::vector<int64_t> whole{2147483646};
  for (int64_t f = 0; f < 40; ++f) whole.push_back(f);
  auto i = Make({0, 2147483646, 2147483647});
  i->Negotiate(clip.Layout(), 30000, 1001, clip.Count());
  EXPECT_EQ(whole, Requests(*i, 0, clip));
  // Past the clip: none of the frames around it either.
  EXPECT_EQ(std::vector<int64_t>{int64_t{5} * 2147483647 + 2147483646}, Requests(*i, 5, clip));
  // A clip of unknown length may have every frame after the one shown.
  auto open = Make({3, 1, 5});
  open->Negotiate(clip.Layout(), 30000, 1001, -1);
  EXPECT_EQ((std::vector<int64_t>{39, 38, 40}), Requests(*open, 31, clip));
}

// Every output frame is the source frame it maps to, untouched, and the count
// is the number of outputs that map inside the source, for every setting.
TEST_F(RemoveFrames, CountMatchesMappingForEverySetting) {
  khost::MemoryClip clip = NumberedClip(23);
  for (int32_t period = 2; period <= 7; ++period)
    for (int32_t removed = 0; removed < period; ++removed)
      for (int32_t offset = 0; offset + removed <= period; ++offset)
        for (int64_t n : {0, 1, 6, 7, 11, 23}) {
          SCOPED_TRACE(testing::Message() << offset << "," << removed << "," << period << " N=" << n);
          auto i = Make({offset, removed, period});
          i->Negotiate(clip.Layout(), 30, 1, n);
          const int64_t count = i->Destination().frameCount;
          i->Start();
          int64_t previous = -1;
          for (int64_t out = 0; out < count; ++out) {
            const int64_t s = Requests(*i, out, clip).front();
            ASSERT_LT(s, n);
            ASSERT_GT(s, previous);
            const int64_t within = s % period;
            ASSERT_FALSE(within >= offset && within < offset + removed) << "dropped frame " << s << " shown";
            previous = s;
          }
          // The next output would fall past the source.
          ASSERT_GE(Requests(*i, count, clip).front(), n);
          if (n == 23 && count > 0) {
            const khost::Image& shown = i->Run(count - 1, clip);
            ASSERT_EQ(previous, shown.Row(0, 0)[0]);
          }
        }
}

TEST_F(RemoveFrames, SettingsTextAndScriptCall) {
  auto i = Make({3, 1, 5});
  EXPECT_EQ(" Offset : 3 Removed : 1 Period : 5", i->Describe());
  EXPECT_EQ("Config(3, 1 , 5)", i->ScriptCall());
  EXPECT_EQ("Config(3, 1 , 5)", i->LegacyString());
  i->Script({-7, 0, 2147483647});  // stored as given; Start judges them
  EXPECT_EQ("Config(-7, 0 , 2147483647)", i->ScriptCall());
  EXPECT_EQ("Config(-7", i->ScriptCall(10));
  khost::Instance fresh(*module_, module_->Find("RemoveFrames"));
  EXPECT_EQ("Config(3, 1 , 5)", fresh.ScriptCall());
}

TEST_F(RemoveFrames, Dialog751) {
  khost::ScriptedDesktop desktop;
  khost::RecordingPreview preview;
  auto i = Make({3, 1, 5});
  i->SetPreview(&preview);
  desktop.OnDialog(751, [](khost::DialogDriver& d) {
    EXPECT_EQ("KEVRA - Remove Frames", d.Caption());
    EXPECT_EQ("3", d.Text(7051));
    EXPECT_EQ("1", d.Text(7053));
    EXPECT_EQ("5", d.Text(7055));
    d.Type(7051, "0");
    d.Type(7053, "two");  // not a number: left as it was
    d.Type(7055, "10");
    d.Ok();
  });
  EXPECT_EQ(0, i->Configure(desktop.Parent()));
  EXPECT_EQ("Config(0, 1 , 10)", i->ScriptCall());

  desktop.OnDialog(751, [](khost::DialogDriver& d) {
    d.Type(7051, "4");
    d.Type(7053, "2");
    d.Cancel();
  });
  EXPECT_EQ(1, i->Configure(desktop.Parent()));
  EXPECT_EQ("Config(0, 1 , 10)", i->ScriptCall());

  // A value above the signed range reaches the record and Start refuses it.
  desktop.OnDialog(751, [](khost::DialogDriver& d) {
    d.Type(7051, "4294967295");
    d.Ok();
  });
  EXPECT_EQ(0, i->Configure(desktop.Parent()));
  EXPECT_EQ("Config(-1, 1 , 10)", i->ScriptCall());
  EXPECT_HOST_ERROR(i->Start(), "Incorrect parameters!");

  // No redraw ever; the preview button is detached at each close.
  EXPECT_EQ(3u, preview.events.size());
  for (const auto& e : preview.events) {
    EXPECT_EQ(khost::RecordingPreview::Call::AttachButton, e.call);
    EXPECT_EQ(nullptr, e.window);
  }
  EXPECT_TRUE(desktop.Failures().empty());
  EXPECT_EQ(0u, desktop.PendingScripts());

  // A parent on no desktop: the dialog cannot be created, which confirms nothing.
  PlatformWindow nowhere;
  EXPECT_EQ(1, i->Configure(&nowhere));
  EXPECT_EQ(1, i->Configure(nullptr));
}

}  // namespace
