// The cut of a frame into horizontal bands of whole rows, one per worker
// thread, that every pooled filter plans in Start and Run hands to the pool.
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/pixel_format.h"

inline constexpr int kMaxSlices = 128;

// The fields every pooled filter's band record shares; each filter's record
// derives from it and adds its plane pointers, pitches and own values, which
// Run writes for every frame. PlanSlices writes only these.
struct SliceRecord {
  // Rows of the band, first inclusive, end exclusive; source and destination
  // are the same rows unless a filter plans them apart.
  int32_t sourceFirstRow, sourceEndRow;
  int32_t destinationFirstRow, destinationEndRow;
  int32_t sourceFirstChromaRow, sourceEndChromaRow;
  int32_t destinationFirstChromaRow, destinationEndChromaRow;
  // Widths in samples, and row lengths in the 32-bit units the SIMD kernels
  // count. The chroma width is width >> shiftX, truncated, and the last chroma
  // row is height >> shiftY: where a filter's chroma planes are rounded up (odd
  // sizes), the filter covers their last column and row itself.
  int32_t sourceWidth, sourceChromaWidth;
  int32_t destinationWidth, destinationChromaWidth;
  int32_t sourceRowUnits, sourceChromaRowUnits;
  int32_t destinationRowUnits, destinationChromaRowUnits;
  uint8_t firstBand, lastBand;
};

// How a row's length in 32-bit units follows from its width: by the family's row layout.
namespace RowRule {
inline constexpr uint8_t PackedRgb = static_cast<uint8_t>(RowLayout::Rgb);
inline constexpr uint8_t Packed422 = static_cast<uint8_t>(RowLayout::Packed422);
inline constexpr uint8_t Planar = static_cast<uint8_t>(RowLayout::Plane);
}  // namespace RowRule

struct SliceFormat {
  uint8_t shiftX, shiftY, rowRule;
};
// The chroma shifts and row rule of a source format family.
SliceFormat SliceFormatFor(FormatFamily family);

// The band rows of a plan, without the records.
struct BandPlan {
  uint8_t count;   // 1 to the thread count
  int32_t step;    // rows of every band but the last
  int32_t height;
};
BandPlan PlanBands(uint8_t threads, uint8_t threadsUsed, int32_t height);

// Fills record k of a plan.
void FillSliceRecord(SliceRecord& record, const BandPlan& plan, int k, int32_t width, uint8_t shiftX,
                     uint8_t shiftY, uint8_t rowRule, uint8_t bitDepth);

// Plans the bands for `threads` threads and fills records 0 to count - 1; the
// other records keep what they held. One band when threads is below 2 or above
// threadsUsed (the count Start decided on), or when the frame is too short to
// split. Returns the band count.
template <class Record>
uint8_t PlanSlices(Record (&records)[kMaxSlices], uint8_t threadsUsed, uint8_t threads, int32_t width,
                   int32_t height, uint8_t shiftX, uint8_t shiftY, uint8_t rowRule, uint8_t bitDepth) {
  static_assert(std::is_base_of_v<SliceRecord, Record>);
  const BandPlan plan = PlanBands(threads, threadsUsed, height);
  for (int k = 0; k < plan.count; ++k) {
    FillSliceRecord(records[k], plan, k, width, shiftX, shiftY, rowRule, bitDepth);
  }
  return plan.count;
}
