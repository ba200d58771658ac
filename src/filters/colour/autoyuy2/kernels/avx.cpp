// The SSE2 kernels in VEX encoding.
#include "filters/colour/autoyuy2/kernels/vector128.h"

const ay2::UpsampleKernels& ay2::Upsample_avx() { return k128; }
