#include "filters/colour/colorspaceconvert/kernels/kernels.h"

namespace csc {

const RowKernels& SelectKernels(const CpuCaps& caps, const Conversion& c) {
  if (!c.simd) return PlainKernels();
  if (caps.avx2) return Kernels_avx2();
  if (caps.avx) return Kernels_avx();
  if (caps.sse2) return Kernels_sse2();
  return PlainKernels();
}

}  // namespace csc
