// The range files of the two inverse-telecine filters: the shared frame-range
// grammar, with a telecine sequence code 0 to 9 as each range's value. Codes 0
// to 4 name the phase of the pulldown inside every group of five frames that
// starts at a multiple of 5; codes 5 to 9 are the same phases with the fields
// of the woven pair taken the other way round.
#pragma once

#include <cstdint>

#include "frame/frame_range_file.h"

namespace ivtc {

inline constexpr uint8_t kPhases = 5;
inline constexpr uint8_t kLastSequenceCode = 9;

// IVTC Manual's file: its own wordings, a line and its end read into 1200 characters.
extern const FrameRangeDialect kManualRangeDialect;
// IVTC's manual-mode file: the wordings that name the manual file.
extern const FrameRangeDialect kIvtcManualModeRangeDialect;

struct TelecinePhase {
  uint8_t phase;  // 0 to 4
  bool inverse;   // the woven pair's fields the other way round
};

// The phase of a range's stored code. Any byte gives a phase within 0 to 4.
inline TelecinePhase PhaseOfCode(uint8_t code) {
  return {static_cast<uint8_t>(code % kPhases), code >= kPhases};
}

}  // namespace ivtc
