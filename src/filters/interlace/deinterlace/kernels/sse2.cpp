/*
 * Hands out the shared 16-byte vector tables as the SSE2 level.
 */
#include "filters/interlace/deinterlace/kernels/vector128.h"

const deint::SimdKernels& deint::Deinterlace_u8_sse2() { return k128x8; }
const deint::SimdKernels& deint::Deinterlace_u16_sse2() { return k128x16; }
