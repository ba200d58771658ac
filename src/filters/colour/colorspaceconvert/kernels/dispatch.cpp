#include "filters/colour/colorspaceconvert/kernels/kernels.h"

namespace csc {

const RowKernels& Select(const CpuCaps& caps, const Conversion& c) {
  // Tables without their exact forms have the plain members alone.
  if (!c.simd) return PlainKernels();
  switch (caps.Best(CpuLevel::Avx2)) {
    case CpuLevel::Avx2: return Kernels_avx2(c.shape);
    case CpuLevel::Avx: return Kernels_avx(c.shape);
    case CpuLevel::Sse41:
    case CpuLevel::Sse2: return Kernels_sse2(c.shape);
    case CpuLevel::Plain: break;
  }
  return PlainKernels();
}

}  // namespace csc
