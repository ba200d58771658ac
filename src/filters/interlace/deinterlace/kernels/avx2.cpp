/*
 * Builds the shared row operations on the 256-bit vector type, once per sample depth, and hands
 * out the constant tables.
 */
#include "filters/interlace/deinterlace/kernels/forms.h"
#include "frame/kernels/vector256.h"

namespace deint {
namespace {

constexpr SimdKernels k8 = forms::Simd<simd::V256, uint8_t>();
constexpr SimdKernels k16 = forms::Simd<simd::V256, uint16_t>();

}  // namespace

const SimdKernels& Deinterlace_u8_avx2() { return k8; }
const SimdKernels& Deinterlace_u16_avx2() { return k16; }

}  // namespace deint
