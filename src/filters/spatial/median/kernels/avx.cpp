// The SSE2 operations in the AVX encoding.
#include "filters/spatial/median/kernels/vector128.h"

const median::Kernels& median::Median_u8_avx() { return forms::kVector128Kernels; }
