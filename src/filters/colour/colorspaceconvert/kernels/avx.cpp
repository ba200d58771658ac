// The SSE2 members in VEX encoding.
#include "filters/colour/colorspaceconvert/kernels/forms.h"
#include "frame/kernels/vector128.h"

const csc::RowKernels& csc::Kernels_avx(uint8_t shape) { return forms::kKernels<simd::V128>[shape & 3]; }
