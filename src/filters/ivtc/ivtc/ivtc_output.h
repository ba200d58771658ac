// IVTC's output stage: the destination frame from the plan word of the current
// output position, and in stable telecine mode a regular pulldown pattern
// rebuilt from the planned frames.
//
// Every frame here is addressed in Run's row order (row 0 is the host's last
// row, the pitch steps to the row above it): even rows are the bottom field,
// odd rows the top field.
#pragma once

#include <cstdint>

#include "filters/ivtc/ivtc/ivtc_deinterlace.h"
#include "filters/ivtc/ivtc/ivtc_state.h"
#include "frame/pixel_format.h"

namespace ivtc {

struct RunFrame {
  uint8_t* plane[3];
  int64_t pitch[3];
};

// An RGB32 analysis copy, from its row 0.
struct RgbImage {
  const uint8_t* rows;
  int64_t pitch;
};

struct OutputGeometry {
  FormatFamily family;
  int planes;
  int32_t width;  // pixels
  int32_t rowBytes[3];
  int32_t rows[3];
};

struct OutputSettings {
  bool stableTelecine;   // output mode 2; positions 2 and 3 rebuild the pulldown
  bool separateOutput;   // as negotiated: only then may a frame be deinterlaced or filtered
  bool outputFiltering;  // every woven frame deinterlaced
  bool smart;            // else the whole-frame blend
  bool trilinear;
  bool mapFiltering;
  bool yOnly;  // the setting; it applies to filtered woven frames only
  uint8_t deinterlaceThreshold, outputFilterThreshold;
};

// The plan as the current Run sees it.
struct OutputPlan {
  const uint16_t* words;  // the automatic group's five
  uint8_t position;       // automatic output position, 0 to 4
  uint8_t groupStart;     // history entry of the automatic group's position 0
  const uint16_t* manualWords;  // null outside manual mode
  uint8_t manualPosition;
  uint8_t manualRingOffset;
  bool inManualRange;        // the current source frame
  bool previousInManualRange;
};

struct OutputFrames {
  // S0 to S4 are source frames f - 2 to f + 2; at source frame 0 slots 0 to 7
  // are frames 0 to 7 (so that a word's entries are its slots).
  RunFrame slots[8];
  int slotCount;
  bool firstFrame;
  RunFrame destination;
  RunFrame buffers[2];              // output buffers 0 and 1, kept across Runs (OutputStage sets them)
  RgbImage entryImages[10];         // the history's analysis copies, by entry
  RgbImage manualImages[10];        // the same in manual group order
};

// Writes the destination from the plan word of the current position.
void EmitFrame(const OutputGeometry& geometry, const OutputSettings& settings, const OutputPlan& plan,
               const OutputFrames& frames, Deinterlacer& deinterlacer);

// The output stage of a Start: its geometry and settings, and output
// buffers 0 and 1, which stable telecine keeps across Runs.
class OutputStage {
 public:
  // False when a buffer cannot be had.
  bool Start(const OutputGeometry& geometry, const OutputSettings& settings, const ImageSide& source);
  void Free();
  // EmitFrame with this stage's geometry, settings and buffers.
  void Emit(const OutputPlan& plan, OutputFrames& frames, Deinterlacer& deinterlacer) const;

 private:
  OutputGeometry geometry_{};
  OutputSettings settings_{};
  OwnFrame buffers_[2];
};

}  // namespace ivtc
