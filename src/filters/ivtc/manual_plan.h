// The manual five-frame plan: from a table of frame ranges with telecine codes,
// once per group of five frames starting at a multiple of 5, which frame of the
// group is dropped and from which frames the two fields of each kept frame
// come. IVTC Manual builds its whole output from it; IVTC's manual mode builds
// it with the few rules of its own that ManualPlanRules::Ivtc names.
//
// The plan is a pure function of the table, the group, the polarity setting and
// the state the previous group left; the state is returned for the next group.
#pragma once

#include <array>
#include <cstdint>

#include "frame/frame_range_file.h"

namespace ivtc {

inline constexpr int kGroupFrames = 5;
inline constexpr int32_t kNoRange = 9999;
// The code the plan assumes before it has found any range.
inline constexpr uint8_t kInitialPhase = 2;

enum class ManualPlanRules : uint8_t {
  // IVTC Manual: frame numbers compare with the bounds as signed 64-bit values;
  // the group at frame 0 takes its range's phase as the previous one; frames in
  // no range continue the range found last.
  Standalone,
  // IVTC's manual mode: frame numbers compare by their low 32 bits; the first
  // range ever found gives the previous phase; leaving a range counts as a
  // change, and the group's last frame looks ahead only from inside a range.
  Ivtc,
};

// What one group's plan leaves for the next; Start resets it.
struct ManualPlanState {
  int32_t lastRange = kNoRange;  // index of the range found last
  uint8_t currentPhase = kInitialPhase;
  uint8_t previousPhase = kInitialPhase;
  bool inRange = false;  // the group's last frame lay in a range
};

// The frames, by position in the group, whose top field (rows 0, 2, 4 ...) and
// bottom field (rows 1, 3, 5 ...) make one output frame. Positions run 0 to 5,
// 5 being the first frame of the next group. A frame kept as it is names its
// own position twice.
struct FieldSources {
  uint8_t top;
  uint8_t bottom;
  bool operator==(const FieldSources&) const = default;
};

struct ManualGroupPlan {
  uint8_t dropped;          // position 0 to 4
  FieldSources kept[4];     // the four other positions, in order
  ManualPlanState next;     // the state for the next group
};

// The plan of the group of frames groupStart to groupStart + 4 (groupStart a
// multiple of 5); groupStart + 5 is looked up too. invertPolarity is the
// setting that swaps the field order of every woven frame, as a range's
// inverse code does.
ManualGroupPlan PlanManualGroup(const FrameRangeTable& ranges, int64_t groupStart, bool invertPolarity,
                                ManualPlanRules rules, const ManualPlanState& state);

// IVTC Manual's five output frames of a planned group. Progressive: the four
// kept frames with the third one twice. Otherwise a stable telecine: the two
// middle outputs weave the top field of one kept frame with the bottom field of
// the next.
std::array<FieldSources, kGroupFrames> ManualOutputFrames(const ManualGroupPlan& plan, bool progressive);

}  // namespace ivtc
