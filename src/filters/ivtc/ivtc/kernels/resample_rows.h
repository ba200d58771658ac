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
// 2 fieldRows[i] and 2 fieldRows[i] + 1. A level with Ops::kAhead above 0
// makes each row with the source row of the same parity kAhead field rows
// further (the row itself past the last field row), to fetch it on the way.
template <class Ops>
void Rows(const PlaneRows& p, int32_t first, int32_t end) {
  const auto sourceRow = [&](int32_t i, int parity) {
    return forms::At(p.src, (2 * p.fieldRows[i] + parity) * p.srcPitch);
  };
  for (int32_t i = first; i < end; ++i) {
    const int32_t ahead = i + Ops::kAhead < p.fieldRowCount ? i + Ops::kAhead : i;
    for (int parity = 0; parity < 2; ++parity) {
      uint8_t* d = forms::At(p.dst, (2 * i + parity) * p.dstPitch);
      if constexpr (Ops::kAhead > 0) Ops::Row(sourceRow(i, parity), d, p, sourceRow(ahead, parity));
      else Ops::Row(sourceRow(i, parity), d, p);
    }
  }
}

template <class Ops>
void Resample(const ResampleArgs& a, int32_t first, int32_t end, int32_t chromaFirst, int32_t chromaEnd) {
  const HdIndexMaps& m = *a.maps;
  for (int c = 0; c < 3; ++c) {
    const bool luma = c == 0;
    const PlaneRows p{a.src[c],
                      a.srcPitch[c],
                      a.dst[c],
                      a.dstPitch[c],
                      luma ? m.column : m.chromaColumn,
                      luma ? kHdWidth : kHdWidth / 2,
                      luma ? m.fieldRow : m.chromaFieldRow,
                      luma ? kHdHeight / 2 : kHdHeight / 4,
                      luma ? &m.lumaShuffles : &m.chromaShuffles};
    Rows<Ops>(p, luma ? first : chromaFirst, luma ? end : chromaEnd);
  }
}

}  // namespace
}  // namespace ivtc::resample
