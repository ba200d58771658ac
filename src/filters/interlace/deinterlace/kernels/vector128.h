// Deinterlace's members on the 16-byte vector: the SSE2 and the AVX levels.
#pragma once

#include "filters/interlace/deinterlace/kernels/forms.h"
#include "frame/kernels/vector128.h"

namespace deint {
namespace {

using simd::V128;

constexpr SimdKernels k128x8 = forms::Simd<V128, uint8_t>();
constexpr SimdKernels k128x16 = forms::Simd<V128, uint16_t>();

}  // namespace
}  // namespace deint
