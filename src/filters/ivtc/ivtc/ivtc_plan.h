// The plan of a group of five output frames: from the decision flags of the
// group's five source frames, which frame is dropped and how each kept one is
// made (as it is, deinterlaced, or woven with a neighbour), following a
// pulldown pattern found in earlier groups where the group shows none of its
// own. Pure functions of the flags and the state carried over, so that they
// can be judged on hand-set flags.
#pragma once

#include <cstdint>

#include "filters/ivtc/ivtc/ivtc_state.h"
#include "filters/ivtc/manual_plan.h"

namespace ivtc {

struct PlanSettings {
  bool stableSequence = false;  // keep a found pattern across groups
  bool zeroMode = true;         // exact repeats decide a group without other marks
  bool deinterlace = false;     // combed frames that cannot be rebuilt are deinterlaced
  bool invertPolarity = false;
};

// The group's frames: the flags of each position (the plan may set flags 5
// and 10) and their difference totals. Without a frame before the group (the
// clip's first group) no word names one.
struct PlanGroupFrames {
  uint8_t* flags[kGroupFrames];
  uint32_t diffTotal[kGroupFrames];
  bool frameBefore;
};

// Plans the group whose entries the first five elements of `groupMap` name
// (its last element being the frame before the group): the words of the five
// output positions, the output position back to 0, and the group map moved on
// to the next group. Returns the dropped position (kNoPosition: none).
uint8_t PlanGroup(const PlanGroupFrames& group, uint8_t (&groupMap)[10], const PlanSettings& settings,
                  IVTCPlanState& state);

// The five words of a manual plan, in group positions: a kept frame as it is,
// or the pair of its fields when one comes from a neighbour.
void ManualWords(const ManualGroupPlan& plan, uint16_t (&words)[kGroupFrames]);

}  // namespace ivtc
