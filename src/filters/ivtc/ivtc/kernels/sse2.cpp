#include "filters/ivtc/ivtc/kernels/vector128.h"

const ivtc::LevelKernels& ivtc::Kernels_sse2() { return k128; }
