/*
 * Picks the RGB32 row kernel for the processor; SSE4.1 has no form of its own and shares SSE2's.
 */
#include "filters/colour/sathue/kernels/kernels.h"

RgbKernel SelectRgbKernel(const CpuCaps& caps) {
  switch (caps.Best(CpuLevel::Avx)) {
    case CpuLevel::Avx:
      return &AdjustRgb32_avx;
    case CpuLevel::Sse41:
    case CpuLevel::Sse2:
      return &AdjustRgb32_sse2;
    default:
      return &AdjustRgb32_plain;
  }
}
