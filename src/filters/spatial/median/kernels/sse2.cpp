/*
 * Serves the SSE2 level with the kernel table built on 16-byte vectors.
 */
#include "filters/spatial/median/kernels/vector128.h"

const median::Kernels& median::Median_u8_sse2() { return forms::kVector128Kernels; }
