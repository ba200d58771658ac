/*
 * Instantiates the shared round-up blend with the 32-byte vector; bytes past the last whole block
 * go through its scalar loop.
 */
#include "filters/interlace/framerateblur/kernels/blend_forms.h"
#include "filters/interlace/framerateblur/kernels/kernels.h"
#include "frame/kernels/vector256.h"

namespace frb {

void AverageUp_u8_avx2(const uint8_t* a, int64_t pitchA, uint8_t* dst, int64_t dstPitch, const BlendParams& params,
                       int32_t rowBytes, int32_t rows) {
  frb::AverageUpRows<simd::V256>(a, pitchA, dst, dstPitch, params, rowBytes, rows);
}

}  // namespace frb
