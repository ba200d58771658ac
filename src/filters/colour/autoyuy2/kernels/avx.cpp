// The SSE2 kernels in VEX encoding.
#include "filters/colour/autoyuy2/kernels/vector128.h"

ay2::BandKernel ay2::Kernel_avx(Output output, Mode mode, bool deep) {
  return walks::LevelKernel<Ops128, true>(output, mode, deep);
}
