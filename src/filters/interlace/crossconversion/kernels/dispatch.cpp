#include "filters/interlace/crossconversion/kernels/kernels.h"

namespace ccc {

// Planar luma from SSE2 on takes the integer weights, which round differently
// from the tables; AVX2 computes the same weights.
CorrectionKernels Select(const CpuCaps& caps) {
  switch (caps.Best(CpuLevel::Avx2)) {
    case CpuLevel::Avx2:
      return {&CorrectGroup_u8_avx2, &CorrectPacked_u8_avx2};
    case CpuLevel::Avx:
    case CpuLevel::Sse41:
    case CpuLevel::Sse2:
      return {&CorrectGroup_u8_sse2, &CorrectPacked_u8_sse2};
    case CpuLevel::Plain:
      break;
  }
  return {&CorrectGroup_u8_plain, &CorrectGroup_u8_plain};
}

}  // namespace ccc
