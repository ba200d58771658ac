// IVTC's group plan on hand-set flags: the drop, the words of the five output
// positions, the flags the plan sets and the memory it leaves for the next
// group, each case worked out by hand from the rules; and the words of a
// manual plan.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "filters/ivtc/ivtc/ivtc_plan.h"
#include "filters/ivtc/telecine_ranges.h"

namespace {

constexpr uint8_t kNone = kNoPosition;

struct Memory {
  uint8_t secondRepeat = kNone, firstRepeat = kNone, lastDrop = kNone, otherDrop = kNone, hold = 0;
};

struct Case {
  std::string name;
  std::vector<std::set<int>> flags;  // per position
  int maxPos;                        // the position with the largest difference total
  Memory before;
  ivtc::PlanSettings settings;
  bool frameBefore;
  int drop;
  std::vector<uint16_t> words;
  Memory after;
  std::set<int> rebuilt;  // positions with flag 10 afterwards
};

TEST(IvtcPlan, GroupTable) {
  const ivtc::PlanSettings plain{}, stable{true, true, false, false}, inverted{false, true, false, true},
      noZero{false, false, false, false};
  const Case cases[] = {
      {"all flags clear", {{}, {}, {}, {}, {}}, 2, {}, plain, true, 2, {0x100, 0x101, 0x103, 0x104, 0x104},
       {kNone, kNone, 2, kNone, 0}, {}},
      // A second-field repeat at 2, a first-field repeat at 3: both rebuilt, 3
      // dropped, 2 woven with 3 (top field from the later frame).
      {"clean 3:2",
       {{}, {}, {6, 11, 13}, {7, 11, 13}, {}},
       0, {}, plain, true, 3, {0x100, 0x101, 0x32, 0x104, 0x104}, {2, 3, 3, kNone, 0}, {2, 3}},
      // The pattern kept from the group before, nothing of its own: the drop
      // follows the first-field repeat and 2 gets its mark back.
      {"following a kept pattern",
       {{}, {}, {13}, {13}, {}},
       0, {2, 3, 3, kNone, 0}, plain, true, 3, {0x100, 0x101, 0x32, 0x104, 0x104}, {2, 3, 3, kNone, 0}, {2}},
      // Nothing of its own and no pattern: the drop memory decides, the later
      // of two adjacent drops and 0 of the pair 0 and 4, whichever came last.
      {"drops alternating 1 and 2, 2 last", {{}, {}, {}, {}, {}}, 0, {kNone, kNone, 2, 1, 0}, plain, true, 2,
       {0x100, 0x101, 0x103, 0x104, 0x104}, {kNone, kNone, 2, 1, 0}, {}},
      {"drops alternating 1 and 2, 1 last", {{}, {}, {}, {}, {}}, 0, {kNone, kNone, 1, 2, 0}, plain, true, 2,
       {0x100, 0x101, 0x103, 0x104, 0x104}, {kNone, kNone, 1, 2, 0}, {}},
      {"drops alternating 4 and 0, 0 last", {{}, {}, {}, {}, {}}, 3, {kNone, kNone, 0, 4, 0}, plain, true, 0,
       {0x101, 0x102, 0x103, 0x104, 0x104}, {kNone, kNone, 0, 4, 0}, {}},
      {"drops alternating 4 and 0, 4 last", {{}, {}, {}, {}, {}}, 3, {kNone, kNone, 4, 0, 0}, plain, true, 0,
       {0x101, 0x102, 0x103, 0x104, 0x104}, {kNone, kNone, 4, 0, 0}, {}},
      // Motion forgets the pattern and the drop memory; the largest difference decides.
      {"motion",
       {{8}, {}, {}, {}, {}},
       1, {2, 3, 3, 2, 1}, plain, true, 1, {0x100, 0x102, 0x103, 0x104, 0x104}, {kNone, kNone, 1, kNone, 0}, {}},
      // Zero mode: exact repeats at 0 and 4 keep 4, rebuilt with the next group's first frame, and drop 0.
      {"exact repeats at 0 and 4",
       {{11}, {}, {}, {}, {11}},
       2, {}, plain, true, 0, {0x101, 0x102, 0x103, 0x54, 0x54}, {kNone, kNone, 0, kNone, 0}, {4}},
      {"exact repeats at 0 and 4, zero mode off",
       {{11}, {}, {}, {}, {11}},
       2, {}, noZero, true, 2, {0x100, 0x101, 0x103, 0x104, 0x104}, {kNone, kNone, 2, kNone, 0}, {}},
      // Stable mode clears the marks before the first motion frame and sets
      // none: no drop, positions 0 to 3 out, the fourth twice.
      {"no drop",
       {{10}, {10}, {10}, {8}, {}},
       0, {3, kNone, kNone, kNone, 0}, stable, true, kNone, {0x100, 0x101, 0x102, 0x103, 0x103},
       {kNone, kNone, kNone, kNone, 0}, {}},
      // Entry 3 woven with entry 4: 0x43, the top field from 4; inverted, from 3.
      {"repeats at 3 and 4",
       {{}, {}, {}, {6, 11, 13}, {7, 11, 13}},
       0, {}, plain, true, 4, {0x100, 0x101, 0x102, 0x43, 0x43}, {3, 4, 4, kNone, 0}, {3, 4}},
      {"repeats at 3 and 4, inverted",
       {{}, {}, {}, {6, 11, 13}, {7, 11, 13}},
       0, {}, inverted, true, 4, {0x100, 0x101, 0x102, 0x34, 0x34}, {3, 4, 4, kNone, 0}, {3, 4}},
      // Position 0 rebuilt with the frame before the group (entry 9)...
      {"rebuilt with the frame before",
       {{5, 10}, {10}, {}, {}, {}},
       0, {}, plain, true, 1, {0x09, 0x102, 0x103, 0x104, 0x104}, {kNone, kNone, 1, kNone, 0}, {0, 1}},
      // ...which the clip's first group does not have: the frame as it is.
      {"rebuilt with the frame before, first group",
       {{5, 10}, {10}, {}, {}, {}},
       0, {}, plain, false, 1, {0x100, 0x102, 0x103, 0x104, 0x104}, {kNone, kNone, 1, kNone, 0}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t flags[5][IVTCFlag::kCount] = {};
    ivtc::PlanGroupFrames group{};
    for (int p = 0; p < 5; ++p) {
      for (int f : c.flags[static_cast<size_t>(p)]) flags[p][f] = 1;
      group.flags[p] = flags[p];
      group.diffTotal[p] = p == c.maxPos ? 5000 : 1000;
    }
    group.frameBefore = c.frameBefore;
    IVTCPlanState state{};
    state.secondRepeatPos = c.before.secondRepeat;
    state.firstRepeatPos = c.before.firstRepeat;
    state.lastDrop = c.before.lastDrop;
    state.otherDrop = c.before.otherDrop;
    state.patternHold = c.before.hold;
    state.planDue = 1;
    state.outputPosition = 4;
    uint8_t map[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(c.drop, ivtc::PlanGroup(group, map, c.settings, state));
    EXPECT_EQ(c.words, std::vector<uint16_t>(state.words, state.words + 5));
    EXPECT_EQ((std::vector<int>{c.after.secondRepeat, c.after.firstRepeat, c.after.lastDrop, c.after.otherDrop,
                                c.after.hold}),
              (std::vector<int>{state.secondRepeatPos, state.firstRepeatPos, state.lastDrop, state.otherDrop,
                                state.patternHold}));
    std::set<int> rebuilt;
    for (int p = 0; p < 5; ++p)
      if (flags[p][IVTCFlag::RebuildByMatch]) rebuilt.insert(p);
    EXPECT_EQ(c.rebuilt, rebuilt);
    EXPECT_EQ(0, state.outputPosition);
    EXPECT_EQ(0, state.planDue);
    EXPECT_EQ(0, state.groupEntry);
    EXPECT_EQ((std::vector<int>{5, 6, 7, 8, 9, 0, 1, 2, 3, 4}), std::vector<int>(map, map + 10));
  }
}

// The words name history entries through the group map, the frame before the
// group and the next group's first frame among them.
TEST(IvtcPlan, WordsNameTheEntriesOfTheGroupMap) {
  uint8_t flags[5][IVTCFlag::kCount] = {};
  flags[0][IVTCFlag::RebuildByMatch] = flags[0][IVTCFlag::MatchPrevious] = 1;
  flags[1][IVTCFlag::RebuildByMatch] = 1;
  flags[4][IVTCFlag::RebuildByMatch] = flags[4][IVTCFlag::MotionToNext] = 1;  // rebuilt with the frame before
  ivtc::PlanGroupFrames group{{flags[0], flags[1], flags[2], flags[3], flags[4]}, {1, 1, 1, 1, 1}, true};
  IVTCPlanState state{};
  state.secondRepeatPos = state.firstRepeatPos = state.lastDrop = state.otherDrop = kNone;
  uint8_t map[10] = {5, 6, 7, 8, 9, 0, 1, 2, 3, 4};
  // Three marks, no repeats: the first mark with flag 5 is the drop.
  EXPECT_EQ(0, ivtc::PlanGroup(group, map, {}, state));
  EXPECT_EQ((std::vector<uint16_t>{0x76, 0x107, 0x108, 0x98, 0x98}), std::vector<uint16_t>(state.words, state.words + 5));
  EXPECT_EQ(5, state.groupEntry);
  EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), std::vector<int>(map, map + 10));
}

// Manual words: a kept frame as it is, a rebuilt one as its pair of fields,
// the fourth twice (code 2: the third kept frame weaves frames 2 and 3).
TEST(IvtcPlan, ManualWords) {
  FrameRangeTable ranges;
  ranges.count = 1;
  ranges.first[0] = 0;
  ranges.last[0] = 99999;
  ranges.value[0] = 2;
  const ivtc::ManualGroupPlan plan = ivtc::PlanManualGroup(ranges, 0, false, ivtc::ManualPlanRules::Ivtc, {});
  uint16_t words[5];
  ivtc::ManualWords(plan, words);
  EXPECT_EQ((std::vector<uint16_t>{0x100, 0x111, 0x32, 0x144, 0x144}), std::vector<uint16_t>(words, words + 5));
}

}  // namespace
