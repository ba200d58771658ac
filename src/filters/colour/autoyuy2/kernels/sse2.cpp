/*
 * Hands out the 16-byte vector kernels, compiled here for SSE2.
 */
#include "filters/colour/autoyuy2/kernels/vector128.h"

const ay2::UpsampleKernels& ay2::Upsample_sse2() { return k128; }
