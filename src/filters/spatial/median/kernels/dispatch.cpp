/*
 * Chooses the median kernel table for the CPU and sizes the scratch memory for a band.
 */
#include "filters/spatial/median/kernels/histogram_layout.h"
#include "filters/spatial/median/kernels/kernels.h"

namespace median {

size_t BandScratchBytes(int32_t radius) {
  const size_t square = layout::SquareScratchBytes(radius), line = layout::LineScratchBytes();
  // The larger need wins, so one buffer fits either histogram layout at this radius.
  return square > line ? square : line;
}

const Kernels& Select(const CpuCaps& caps) {
  switch (caps.Best(CpuLevel::Avx2)) {
    case CpuLevel::Avx2: return Median_u8_avx2();
    case CpuLevel::Avx: return Median_u8_avx();
    case CpuLevel::Sse41:
    case CpuLevel::Sse2: return Median_u8_sse2();
    case CpuLevel::Plain: break;
  }
  return Median_u8_plain();
}

}  // namespace median
