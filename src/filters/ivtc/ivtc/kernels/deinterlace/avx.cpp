// The SSE2 members in VEX encoding.
#include "filters/ivtc/ivtc/kernels/deinterlace/vector128.h"

const ivtc::BlendKernels& ivtc::BlendKernels_avx() { return k128; }
