// The HD resample's walk over a band's field rows, which every level shares:
// a level supplies how one output row is made from its source row, and what
// it does with the source rows of the field rows ahead. Holds no
// instruction-set code.
#pragma once

#include <cstdint>

#include "filters/ivtc/ivtc/kernels/forms.h"

namespace ivtc::resample {
// Each kernel file compiles these with its own instruction set.
namespace {

// One plane of the resample: its source and output rows, its column and
// field-row maps and the blocks of its columns.
struct PlaneRows {
  const uint8_t* src;
  int64_t srcPitch;
  uint8_t* dst;
  int64_t dstPitch;
  const int32_t* columns;
  int32_t outputs;
  const int32_t* fieldRows;
  int32_t fieldRowCount;
  const HdShuffles* shuffles;
};

// Field rows [first, end): output rows 2i and 2i + 1 from source rows
// 2 fieldRows[i] and 2 fieldRows[i] + 1. Each row is made with the source row
// of the same parity Ops::kAhead field rows further (the row itself past the
// last field row), for a level that fetches it on the way.
template <class Ops>
void Rows(const PlaneRows& p, int32_t first, int32_t end) {
  const auto sourceRow = [&](int32_t i, int parity) {
    return forms::At(p.src, (2 * p.fieldRows[i] + parity) * p.srcPitch);
  };
  for (int32_t i = first; i < end; ++i) {
    const int32_t ahead = i + Ops::kAhead < p.fieldRowCount ? i + Ops::kAhead : i;
    for (int parity = 0; parity < 2; ++parity)
      Ops::Row(sourceRow(i, parity), forms::At(p.dst, (2 * i + parity) * p.dstPitch), p, sourceRow(ahead, parity));
  }
}

template <class Ops>
void Resample(const ResampleArgs& a, int32_t first, int32_t end, int32_t chromaFirst, int32_t chromaEnd) {
  const HdIndexMaps& m = *a.maps;
  Rows<Ops>({a.src[0], a.srcPitch[0], a.dst[0], a.dstPitch[0], m.column, kHdWidth, m.fieldRow, kHdHeight / 2,
             &m.lumaShuffles},
            first, end);
  for (int c = 1; c < 3; ++c)
    Rows<Ops>({a.src[c], a.srcPitch[c], a.dst[c], a.dstPitch[c], m.chromaColumn, kHdWidth / 2, m.chromaFieldRow,
               kHdHeight / 4, &m.chromaShuffles},
              chromaFirst, chromaEnd);
}

}  // namespace
}  // namespace ivtc::resample
