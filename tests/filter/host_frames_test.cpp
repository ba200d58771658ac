// What the host hands a filter's Run: the requested source frames clamped to
// the clip with their own numbers, the source frame itself as the destination
// of an in-place filter, the destination as last negotiated (laid out by the
// host before Start where the filter left it a pitch of 0), and the FilterMod
// colour information.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "khost/host.h"
#include "module_fixture.h"

namespace {

using kevra_test::LoadModule;

khost::MemoryClip Clip(int32_t width, int32_t height, int32_t format, int frames) {
  khost::MemoryClip clip(25, 1);
  for (int i = 0; i < frames; ++i) {
    khost::Image image(width, height, format);
    image.Fill(static_cast<uint8_t>(10 + i));
    clip.Add(std::move(image));
  }
  return clip;
}

TEST(HostFrames, RequestsAreClampedToTheClipAndCarryTheirFrameNumbers) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("Correct Frame Rate Blur"));  // asks for n, n - 1, n + 1
  khost::MemoryClip clip = Clip(16, 4, 8, 3);
  ASSERT_NE(NegotiationFlags::Refuse, inst.Negotiate(clip.Layout(), 25, 1, clip.Count()));
  inst.Start();
  const struct {
    int64_t output;
    std::vector<int64_t> asked, delivered;
  } cases[] = {{0, {0, -1, 1}, {0, 0, 1}}, {1, {1, 0, 2}, {1, 0, 2}}, {2, {2, 1, 3}, {2, 1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    inst.Run(c.output, clip);
    EXPECT_EQ(c.asked, inst.LastRequests());
    const HostActivation& a = inst.Activation();
    ASSERT_EQ(3, a.sourceCount);
    for (size_t i = 0; i < c.delivered.size(); ++i) {
      const HostFrame& f = *a.sources[i];
      EXPECT_EQ(c.delivered[i], f.frameNumber) << "request " << i;
      EXPECT_EQ(clip.At(static_cast<size_t>(c.delivered[i])).Planes().data[0], f.planes->data[0]) << "request " << i;
    }
    EXPECT_EQ(c.output, a.src->frameNumber);
    EXPECT_EQ(c.output, a.dst->frameNumber);
  }
  inst.End();
}

TEST(HostFrames, WithoutSeparateOutputTheDestinationIsTheSourceFrame) {
  auto module = LoadModule();
  khost::Instance inst(*module, module->Find("InterlaceMotion"));
  khost::MemoryClip clip = Clip(16, 4, 8, 2);
  khost::ColorInfoProvider colour;
  const FrameColorInfo info{{255, 255, 255, 0}, 2, 2};
  *colour.Lookup(&clip.At(1).Planes()) = info;
  inst.ActivateFilterMod(&colour);
  const uint32_t flags = inst.Negotiate(clip.Layout(), 25, 1, clip.Count());
  ASSERT_NE(NegotiationFlags::Refuse, flags);
  ASSERT_EQ(0u, flags & NegotiationFlags::SeparateOutput);
  inst.Start();
  const khost::Image& out = inst.Run(1, clip);
  const HostActivation& a = inst.Activation();
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(a.src->planes->data[p], a.dst->planes->data[p]) << p;
    EXPECT_EQ(a.sources[0]->planes->data[p], a.dst->planes->data[p]) << p;
  }
  EXPECT_EQ(a.src->layout->pitch, a.dst->layout->pitch);
  EXPECT_EQ(out.Planes().data[0], a.dst->planes->data[0]);
  EXPECT_EQ(1, a.src->frameNumber);
  const FrameColorInfo& got = *colour.Lookup(a.dst->planes);
  EXPECT_EQ(2, got.colorSpace);
  EXPECT_EQ(2, got.colorRange);
  EXPECT_EQ(0u, got.maxValue[3]);
  // The frame worked on is the host's own copy: the clip stays as it came.
  EXPECT_NE(clip.At(1).Planes().data[0], a.dst->planes->data[0]);
  EXPECT_EQ(11, out.Row(0, 3)[63]);
  inst.End();
}

// A uniform grey frame of 250 loses its highlights to the limited-range clamp of
// Cross-Conversion Correction's rebuilt rows, unless the colour information says
// the frames are full range.
TEST(HostFrames, FilterModColourInformationReachesTheFilter) {
  khost::HostOptions filterMod;
  filterMod.filterMod = true;
  auto module = LoadModule(filterMod);
  khost::MemoryClip clip(25, 1);
  khost::Image grey(8, 1080, 9);
  grey.Fill(250);
  clip.Add(std::move(grey));
  for (const int32_t range : {0, 1, 2}) {
    SCOPED_TRACE(range);
    khost::Instance inst(*module, module->Find("Cross-Conversion Correction"));
    khost::ColorInfoProvider colour;
    colour.defaults.colorRange = range;
    inst.ActivateFilterMod(&colour);
    ASSERT_NE(NegotiationFlags::Refuse, inst.Negotiate(clip.Layout(), 25, 1, 1));
    inst.Start();
    const khost::Image& out = inst.Run(0, clip);
    EXPECT_GT(colour.lookups, 0);
    EXPECT_EQ(250, out.Row(0, 5)[0]);  // above the first group: copied
    EXPECT_EQ(range == 2 ? 250 : 235, out.Row(0, 9)[0]);
    inst.End();
  }
}

// A filter of the test's own: copies the source's pitches to the destination,
// or leaves them to the host, gives the destination full range through the
// colour information, and notes what Start and Run are given.
struct Seen {
  bool hostPitches = false;
  FilterModHostActivation* filterMod = nullptr;
  FrameLayout negotiated{}, started{}, run{};
  int32_t startedRange = 0, runRange = 0;
};
Seen g_seen;

int32_t RangeOf(const HostFrame& frame) {
  return g_seen.filterMod ? g_seen.filterMod->provider->Lookup(frame.planes)->colorRange : 0;
}
int32_t Init(HostActivation*, const HostFunctions*) { return 0; }
void Deinit(HostActivation*, const HostFunctions*) {}
void Activate(FilterModHostActivation* a) { g_seen.filterMod = a; }
uint32_t Negotiate(HostActivation* a, const HostFunctions*) {
  FrameLayout& d = *a->dst->layout;
  d.pitch = g_seen.hostPitches ? 0 : a->src->layout->pitch;
  g_seen.negotiated = d;
  if (g_seen.filterMod) g_seen.filterMod->provider->Lookup(a->dst->planes)->colorRange = 2;
  return NegotiationFlags::SeparateOutput;
}
int32_t StartLayout(HostActivation* a, const HostFunctions*) {
  g_seen.started = *a->dst->layout;
  g_seen.startedRange = RangeOf(*a->dst);
  return 0;
}
int32_t End(HostActivation*, const HostFunctions*) { return 0; }
int32_t RunLayout(HostActivation* a, const HostFunctions*) {
  g_seen.run = *a->dst->layout;
  g_seen.runRange = RangeOf(*a->dst);
  const FrameLayout& d = g_seen.run;
  for (int32_t y = 0; y < d.height; ++y) {
    auto* row = static_cast<uint8_t*>(a->dst->planes->data[0]) + y * d.pitch;
    for (int32_t x = 0; x < d.width; ++x) row[x] = static_cast<uint8_t>(y);
  }
  return 0;
}

// The record of a filter of the test's own.
FilterDefinitionRecord RecordOf(const char* name, NegotiateEntry negotiate, StartEndEntry start, RunEntry run) {
  FilterDefinitionRecord record{};
  record.name = name;
  record.instanceSize = 16;
  record.init = &Init;
  record.deinit = &Deinit;
  record.negotiate = negotiate;
  record.start = start;
  record.end = &End;
  record.run = run;
  return record;
}

TEST(HostFrames, StartAndRunSeeTheDestinationAsLastNegotiated) {
  g_seen = Seen{};
  FilterModDefinitionRecord extension{&Activate, nullptr};
  FilterDefinitionRecord record = RecordOf("Layout v1.0", &Negotiate, &StartLayout, &RunLayout);
  record.extension = &extension;
  auto module = LoadModule();
  khost::Instance inst(*module, &record);
  khost::ColorInfoProvider colour;

  khost::LayoutOptions bottomUp;
  bottomUp.bottomUp = true;
  khost::MemoryClip topDown(25, 1), upward(25, 1);
  topDown.Add(khost::Image(100, 3, 9, {false, 64}));
  upward.Add(khost::Image(100, 3, 9, bottomUp));
  const struct {
    khost::MemoryClip* clip;
    bool hostPitches, colourInfo;
    int64_t pitch;
  } cases[] = {{&topDown, false, false, 192},
               {&upward, false, false, -128},
               {&upward, true, false, 128},
               {&topDown, true, true, 128},
               {&topDown, false, true, 192}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pitch);
    g_seen.hostPitches = c.hostPitches;
    if (c.colourInfo) inst.ActivateFilterMod(&colour);
    inst.Negotiate(c.clip->Layout(), 25, 1, 1);
    EXPECT_EQ(c.hostPitches ? 0 : c.pitch, g_seen.negotiated.pitch);
    inst.Start();
    EXPECT_EQ(c.pitch, g_seen.started.pitch);
    const khost::Image& out = inst.Run(0, *c.clip);
    EXPECT_EQ(c.pitch, g_seen.run.pitch);
    EXPECT_EQ(c.pitch, out.Layout().pitch);
    EXPECT_EQ(2, out.Row(0, 2)[99]);
    if (c.colourInfo) {
      EXPECT_EQ(2, g_seen.startedRange);
      EXPECT_EQ(2, g_seen.runRange);
    }
    inst.End();
  }
}

// A filter of the test's own that asks for frames n, n - 1 and n + 1, writes
// the first row of its destination, and then one byte of the frame it was
// handed at `source` (its destination when that is 0 and it works in place).
struct Stray {
  bool separate = true;
  int source = 0, plane = 0, row = 0;
  bool pastTheRow = false;
};
Stray g_stray;

uint32_t NegotiateStray(HostActivation*, const HostFunctions*) {
  return g_stray.separate ? NegotiationFlags::SeparateOutput : 0;
}
bool AskNeighbours(HostActivation*, const HostFunctions*, int64_t frame, FrameRequester* requester) {
  for (const int64_t n : {frame, frame - 1, frame + 1}) requester->RequestFrame(0, n, 0);
  return true;
}
int32_t RunStray(HostActivation* a, const HostFunctions*) {
  const FrameLayout& d = *a->dst->layout;
  std::memset(a->dst->planes->data[0], 0, static_cast<size_t>(d.width));
  const HostFrame& f = *a->sources[g_stray.source];
  const int64_t pitch[] = {f.layout->pitch, f.layout->pitch2, f.layout->pitch3};
  uint8_t* row = static_cast<uint8_t*>(f.planes->data[g_stray.plane]) + pitch[g_stray.plane] * g_stray.row;
  row[g_stray.pastTheRow ? (g_stray.plane == 0 ? f.layout->width : f.layout->width / 2) : 1] ^= 1;
  return 0;
}

// The checked host names a filter that writes a source frame it was handed
// beside its destination, the frame and the plane; an in-place filter may
// write the one it works on.
TEST(HostFrames, AFilterThatWritesItsSourceFramesIsNamed) {
  FilterDefinitionRecord record = RecordOf("Stray v1.0", &NegotiateStray, &End, &RunStray);
  record.requestSourceFrames = &AskNeighbours;
  auto module = LoadModule();
  khost::LayoutOptions bottomUp;
  bottomUp.bottomUp = true;
  const struct {
    const char* name;
    Stray stray;
    khost::LayoutOptions layout;
    const char* message;  // empty: no fault
  } cases[] = {
      {"the next frame", {true, 2, 1, 3, false}, {}, "Stray v1.0 changed its source frame 3 during Run: plane 1 row 3"},
      {"its own frame", {true, 0, 0, 0, false}, {}, "Stray v1.0 changed its source frame 2 during Run: plane 0 row 0"},
      {"rows bottom up", {true, 1, 2, 5, false}, bottomUp,
       "Stray v1.0 changed its source frame 1 during Run: plane 2 row 5"},
      {"padding", {true, 0, 0, 4, true}, {}, "Stray v1.0 changed its source frame 2 during Run: plane 0 row 4, past its end"},
      {"in place, the frame before", {false, 1, 0, 7, false}, {},
       "Stray v1.0 changed its source frame 1 during Run: plane 0 row 7"},
      {"in place, its destination", {false, 0, 1, 2, false}, {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_stray = c.stray;
    khost::MemoryClip clip(25, 1);
    for (int i = 0; i < 4; ++i) clip.Add(khost::Image(40, 16, 15, c.layout));
    khost::Instance inst(*module, &record);
    inst.Negotiate(clip.Layout(), 25, 1, clip.Count());
    inst.Start();
    try {
      inst.Run(2, clip);
      EXPECT_STREQ("", c.message);
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(c.message, e.what());
    }
    inst.End();
  }
}

}  // namespace
