// The SSE2 operations in VEX encoding.
#include "filters/ivtc/ivtc/kernels/vector128.h"

const ivtc::LevelKernels& ivtc::Kernels_avx() { return k128; }

#include "filters/ivtc/ivtc/kernels/map_filter128.h"

const ivtc::MapFilterKernels& ivtc::MapFilter_avx() { return map128::kMapFilter128; }
ivtc::Planar420ToRgbFn ivtc::Planar420ToRgbStreamed_avx() { return &Planar420ToRgbStreamed; }
