#include "filters/interlace/deinterlace/kernels/vector128.h"

const deint::SimdKernels& deint::Kernels_sse2(bool sixteenBit) { return sixteenBit ? k128x16 : k128x8; }
