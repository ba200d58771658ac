// The members on 32-byte vectors: twice the lanes of the SSE2 ones, the same
// arithmetic lane by lane.
#include "filters/colour/colorspaceconvert/kernels/forms.h"
#include "frame/kernels/vector256.h"

const csc::RowKernels& csc::Kernels_avx2(uint8_t shape) { return forms::kKernels<simd::V256>[shape & 3]; }
