// The SSE2 operations in VEX encoding.
#include "filters/interlace/deinterlace/kernels/vector128.h"

const deint::SimdKernels& deint::Deinterlace_u8_avx() { return k128x8; }
const deint::SimdKernels& deint::Deinterlace_u16_avx() { return k128x16; }
