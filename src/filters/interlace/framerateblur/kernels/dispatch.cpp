/*
 * Maps the CPU level to a blend kernel; AVX and SSE4.1 share the SSE2 one, and xrgb counts only
 * without SIMD.
 */
#include "filters/interlace/framerateblur/kernels/kernels.h"

namespace frb {

BlendRowsFn Select(const CpuCaps& caps, bool xrgb) {
  switch (caps.Best(CpuLevel::Avx2)) {
    case CpuLevel::Avx2:
      return &AverageUp_u8_avx2;
    case CpuLevel::Avx:
    case CpuLevel::Sse41:
    case CpuLevel::Sse2:
      return &AverageUp_u8_sse2;
    case CpuLevel::Plain:
      break;
  }
  return xrgb ? &AverageDownXrgb_u8_plain : &AverageDown_u8_plain;
}

}  // namespace frb
