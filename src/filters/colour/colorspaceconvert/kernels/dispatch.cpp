#include "filters/colour/colorspaceconvert/kernels/kernels.h"

namespace csc {

const RowKernels& SelectKernels(const CpuCaps& caps, const Conversion& c) {
  if (!c.simd) return PlainKernels();
  if (caps.avx2) return Kernels_avx2(c.shape);
  if (caps.avx) return Kernels_avx(c.shape);
  if (caps.sse2) return Kernels_sse2(c.shape);
  return PlainKernels();
}

}  // namespace csc
