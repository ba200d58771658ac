// The manual five-frame plan on tables of ranges: which frame of each group is
// dropped and which frames give the top and bottom fields of the five outputs.
#include "filters/ivtc/manual_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filters/ivtc/telecine_ranges.h"

namespace {

using ivtc::FieldSources;
using ivtc::ManualGroupPlan;
using ivtc::ManualPlanRules;
using ivtc::ManualPlanState;

constexpr ManualPlanRules kManual = ManualPlanRules::Standalone;
constexpr ManualPlanRules kIvtc = ManualPlanRules::Ivtc;

// Five outputs as "tb tb tb tb tb": the positions of the frames whose top and
// bottom fields each output takes (5: the first frame of the next group).
std::string Text(const std::array<FieldSources, 5>& outputs) {
  std::string s;
  for (const FieldSources& e : outputs) {
    if (!s.empty()) s += ' ';
    s += static_cast<char>('0' + e.top);
    s += static_cast<char>('0' + e.bottom);
  }
  return s;
}

struct Expected {
  int dropped;
  std::string progressive;
  std::string telecine;  // empty: not checked
};

struct Case {
  const char* name;
  std::string ranges;
  bool invert;
  ManualPlanRules rules;
  std::map<int64_t, Expected> groups;  // by first frame; every group from `first` on is planned in turn
  int64_t first = 0;
};

void Check(const Case& c) {
  auto table = std::make_unique<FrameRangeTable>();
  ASSERT_TRUE(ParseFrameRangeText(c.ranges, "r", ivtc::kManualRangeDialect, *table).Ok()) << c.name;
  ManualPlanState state;
  for (int64_t group = c.first; group <= c.groups.rbegin()->first; group += 5) {
    const ManualGroupPlan plan = ivtc::PlanManualGroup(*table, group, c.invert, c.rules, state);
    state = plan.next;
    const auto it = c.groups.find(group);
    if (it == c.groups.end()) continue;
    EXPECT_EQ(it->second.dropped, plan.dropped) << c.name << ", group " << group;
    EXPECT_EQ(it->second.progressive, Text(ivtc::ManualOutputFrames(plan, true))) << c.name << ", group " << group;
    if (!it->second.telecine.empty()) {
      EXPECT_EQ(it->second.telecine, Text(ivtc::ManualOutputFrames(plan, false))) << c.name << ", group " << group;
    }
  }
}

TEST(ManualPlan, EachCodeOverAWholeClip) {
  const Expected byCode[10] = {
      {1, "10 22 33 33 44", ""},
      {2, "00 21 33 33 44", ""},
      {3, "00 11 32 32 44", "00 11 12 34 44"},
      {4, "00 11 22 22 43", ""},
      {0, "11 22 33 33 54", "11 22 23 34 54"},
      {1, "01 22 33 33 44", ""},
      {2, "00 12 33 33 44", ""},
      {3, "00 11 23 23 44", "00 11 13 24 44"},
      {4, "00 11 22 22 34", ""},
      {0, "11 22 33 33 45", ""},
  };
  for (int code = 0; code < 10; ++code) {
    for (ManualPlanRules rules : {kManual, kIvtc}) {
      const Expected& e = byCode[code];
      const std::string name = "code " + std::to_string(code) + (rules == kIvtc ? ", IVTC's rules" : "");
      Check({name.c_str(), "0 999 " + std::to_string(code) + "\n", false, rules, {{0, e}, {5, e}, {500, e}}});
    }
  }
}

TEST(ManualPlan, InversePolaritySettingSwapsTheWovenFields) {
  Check({"code 7 inverted is code 2", "0 999 7\n", true, kManual, {{0, {3, "00 11 32 32 44", "00 11 12 34 44"}}}});
  Check({"code 2 inverted is code 7", "0 999 2\n", true, kManual, {{0, {3, "00 11 23 23 44", "00 11 13 24 44"}}}});
  Check({"code 4 inverted", "0 999 4\n", true, kManual, {{10, {0, "11 22 33 33 45", ""}}}});
}

TEST(ManualPlan, RangesThatChangeInsideAGroup) {
  const Case cases[] = {
      {"code 2 then 0 from frame 8", "0 7 2\n8 999 0\n", false, kManual,
       {{0, {3, "00 11 32 32 44", ""}}, {5, {2, "00 11 33 33 44", ""}}, {10, {1, "10 22 33 33 44", ""}},
        {15, {1, "10 22 33 33 44", ""}}}},
      {"a range from 3 to 12", "3 12 2\n", false, kManual,
       {{0, {2, "00 11 43 43 44", ""}}, {5, {3, "00 11 32 32 44", ""}}, {10, {3, "00 11 32 32 44", ""}}}},
      {"a range from 3 to 12, IVTC's rules", "3 12 2\n", false, kIvtc,
       {{0, {2, "00 11 43 43 44", ""}}, {5, {3, "00 11 32 32 44", ""}}, {10, {2, "00 11 43 43 44", ""}}}},
      // IVTC Manual takes a previous phase only at frame 0, IVTC from the first range it finds.
      {"the first range starts at 3", "3 99 0\n", false, kManual, {{0, {2, "00 11 33 33 44", ""}}}},
      {"the first range starts at 3, IVTC's rules", "3 99 0\n", false, kIvtc, {{0, {1, "00 32 33 33 44", ""}}}},
      // A group that starts between two ranges: IVTC Manual continues the range
      // found last, IVTC counts the frames outside as a change.
      {"a gap at a group's start", "0 4 0\n7 99 2\n", false, kManual,
       {{0, {1, "10 22 33 33 44", ""}}, {5, {1, "10 32 43 43 44", ""}}}},
      {"a gap at a group's start, IVTC's rules", "0 4 0\n7 99 2\n", false, kIvtc,
       {{0, {1, "10 22 33 33 44", ""}}, {5, {3, "10 11 32 32 44", ""}}}},
      // A phase-3 range starting at each later position of a group after a
      // phase-1 range: position 4, the one after the new phase, is woven with
      // the next group's first frame once the new range has begun by it
      // (with the range from position 1 it is the frame dropped).
      {"code 3 from position 1", "0 5 1\n6 99 3\n", false, kManual,
       {{5, {4, "00 11 22 22 43", "00 11 12 23 43"}}}},
      {"code 3 from position 2", "0 6 1\n7 99 3\n", false, kManual,
       {{5, {1, "00 22 43 43 54", "00 22 23 44 54"}}}},
      {"code 3 from position 3", "0 7 1\n8 99 3\n", false, kManual,
       {{5, {2, "00 21 43 43 54", "00 21 23 44 54"}}}},
      {"code 3 from position 4", "0 8 1\n9 99 3\n", false, kManual,
       {{5, {2, "00 21 33 33 54", "00 21 23 34 54"}}}},
      {"code 3 from position 4, IVTC's rules", "0 8 1\n9 99 3\n", false, kIvtc,
       {{5, {2, "00 21 33 33 54", "00 21 23 34 54"}}}},
      // The last frame of a group weaves with the frame before it when the next group starts another range.
      {"code 4 before another range", "0 9 4\n10 99 2\n", false, kManual, {{5, {0, "11 22 33 33 43", ""}}}},
      {"code 9 before another range", "0 9 9\n10 99 2\n", false, kManual, {{5, {0, "11 22 33 33 34", ""}}}},
      {"code 4 before another range, IVTC's rules", "0 9 4\n10 99 2\n", false, kIvtc,
       {{5, {0, "11 22 33 33 43", ""}}}},
      // With the group's last frame outside every range, only IVTC Manual looks ahead.
      {"code 4, a gap, another range", "0 8 4\n10 99 2\n", false, kManual, {{5, {0, "11 22 33 33 43", ""}}}},
      {"code 4, a gap, another range, IVTC's rules", "0 8 4\n10 99 2\n", false, kIvtc,
       {{5, {0, "11 22 33 33 54", ""}}}},
  };
  for (const Case& c : cases) Check(c);
}

// IVTC compares frame numbers by their low 32 bits, IVTC Manual as they are.
TEST(ManualPlan, FrameNumbersBeyond32Bits) {
  const int64_t far = int64_t{5} << 32;
  Check({"IVTC's rules", "0 9 0\n", false, kIvtc, {{far, {1, "10 22 33 33 44", ""}}}, far});
  Check({"IVTC Manual", "0 9 0\n", false, kManual, {{far, {3, "00 11 32 32 44", ""}}}, far});
}

TEST(ManualPlan, AStateFromOutsideKeepsEveryPositionInTheGroup) {
  auto table = std::make_unique<FrameRangeTable>();
  ASSERT_TRUE(ParseFrameRangeText("100 200 3\n", "r", ivtc::kManualRangeDialect, *table).Ok());
  const ManualPlanState wild{7, 200, 201, true};
  for (ManualPlanRules rules : {kManual, kIvtc}) {
    const ManualGroupPlan plan = ivtc::PlanManualGroup(*table, 0, false, rules, wild);
    EXPECT_LT(plan.dropped, 5);
    for (const FieldSources& e : ivtc::ManualOutputFrames(plan, false)) {
      EXPECT_LE(e.top, 5);
      EXPECT_LE(e.bottom, 5);
    }
  }
}

}  // namespace
