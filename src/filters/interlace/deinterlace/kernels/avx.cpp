// The SSE2 operations in VEX encoding.
#include "filters/interlace/deinterlace/kernels/vector128.h"

const deint::SimdKernels& deint::Kernels_avx(bool sixteenBit) { return sixteenBit ? k128x16 : k128x8; }
