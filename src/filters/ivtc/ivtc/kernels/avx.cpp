// The SSE2 operations in VEX encoding, and SSSE3's byte shuffle in the HD resample.
#include "filters/ivtc/ivtc/kernels/vector128.h"

const ivtc::LevelKernels& ivtc::Kernels_avx() { return k128; }

#include "filters/ivtc/ivtc/kernels/map_filter128.h"

const ivtc::MapFilterKernels& ivtc::MapFilter_avx() { return map128::kMapFilter128; }
ivtc::Planar420ToRgbFn ivtc::Planar420ToRgbStreamed_avx() { return &Planar420ToRgbStreamed; }

#include "filters/ivtc/ivtc/kernels/resample128.h"

ivtc::ResampleHdFn ivtc::ResampleHd_avx() { return &resample128::ResampleHd; }
