/*
 * Picks the SSE2 kernel set by the low two shape bits.
 */
#include "filters/colour/colorspaceconvert/kernels/forms.h"
#include "frame/kernels/vector128.h"

const csc::RowKernels& csc::Kernels_sse2(uint8_t shape) { return forms::kKernels<simd::V128>[shape & 3]; }
