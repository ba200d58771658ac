// IVTC's Run over whole clips: on clips that ffmpeg telecines the plan drops
// the same position of every group; the plan words name only frames the Run
// asked for; after a break in the sequence the frames pass as they are until
// the history is whole again, and then flag and plan as consecutive Runs do;
// a short source array passes the frame; Start clears what Run left.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "clip_helper.h"
#include "filter_rig.h"
#include "ivtc_support.h"
#include "test_images.h"

namespace {

using ivtctest::FramesFrom;
using ivtctest::RunFrames;
using ivtctest::RunTrace;
using ivtctest::Settings;
using ivtctest::StartFor;

// Every word of every planned group names, at each output position of the
// group, a frame among those the Run of that position asked for: slots 0 to 4
// (frames f - 2 to f + 2), or at frame 0 frames 0 to 7.
void ExpectRequestedSlots(const RunTrace& t, int64_t firstGroup) {
  for (size_t g = 0; g < t.words.size(); ++g) {
    const int64_t start = firstGroup + 5 * static_cast<int64_t>(g);
    for (int p = 0; p < 5; ++p) {
      const uint16_t w = t.words[g][static_cast<size_t>(p)];
      std::vector<int> entries{w & 15};
      if ((w & (IVTCWord::Copy | IVTCWord::Deinterlace)) == 0) entries.push_back((w >> 4) & 15);
      for (int e : entries) {
        if (start + p == 0) {
          EXPECT_LE(e, 7) << "word " << std::hex << w;
          continue;
        }
        const int slot = (((e - t.groupEntries[g] + 10) % 10) - p + 2 + 10) % 10;
        EXPECT_LE(slot, 4) << "group at " << start << " position " << p << " word " << std::hex << w;
      }
    }
  }
}

class IvtcTelecinedClips : public kevra_test::ClipTest {};

TEST_F(IvtcTelecinedClips, ThePlanDropsTheSamePositionInEveryGroup) {
  constexpr int kFilm = 48, kTelecined = kFilm * 5 / 4;
  const struct {
    int w, h;
    const char* field;
    int invert;
  } cases[] = {{720, 480, "top", 0}, {720, 480, "bottom", 1}, {1280, 720, "top", 0}, {1280, 720, "bottom", 1}};
  for (const auto& c : cases) {
    const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h), name = size + c.field;
    SCOPED_TRACE(name);
    Run("ffmpeg -v error -nostdin -y -f lavfi -i 'testsrc2=size=" + size +
        ":rate=24000/1001,scroll=v=0.004:h=0.003,format=yuv420p,trim=end_frame=" + std::to_string(kFilm) +
        ",telecine=first_field=" + c.field + "' -f rawvideo " + Path(name));
    const std::vector<uint8_t> bytes = Read(name);
    khost::MemoryClip clip(30000, 1001);
    for (int n = 0; n < kTelecined; ++n) {
      khost::Image frame(c.w, c.h, 15);
      ASSERT_GE(bytes.size(), frame.PackedSize() * (n + 1));
      frame.Unpack(bytes.data() + frame.PackedSize() * n);
      clip.Add(std::move(frame));
    }
    auto s = StartFor(clip.Layout(), Settings(0, c.invert));
    const RunTrace t = RunFrames(s, clip, FramesFrom(0, kTelecined));
    ASSERT_EQ(size_t{kTelecined / 5}, t.drops.size());
    // The look-ahead of the last group runs past the clip's end.
    std::string drops;
    for (int d : t.drops) drops += std::to_string(d);
    EXPECT_EQ(std::string(t.drops.size() - 1, '3'), drops.substr(0, t.drops.size() - 1));
    // Positions 0, 1 and 4 as they are; 2 with the field of 3 that repeats its
    // own, the top field from 3 when the top field comes first.
    for (size_t g = 0; g + 1 < t.words.size(); ++g) {
      const auto e = [&](int p) { return static_cast<uint16_t>((t.groupEntries[g] + p) % 10); };
      const uint16_t woven = c.invert ? static_cast<uint16_t>(e(2) << 4 | e(3)) : static_cast<uint16_t>(e(3) << 4 | e(2));
      const std::vector<uint16_t> want{static_cast<uint16_t>(0x100 | e(0)), static_cast<uint16_t>(0x100 | e(1)), woven,
                                       static_cast<uint16_t>(0x100 | e(4)), static_cast<uint16_t>(0x100 | e(4))};
      EXPECT_EQ(want, t.words[g]) << "group " << g;
    }
    ExpectRequestedSlots(t, 0);
  }
}

khost::MemoryClip NoiseClip(int32_t format, int filmFrames, bool topFirst = true) {
  return ivtctest::NoiseClip(64, 48, format, filmFrames, topFirst);
}

TEST(IvtcRun, NoiseTelecinedDropsTheSamePositionInEveryGroup) {
  for (int32_t format : {8, 11, 10}) {
    for (int invert : {0, 1}) {
      // The bottom field first is the first field inverted.
      khost::MemoryClip clip = NoiseClip(format, 40, invert == 0);
      SCOPED_TRACE(std::to_string(format) + (invert ? " inverted" : ""));
      auto s = StartFor(clip.Layout(), Settings(0, invert));
      const RunTrace t = RunFrames(s, clip, FramesFrom(0, clip.Count()));
      ASSERT_EQ(size_t(clip.Count() / 5), t.drops.size());
      for (size_t g = 0; g + 1 < t.drops.size(); ++g) EXPECT_EQ(3, t.drops[g]) << "group " << g;
      ExpectRequestedSlots(t, 0);
    }
  }
}

// A first Run past frame 0, and a seek: no plan until the history reaches
// back over a whole group again (the frames f + 6 on of the Run at f, and the
// three before the group), then the flags of every frame and the plans are
// those of consecutive Runs from frame 0.
TEST(IvtcRun, AfterABreakThePlanWaitsForAWholeHistory) {
  khost::MemoryClip clip = NoiseClip(11, 48);
  auto reference = StartFor(clip.Layout());
  const RunTrace whole = RunFrames(reference, clip, FramesFrom(0, clip.Count()));
  const struct {
    std::vector<int64_t> frames;
    int64_t broken;  // the frame of the Run that found the break
  } cases[] = {{FramesFrom(7, 60), 7}, {[] {
                                          std::vector<int64_t> f = FramesFrom(0, 12);
                                          const std::vector<int64_t> later = FramesFrom(31, 60);
                                          f.insert(f.end(), later.begin(), later.end());
                                          return f;
                                        }(),
                                        31}};
  for (const auto& c : cases) {
    SCOPED_TRACE("break at " + std::to_string(c.broken));
    auto s = StartFor(clip.Layout());
    const RunTrace t = RunFrames(s, clip, c.frames);
    // The first group whose frames and the three before them are all in the new run of frames.
    int64_t firstGroup = c.broken + 9;
    firstGroup += (5 - firstGroup % 5) % 5;
    for (size_t i = 0; i < c.frames.size(); ++i) {
      const int64_t f = c.frames[i];
      if (f < c.broken) continue;
      EXPECT_EQ(f >= firstGroup, static_cast<bool>(t.planValid[i])) << "frame " << f;
    }
    for (const auto& [frame, flags] : t.flags) {
      if (frame < c.broken + 9) continue;
      EXPECT_EQ(whole.flags.at(frame), flags) << "frame " << frame;
    }
    const size_t first = static_cast<size_t>(firstGroup / 5);
    ASSERT_LE(t.words.size(), whole.words.size());
    const size_t later = t.words.size() - (whole.words.size() - first);
    for (size_t g = first; g < whole.words.size(); ++g)
      EXPECT_EQ(whole.words[g], t.words[later + g - first]) << "group at " << 5 * g;
    ExpectRequestedSlots(RunTrace{{}, {}, {t.words.begin() + static_cast<long>(later), t.words.end()},
                                  {t.groupEntries.begin() + static_cast<long>(later), t.groupEntries.end()},
                                  {}},
                         firstGroup);
  }
}

// A source array short of the requests: the frame passes as it is, and the
// history starts again.
TEST(IvtcRun, AShortSourceArrayPassesTheFrame) {
  khost::MemoryClip clip = NoiseClip(11, 24);
  for (int count : {1, 3, 6}) {
    SCOPED_TRACE(count);
    auto s = StartFor(clip.Layout());
    RunFrames(s, clip, FramesFrom(0, 11));
    std::vector<khost::SourceFrame> sources;
    for (int i = 0; i < count; ++i) sources.push_back({&clip.Frame(11 + i), 11 + i});
    khost::Image out = clip.Frame(11).Clone();
    sources[0].image = &out;
    s.instance->RunOn(11, sources, {clip.RateNumerator(), clip.RateDenominator(), clip.Count()}, out);
    EXPECT_FALSE(s->History().PlanValid());
    EXPECT_EQ("", kevra_test::FirstDifferentRow(clip.At(11), out));
    const RunTrace t = RunFrames(s, clip, FramesFrom(12, 30));
    EXPECT_FALSE(t.planValid.front());
    EXPECT_TRUE(t.planValid.back());
  }
}

// Start clears the history, the flags and the plans that Runs left.
TEST(IvtcRun, StartClearsWhatRunLeft) {
  khost::MemoryClip clip = NoiseClip(11, 16);
  auto s = StartFor(clip.Layout());
  RunFrames(s, clip, FramesFrom(0, 12));
  s.instance->Start();
  EXPECT_FALSE(s->History().PlanValid());
  for (int k = 0; k < 10; ++k) {
    const IVTCHistoryEntry& e = s->History().Entry(k);
    EXPECT_EQ(0u, e.diffTotal + e.combSum + e.nextDiffTotal + e.prevDiffTotal + e.nextTopSad + e.prevMaskSad) << k;
    EXPECT_EQ(std::vector<uint8_t>(IVTCFlag::kCount, 0), std::vector<uint8_t>(e.flags, e.flags + IVTCFlag::kCount));
  }
  const IVTCPlanState& plan = s->History().Plan();
  EXPECT_EQ(std::vector<uint16_t>(5, 0), std::vector<uint16_t>(plan.words, plan.words + 5));
  EXPECT_EQ(std::vector<uint16_t>(5, 0),
            std::vector<uint16_t>(s->History().ManualPlan().words, s->History().ManualPlan().words + 5));
}

// Manual mode: each group that starts at a multiple of 5 gets its manual
// words at its first frame; whether each frame lies in a range, and whether
// the one before did, follow the Runs. Here frames 0 to 11 are in a range of
// code 2 (the third kept frame weaves positions 2 and 3), the rest in none.
TEST(IvtcRun, ManualWordsFollowTheRanges) {
  kevra_test::ClipDir dir;
  const std::string path = (dir / "ranges.txt").string();
  std::ofstream(path) << "0 11 2\n";
  khost::MemoryClip clip = NoiseClip(11, 16);
  auto s = StartFor(clip.Layout(), {1, 15, 2, 4, 25, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1, 1, path});
  for (int64_t f = 0; f < 20; ++f) {
    SCOPED_TRACE(f);
    const bool wasInRange = f >= 1 && f <= 12;
    EXPECT_EQ(wasInRange, s->History().ManualPlan().previousInRange);
    s.instance->Run(f, clip);
    EXPECT_EQ(f <= 11, s->History().InManualRange());
    const IVTCManualPlanState& m = s->History().ManualPlan();
    EXPECT_EQ(f % 5 + 1, m.position);
    EXPECT_EQ(((f + 1) / 5 % 2) * 5, m.ringOffset);  // moved on once the group is out
    if (f == 0 || f == 5) {
      EXPECT_EQ((std::vector<uint16_t>{0x100, 0x111, 0x32, 0x144, 0x144}), std::vector<uint16_t>(m.words, m.words + 5));
    }
    // Each word names positions that the Run at its position asked for.
    const uint16_t w = m.words[f % 5];
    for (int q : {w & 15, (w >> 4) & 15}) {
      const int slot = q - static_cast<int>(f % 5) + 2;
      EXPECT_TRUE(slot >= 0 && slot <= 4) << std::hex << w;
    }
  }
  // A jump into the middle of a group plans that group at once, at the frame's position.
  for (int64_t f : {7, 8, 3}) {
    SCOPED_TRACE(f);
    s.instance->Run(f, clip);
    const IVTCManualPlanState& m = s->History().ManualPlan();
    EXPECT_EQ(f % 5 + 1, m.position);
    EXPECT_EQ((f / 5 % 2) * 5, m.ringOffset);
    const std::vector<uint16_t> group5{0x100, 0x111, 0x32, 0x144, 0x144};
    EXPECT_EQ(group5, std::vector<uint16_t>(m.words, m.words + 5));
  }
}

// Frame n lives in entry n mod 10: the newest frame of the Run at frame 1 is
// in entry 8, at frame 3 in entry 0, at frame 12 in entry 9, each with the
// measurements of that frame alone; frame 0 has no frame before it, so its
// backward pairing is its forward one.
TEST(IvtcRun, TheHistoryHoldsEachFrameInItsEntry) {
  khost::MemoryClip clip = NoiseClip(11, 24);
  auto alone = StartFor(clip.Layout());
  const auto own = [&](int64_t n) {
    HostFrame frame = ivtctest::FrameOf(clip.At(static_cast<size_t>(n)), n);
    uint32_t cumulative[256];
    const ivtc::IVTCFilter::PoolHold pool(*alone.filter);
    return alone->Analysis().MeasureFrame(alone->Analysis().PrepareAnalysis(frame, 0), 0, cumulative);
  };
  auto s = StartFor(clip.Layout());
  s.instance->Run(0, clip);
  const IVTCHistoryEntry& first = s->History().Entry(0);
  EXPECT_EQ((std::vector<uint32_t>{first.nextDiffTotal, first.nextCombSum, first.nextTopSad, first.nextBottomSad,
                                   first.nextMaskSad}),
            (std::vector<uint32_t>{first.prevDiffTotal, first.prevCombSum, first.prevTopSad, first.prevBottomSad,
                                   first.prevMaskSad}));
  EXPECT_NE(0u, first.nextTopSad);
  for (int64_t f = 1; f <= 12; ++f) {
    s.instance->Run(f, clip);
    if (f != 1 && f != 3 && f != 12) continue;
    const int entry = f == 1 ? 8 : f == 3 ? 0 : 9;
    const FrameMeasures m = own(f + 7);
    EXPECT_EQ(m.differenceTotal, s->History().Entry(entry).diffTotal) << f;
    EXPECT_EQ(m.combSum, s->History().Entry(entry).combSum) << f;
  }
}

}  // namespace
