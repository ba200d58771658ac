/*
 * Maps the CPU level to one complete set of kernels, so no slot is ever null. The hue lookup has a
 * vector member at AVX2 alone; lower levels take the plain one.
 */
#include "filters/colour/sathue/kernels/kernels.h"

namespace sathue {

SatHueKernels Select(const CpuCaps& caps) {
  switch (caps.Best(CpuLevel::Avx2)) {
    case CpuLevel::Avx2:
      return {&AdjustRgb32_avx2, &ApplyPlaneLut_avx2, &AdjustPacked422_avx2, &ApplyHueTable_avx2};
    case CpuLevel::Avx:
      return {&AdjustRgb32_avx, &ApplyPlaneLut_avx, &AdjustPacked422_avx, &ApplyHueTable};
    case CpuLevel::Sse41:
    case CpuLevel::Sse2:
      return {&AdjustRgb32_sse2, &ApplyPlaneLut_sse2, &AdjustPacked422_sse2, &ApplyHueTable};
    default:
      return {&AdjustRgb32_plain, &ApplyPlaneLut, &AdjustPacked422, &ApplyHueTable};
  }
}

}  // namespace sathue
