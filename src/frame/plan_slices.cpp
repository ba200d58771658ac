/*
 * Cuts a frame's height into bands and works out each band's row ranges and row lengths. PlanBands
 * settles the count and step, and FillSliceRecord then derives a record from the plan and its
 * index alone, so records do not depend on each other.
 */
#include "frame/plan_slices.h"

#include <algorithm>

SliceFormat SliceFormatFor(FormatFamily family) {
  // The families of the field formats by their rows; any other plans as packed RGB.
  if (family == FormatFamily::PlanarRgb) return {0, 0, RowRule::PackedRgb};
  const FamilyRow& row = RowOf(family);
  return {row.shiftX, row.shiftY, static_cast<uint8_t>(row.layout)};
}

BandPlan PlanBands(uint8_t threads, uint8_t threadsUsed, int32_t height) {
  const BandPlan one{1, height, height};
  // No more bands than records, whatever count a caller asks for.
  const int64_t n = std::min<int>(threads, kMaxSlices);
  if (n < 2 || threads > threadsUsed) return one;
  const int64_t h = height;
  int64_t t = (h + n - 1) / n;
  if (t < 16) {
    t = 16;
  } else {
    // A multiple of 4 keeps step >> shiftY exact for shifts up to 2, so chroma bands meet without
    // gaps. With 1080 rows and 4 threads, 270 becomes 272.
    t = (t + 3) & ~int64_t{3};
  }
  if (t >= h - 16) return one;
  // Stops once at most 16 rows are left over, and the last band absorbs them: 100 rows for 8
  // threads give step 16, 6 bands and a last band of 20 rows.
  int64_t c = 2;
  while (c * t < h - 16) ++c;
  return BandPlan{static_cast<uint8_t>(c), static_cast<int32_t>(t), height};
}

namespace {
// An 8-bit RGB pixel fills one 32-bit unit, a 4:2:2 pixel half, a plane sample a quarter; partial
// units round up, so 5 samples give 5, 3 and 2.
int32_t RowUnits(int64_t samples, int bytes, uint8_t rowRule) {
  const int64_t b = samples * bytes;
  switch (rowRule) {
    case RowRule::PackedRgb: return static_cast<int32_t>(b);
    case RowRule::Packed422: return static_cast<int32_t>((b + 1) >> 1);
    default: return static_cast<int32_t>((b + 3) >> 2);
  }
}
}  // namespace

void FillSliceRecord(SliceRecord& r, const BandPlan& plan, int k, int32_t width, uint8_t shiftX, uint8_t shiftY,
                     uint8_t rowRule, uint8_t bitDepth) {
  const bool last = k == plan.count - 1;
  const int32_t first = k * plan.step;
  const int32_t end = last ? plan.height : (k + 1) * plan.step;
  const int32_t chromaStep = plan.step >> shiftY;
  const int32_t chromaFirst = k * chromaStep;
  const int32_t chromaEnd = last ? plan.height >> shiftY : (k + 1) * chromaStep;
  r.sourceFirstRow = r.destinationFirstRow = first;
  r.sourceEndRow = r.destinationEndRow = end;
  r.sourceFirstChromaRow = r.destinationFirstChromaRow = chromaFirst;
  r.sourceEndChromaRow = r.destinationEndChromaRow = chromaEnd;
  const int bytes = bitDepth == 8 ? 1 : bitDepth <= 16 ? 2 : 4;
  const int32_t chromaWidth = width >> shiftX;
  r.sourceWidth = r.destinationWidth = width;
  r.sourceChromaWidth = r.destinationChromaWidth = chromaWidth;
  r.sourceRowUnits = r.destinationRowUnits = RowUnits(width, bytes, rowRule);
  r.sourceChromaRowUnits = r.destinationChromaRowUnits = RowUnits(chromaWidth, bytes, rowRule);
  r.firstBand = k == 0;
  r.lastBand = last;
}
