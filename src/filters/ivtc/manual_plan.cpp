#include "filters/ivtc/manual_plan.h"

#include "filters/ivtc/telecine_ranges.h"

namespace ivtc {

namespace {

struct FrameRecord {
  bool mark;      // the frame, if kept, takes one field from a neighbour
  bool next;      // the last frame: the first frame of the next group lies in another range
  bool changed;   // the frame starts a new range
  bool polarity;  // inverted field order
};

int FindRange(const FrameRangeTable& ranges, int64_t frame, ManualPlanRules rules) {
  return rules == ManualPlanRules::Ivtc ? ranges.Find(static_cast<uint32_t>(frame)) : ranges.Find(frame);
}

FieldSources PairOf(const FrameRecord& r, uint8_t l) {
  if (!r.mark) return {l, l};
  // The neighbour is the next frame, or the previous one when the next group
  // starts another range. Normal polarity takes the top field from the later
  // frame of the two, inverted polarity from the earlier one.
  const uint8_t earlier = r.next ? static_cast<uint8_t>(l - 1) : l;
  const uint8_t later = r.next ? l : static_cast<uint8_t>(l + 1);
  return r.polarity ? FieldSources{earlier, later} : FieldSources{later, earlier};
}

}  // namespace

ManualGroupPlan PlanManualGroup(const FrameRangeTable& ranges, int64_t groupStart, bool invertPolarity,
                                ManualPlanRules rules, const ManualPlanState& state) {
  const bool ivtcRules = rules == ManualPlanRules::Ivtc;
  ManualPlanState s = state;
  // A state from outside keeps every position it names within the group.
  s.currentPhase %= kPhases;
  s.previousPhase %= kPhases;

  FrameRecord records[kGroupFrames];
  bool changed = false;  // a group that starts outside every range continues the range found last
  for (int j = 0; j < kGroupFrames; ++j) {
    const int64_t frame = groupStart + j;
    const int r = FindRange(ranges, frame, rules);
    bool polarity = invertPolarity;
    if (r >= 0) {
      const TelecinePhase code = PhaseOfCode(ranges.value[r]);
      if (ivtcRules ? s.lastRange == kNoRange : frame == 0) s.previousPhase = code.phase;
      s.currentPhase = code.phase;
      changed = r != s.lastRange;
      s.lastRange = r;
      s.inRange = true;
      polarity = invertPolarity != code.inverse;
    } else {
      if (ivtcRules) changed = s.inRange;
      s.inRange = false;
    }
    records[j] = {j == s.currentPhase, false, changed, polarity};
  }

  const int ahead = FindRange(ranges, groupStart + kGroupFrames, rules);
  const bool aheadDiffers = (ahead >= 0 ? ahead : ranges.count) != s.lastRange;
  records[4].next = aheadDiffers && (!ivtcRules || s.inRange);

  int k = kGroupFrames;  // the first frame that starts a range
  for (int j = kGroupFrames - 1; j >= 0; --j)
    if (records[j].changed) k = j;

  const int c = s.currentPhase;
  const int afterCurrent = (c + 1) % kPhases;
  int g;
  if (records[0].changed) {
    g = afterCurrent;
  } else {
    const int h = s.previousPhase, i = (h + 1) % kPhases;
    if (records[i].changed)
      g = h;
    else if (i < k)
      g = i;
    else if (afterCurrent >= k)
      g = afterCurrent;
    else
      g = c;
  }
  if (k >= 1 && k <= 4 && afterCurrent >= k) records[afterCurrent].mark = true;
  s.previousPhase = static_cast<uint8_t>(c);

  ManualGroupPlan plan{};
  plan.dropped = static_cast<uint8_t>(g);
  int n = 0;
  for (int l = 0; l < kGroupFrames; ++l)
    if (l != g) plan.kept[n++] = PairOf(records[l], static_cast<uint8_t>(l));
  plan.next = s;
  return plan;
}

std::array<FieldSources, kGroupFrames> ManualOutputFrames(const ManualGroupPlan& plan, bool progressive) {
  const FieldSources* e = plan.kept;
  if (progressive) return {e[0], e[1], e[2], e[2], e[3]};
  return {e[0], e[1], FieldSources{e[1].top, e[2].bottom}, FieldSources{e[2].top, e[3].bottom}, e[3]};
}

}  // namespace ivtc
