#include "filters/colour/autoyuy2/kernels/vector128.h"

ay2::BandKernel ay2::Kernel_sse2(Output output, Mode mode, bool deep) {
  return walks::LevelKernel<Ops128, true>(output, mode, deep);
}
