// The shapes of the histogram methods' scratch, shared by the kernels and the
// sizing of the band buffers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace median::layout {
namespace {

constexpr int32_t kBins = 256;
constexpr int32_t kCoarse = 16;  // coarse bins of 16 values each
constexpr int32_t kFine = 16;
constexpr int32_t kColumnCounts = kBins + kCoarse;  // a column histogram: its fine bins, then its coarse ones

// Up to this radius a square's counts, (2r + 1)^2 at most, fit 16 bits.
constexpr int32_t kNarrowCountRadius = 127;

// Output columns of a square's strip: with its 2r columns of margin, the
// strip's histograms stay within a core's cache.
constexpr int32_t SquareStrip(int32_t radius) {
  const int32_t s = 384 - 2 * radius;
  return s < 64 ? 64 : s;
}

// Columns of a vertical line's strip.
constexpr int32_t kLineStrip = 128;

constexpr size_t SquareScratchBytes(int32_t radius) {
  const size_t count = radius > kNarrowCountRadius ? 4 : 2;
  // The strip's columns and the window's histogram, then where each fine group stands.
  return (size_t(SquareStrip(radius)) + 2 * size_t(radius) + 1) * kColumnCounts * count + kCoarse * 4;
}

constexpr size_t LineScratchBytes() { return size_t(kLineStrip) * (kBins + 2) * 4; }

}  // namespace
}  // namespace median::layout
