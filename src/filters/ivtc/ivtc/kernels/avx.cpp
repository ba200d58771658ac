// The SSE2 operations in VEX encoding.
#include "filters/ivtc/ivtc/kernels/vector128.h"

const ivtc::LevelKernels& ivtc::Kernels_avx() { return k128; }
