// The decision flags of one history entry: whether the frame is combed,
// whether a field of it repeats a neighbour's (the mark of pulldown), whether
// weaving it with a neighbour repairs it, and whether motion forbids that.
//
// A pure function of the measurements of the frame and of the two frames on
// each side, so that it can be judged on hand-built records.
#pragma once

#include <cstdint>

#include "filters/ivtc/ivtc/ivtc_state.h"

namespace ivtc {

struct DetectSettings {
  bool invertPolarity = false;   // the top field is each frame's first
  bool disableZeroMode = false;  // comb-sum factor 0.9 instead of 0.7
  bool blendAnime = false;       // doubles the motion tolerance
};

// The entries of frames n - 2 to n + 2, n being the frame flagged. The first
// frames of a clip have no frames before them: window[0] (and, for the very
// first frame, window[1] too) is then null and never read, and the tests that
// need those frames do not hold.
void DecideFlags(const IVTCHistoryEntry* const (&window)[5], const DetectSettings& settings,
                 uint8_t (&flags)[IVTCFlag::kCount]);

}  // namespace ivtc
