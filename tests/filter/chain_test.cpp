// Chains through the real host with small filters of the test's own: frame
// requests across links, changed counts and rates, refusals and raised messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "khost/chain.h"
#include "module_fixture.h"

namespace {

using namespace khost;

// "Pairs": output frame n shows the luma of source frame 2n and the chroma of
// 2n + 1, at half the count and rate. Takes 4:2:0 only.
struct Behaviour {
  int starts = 0, ends = 0;
  bool refuseStart = false;
  int64_t failAt = -1;
  int32_t accepted[2] = {15, 15};
  int32_t width = 0, height = 0, format = 0;  // of the destination, where not 0
  enum class Overrun { None, Destination, Source } overrun = Overrun::None;
  std::vector<int32_t> seen;  // the source code Run was handed, per call
};
Behaviour g;

int32_t Init(HostActivation*, const HostFunctions*) { return 0; }
void Deinit(HostActivation*, const HostFunctions*) {}

uint32_t Negotiate(HostActivation* a, const HostFunctions*) {
  const int32_t format = a->src->layout->format;
  if (format != g.accepted[0] && format != g.accepted[1]) return NegotiationFlags::Refuse;
  a->dst->frameCount = a->src->frameCount / 2;
  a->dst->rateDenominator = a->src->rateDenominator * 2;
  FrameLayout& d = *a->dst->layout;
  if (g.width != 0) d.width = g.width;
  if (g.height != 0) d.height = g.height;
  if (g.format != 0) d.format = g.format;
  d.pitch = d.pitch2 = d.pitch3 = d.pitch4 = 0;
  return NegotiationFlags::SeparateOutput;
}

bool Request(HostActivation*, const HostFunctions*, int64_t n, FrameRequester* requester) {
  requester->RequestFrame(0, 2 * n, 0);
  requester->RequestFrame(0, 2 * n + 1, 0);
  return true;
}

int32_t Start(HostActivation*, const HostFunctions* f) {
  ++g.starts;
  if (g.refuseStart) f->RaiseError(f, "Start refused");
  return 0;
}
int32_t End(HostActivation*, const HostFunctions*) {
  ++g.ends;
  return 0;
}

int32_t Run(HostActivation* a, const HostFunctions* f) {
  if (a->dst->frameNumber == g.failAt) f->RaiseError(f, "frame refused");
  g.seen.push_back(a->sources[0]->layout->format);
  // One byte before the first row: the guard in front of the plane.
  if (g.overrun == Behaviour::Overrun::Destination) static_cast<uint8_t*>(a->dst->planes->data[0])[-1] = 0;
  if (g.overrun == Behaviour::Overrun::Source) static_cast<uint8_t*>(a->sources[1]->planes->data[2])[-1] = 0;
  const FrameLayout& d = *a->dst->layout;
  const auto* luma = static_cast<const uint8_t*>(a->sources[0]->planes->data[0]);
  const auto* chroma = static_cast<const uint8_t*>(a->sources[1]->planes->data[1]);
  for (int y = 0; y < d.height; ++y)
    std::memset(static_cast<uint8_t*>(a->dst->planes->data[0]) + y * d.pitch, *luma, static_cast<size_t>(d.width));
  for (int p = 1; p < 3; ++p)
    for (int y = 0; y < (d.height + 1) / 2; ++y)
      std::memset(static_cast<uint8_t*>(a->dst->planes->data[p]) + y * (p == 1 ? d.pitch2 : d.pitch3), *chroma,
                  static_cast<size_t>((d.width + 1) / 2));
  return 0;
}

FilterDefinitionRecord MakeRecord() {
  FilterDefinitionRecord r{};
  r.name = "Pairs v1.0";
  r.instanceSize = 16;
  r.init = &Init;
  r.deinit = &Deinit;
  r.run = &Run;
  r.negotiate = &Negotiate;
  r.start = &Start;
  r.end = &End;
  r.requestSourceFrames = &Request;
  return r;
}

// "Weave": takes only the interlaced 4:2:0 codes and gives progressive 4:2:0,
// as a deinterlacer does; in place.
uint32_t WeaveNegotiate(HostActivation* a, const HostFunctions*) {
  const int32_t format = a->src->layout->format;
  if (format < 45 || format > 48) return NegotiationFlags::Refuse;
  a->dst->layout->format = 15;
  return 0;
}
int32_t WeaveRun(HostActivation* a, const HostFunctions*) {
  g.seen.push_back(a->dst->layout->format);
  return 0;
}

FilterDefinitionRecord MakeWeave() {
  FilterDefinitionRecord r = MakeRecord();
  r.name = "Weave v1.0";
  r.negotiate = &WeaveNegotiate;
  r.run = &WeaveRun;
  r.requestSourceFrames = nullptr;
  return r;
}

class ChainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g = Behaviour{};
    for (int i = 0; i < 9; ++i) {
      Image frame(7, 5, 15);
      frame.Fill(static_cast<uint8_t>(i));
      clip.Add(std::move(frame));
    }
  }
  std::unique_ptr<Module> module = kevra_test::LoadModule();
  FilterDefinitionRecord record = MakeRecord();
  MemoryClip clip{25, 1};
  Instance first{*module, &record}, second{*module, &record};
};

// Interlaced 4:2:0 frames (code 45) through chains of filters that take the
// interlaced code, only the progressive one, or turn one into the other.
TEST_F(ChainTest, InterlacedFramesGoUnderTheCodeEachFilterTakes) {
  MemoryClip interlaced{25, 1};
  for (int i = 0; i < 4; ++i) interlaced.Add(Image(8, 8, 45));
  const FilterDefinitionRecord weaveRecord = MakeWeave();
  Instance weave{*module, &weaveRecord};
  struct Case {
    const char* name;
    int32_t accepted;             // by Pairs
    std::vector<Instance*> chain;
    bool interlaced;              // at the end, as the codes tell
    std::vector<int32_t> seen;    // the codes Run is handed, in order
  };
  const Case cases[] = {
      {"takes the interlaced code", 45, {&first}, true, {45}},
      {"refuses it: the progressive stand-in", 15, {&first}, true, {15}},
      {"deinterlacer", 15, {&weave}, false, {15}},
      // After a stand-in the frames are still interlaced: the next filter is offered the interlaced code.
      {"stand-in, then deinterlacer", 15, {&first, &weave}, false, {15, 15}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g = Behaviour{};
    g.accepted[0] = g.accepted[1] = c.accepted;
    Chain chain(c.chain, interlaced);
    chain.Negotiate();
    EXPECT_EQ(c.interlaced, chain.Interlaced());
    chain.Start();
    chain.Frame(0);
    chain.End();
    EXPECT_EQ(c.seen, g.seen);
  }
  g = Behaviour{};
  g.accepted[0] = g.accepted[1] = 13;
  Chain refused({&first}, interlaced);
  try {
    refused.Negotiate();
    ADD_FAILURE() << "negotiated";
  } catch (const FormatRefused& e) {
    EXPECT_EQ("Pairs v1.0", e.filter);
    EXPECT_EQ(45, e.format);
    EXPECT_EQ(std::vector<int32_t>{13}, e.accepted);
  }
}

// A filter that writes outside a plane, its destination's or a source
// frame's, is reported by the host with the plane's owner.
TEST_F(ChainTest, WritingOutsideAPlaneIsReported) {
  const std::pair<Behaviour::Overrun, const char*> cases[] = {
      {Behaviour::Overrun::Destination, "Pairs v1.0 wrote outside the destination's planes during Run"},
      {Behaviour::Overrun::Source, "Pairs v1.0 wrote outside a frame's planes during Run"},
  };
  for (const auto& [overrun, message] : cases) {
    SCOPED_TRACE(message);
    g = Behaviour{};
    g.overrun = overrun;
    Chain chain({&first}, clip);
    chain.Negotiate();
    chain.Start();
    try {
      chain.Frame(0);
      ADD_FAILURE() << "not reported";
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(message, e.what());
    }
    chain.Abandon();
  }
}

TEST_F(ChainTest, EachFilterReadsTheOneBeforeIt) {
  Chain chain({&first, &second}, clip);
  chain.Negotiate();
  EXPECT_EQ(2, chain.Count());
  EXPECT_EQ(25u, chain.RateNumerator());
  EXPECT_EQ(4u, chain.RateDenominator());
  chain.Start();
  for (int64_t m = 0; m < 2; ++m) {
    const Image& out = chain.Frame(m);
    EXPECT_EQ(4 * m, out.Row(0, 4)[6]);      // luma of 2(2m) = 4m
    EXPECT_EQ(4 * m + 3, out.Row(2, 2)[3]);  // chroma of 2(2m + 1) + 1
  }
  chain.End();
  EXPECT_EQ(2, g.starts);
  EXPECT_EQ(2, g.ends);
}

TEST_F(ChainTest, EmptyChainHandsTheInputThrough) {
  Chain chain({}, clip);
  chain.Negotiate();
  EXPECT_EQ(9, chain.Count());
  EXPECT_EQ(&clip.At(3), &chain.Frame(3));
}

TEST_F(ChainTest, RefusalNamesFilterFormatAndWhatItTakes) {
  g.accepted[0] = 13;
  g.accepted[1] = 28;
  Chain chain({&first}, clip);
  try {
    chain.Negotiate();
    ADD_FAILURE() << "negotiated";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(
        "Pairs v1.0 does not accept pixel format 15 (YUV 4:2:0 planar, BT.601, limited); it accepts: "
        "13 (YUV 4:4:4 planar, BT.601, limited), 28 (YUV 4:2:0 planar, BT.709, limited)",
        e.what());
  }
}

// Asking a filter which codes it takes lays out no frame: a destination no
// memory could hold leaves the list what the filter says.
TEST_F(ChainTest, TheCodesAFilterTakesAreItsAnswersWhateverTheirFrames) {
  g.accepted[0] = 13;
  g.accepted[1] = 28;
  g.width = g.height = 1 << 30;
  Chain chain({&first}, clip);
  try {
    chain.Negotiate();
    ADD_FAILURE() << "negotiated";
  } catch (const FormatRefused& e) {
    EXPECT_EQ((std::vector<int32_t>{13, 28}), e.accepted);
  }
}

// An output frame the host could not read back is refused before any is laid
// out; one it takes but cannot lay out names the filter and the frame.
TEST_F(ChainTest, OutputFramesStayWithinWhatTheHostTakes) {
  const struct {
    int32_t width, height, format;
    LayoutOptions options;
    const char* message;  // none: negotiated
  } cases[] = {
      {32769, 5, 15, {}, "its output frame would be 32769x5, larger than the host takes (at most 32768 pixels on a side)"},
      {7, 32769, 15, {}, "its output frame would be 7x32769, larger than the host takes (at most 32768 pixels on a side)"},
      {32768, 2, 15, {}, nullptr},
      {2, 32768, 15, {}, nullptr},
      // 16 bytes a pixel: 16 GiB.
      {32768, 32768, 85, {}, "its output frame would be 32768x32768 85 (RGBA planar, float), 17179869184 bytes: "
                             "more than the 8 GiB a frame may hold"},
      // Rows 2 GiB apart: no memory holds the frame.
      {16, 32768, 15, {false, 1 << 30}, "out of memory for its output frame of 16x32768 yuv420p, 786432 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
#ifdef __SANITIZE_ADDRESS__
    if (c.options.extraPitch != 0) continue;  // the sanitizer ends the process on an allocation it cannot make
#endif
    g.width = c.width;
    g.height = c.height;
    g.format = c.format;
    Instance filter(*module, &record, c.options);
    Chain chain({&filter}, clip);
    if (c.message == nullptr) {
      EXPECT_NO_THROW(chain.Negotiate());
      continue;
    }
    try {
      chain.Negotiate();
      ADD_FAILURE() << "negotiated";
    } catch (const FilterError& e) {
      EXPECT_EQ("Pairs v1.0", e.filter);
      EXPECT_EQ(c.message, e.message);
    }
  }
}

TEST_F(ChainTest, RaisedMessagesNameTheFilterAndEndWhatStarted) {
  Chain chain({&first, &second}, clip);
  chain.Negotiate();
  g.failAt = 1;  // the first filter's frame 1 comes up for the second's frame 0
  chain.Start();
  try {
    chain.Frame(0);
    ADD_FAILURE() << "ran";
  } catch (const FilterError& e) {
    EXPECT_EQ("Pairs v1.0", e.filter);
    EXPECT_EQ("frame refused", e.message);
  }
  chain.Abandon();
  EXPECT_EQ(2, g.ends);

  g = Behaviour{};
  g.refuseStart = true;
  Chain refused({&first, &second}, clip);
  refused.Negotiate();
  EXPECT_THROW(refused.Start(), FilterError);
  EXPECT_EQ(1, g.starts);
  EXPECT_EQ(0, g.ends);  // the one that failed to start is not ended
}

}  // namespace
