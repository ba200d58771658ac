// The SSE2 kernels in VEX encoding.
#include "frame/kernels/upsample420/vector128.h"

const upsample420::UpsampleKernels& upsample420::Upsample_avx() { return k128; }
