// What IVTC keeps from frame to frame: the analysis history, the rings that
// walk it, and the plans of the current group of five output frames.
#pragma once

#include <cstdint>

#include "filters/ivtc/manual_plan.h"

// The decision flags of a history entry, by index.
namespace IVTCFlag {
inline constexpr int NeighbourWeaveCleaner = 0;  // both weaves with a neighbour differ clearly less than the frame
inline constexpr int NeighbourCombSumLow = 1;    // the same judged on comb sums
inline constexpr int FieldSadPeak = 2;
inline constexpr int MaskSadPeak = 3;
inline constexpr int VisiblyCombed = 4;
inline constexpr int MatchPrevious = 5;          // rebuilt with the frame before (else the one after)
inline constexpr int SecondFieldRepeatIn = 6;    // the second field repeats the previous frame's
inline constexpr int FirstFieldRepeatOut = 7;    // the next frame repeats the first field
inline constexpr int MotionFromPrevious = 8;
inline constexpr int MotionToNext = 9;
inline constexpr int RebuildByMatch = 10;
inline constexpr int ExactRepeatNear = 11;
inline constexpr int RepeatPatternSeen = 12;
inline constexpr int NextWeaveAcceptable = 13;
inline constexpr int PrevWeaveAcceptable = 14;
inline constexpr int NextCombSumHigh = 15;
inline constexpr int PrevCombSumHigh = 16;
inline constexpr int kCount = 17;
}  // namespace IVTCFlag

// One frame's entry in the analysis history.
struct IVTCHistoryEntry {
  uint8_t* image = nullptr;    // RGB32 copy (YUYV, UYVY and 4:2:0 sources)
  uint8_t* hdImage = nullptr;  // its 720x480 copy (HD mode)
  uint32_t diffTotal = 0, prevDiffTotal = 0, nextDiffTotal = 0;
  uint32_t combSum = 0, prevCombSum = 0, nextCombSum = 0;
  uint32_t nextTopSad = 0, nextBottomSad = 0, prevTopSad = 0, prevBottomSad = 0;
  uint32_t nextMaskSad = 0, prevMaskSad = 0;
  uint8_t flags[IVTCFlag::kCount] = {};
  uint32_t combHistogram[256] = {};  // cumulative: entry v counts difference bytes of v and more
};

// The indexes that walk the history, modulo 10.
struct IVTCHistoryRings {
  uint8_t groupMap[10];        // the first five: the entries of the group being planned
  uint8_t examinationMap[10];  // the first: the next entry to get its flags
  uint8_t maskedSelector[2];   // previous, current masked comb image
  uint8_t newestPair[2];       // previous, newest entry
};

// A position within a group of five; kNoPosition: none.
inline constexpr uint8_t kNoPosition = 5;

// Plan words: the entry of the bottom field in bits 0-3, of the top field in
// bits 4-7, and what to do with them; with none of these bits the word weaves
// the two frames.
namespace IVTCWord {
inline constexpr uint16_t Copy = 0x100;              // one frame as it is (bits 0-3)
inline constexpr uint16_t Deinterlace = 0x200;       // one frame deinterlaced (bits 0-3)
inline constexpr uint16_t WovenDeinterlace = 0x400;  // the woven frame deinterlaced
}  // namespace IVTCWord

// The automatic plan of the current group, and what carries over to the next.
struct IVTCPlanState {
  uint8_t secondRepeatPos, firstRepeatPos;
  uint8_t lastDrop, otherDrop;
  uint8_t patternHold;
  uint8_t planDue;
  uint8_t outputPosition;
  uint8_t groupEntry;  // the entry of the group's position 0, which the words name entries against
  uint8_t dropped;     // the group position the plan left out (5: none), for traces
  uint16_t words[5];
};

// Manual mode's plan: the output position in the group, the offset of the
// group in the ring of analysis images, its words (group positions in place
// of entries), and what the last group's plan left.
struct IVTCManualPlanState {
  uint8_t position = 0, ringOffset = 0;
  uint16_t words[5] = {};
  bool previousInRange = false;  // the frame of the last Run lay in a manual range
  ivtc::ManualPlanState plan;
};
