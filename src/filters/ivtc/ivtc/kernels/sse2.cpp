/*
 * Hands out the 16-byte kernels of the included headers, compiled here with this file's flags, as
 * references to constant tables or as function pointers.
 */
#include "filters/ivtc/ivtc/kernels/vector128.h"

const ivtc::LevelKernels& ivtc::Kernels_sse2() { return k128; }

#include "filters/ivtc/ivtc/kernels/map_filter128.h"

const ivtc::MapFilterKernels& ivtc::MapFilter_sse2() { return map128::kMapFilter128; }
ivtc::Planar420ToRgbFn ivtc::Planar420ToRgbStreamed_sse2() { return &Planar420ToRgbStreamed; }

#include "filters/ivtc/ivtc/kernels/resample128.h"

ivtc::ResampleHdFn ivtc::ResampleHd_sse2() { return &resample128::ResampleHd; }
