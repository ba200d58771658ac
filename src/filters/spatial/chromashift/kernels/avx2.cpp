#include <immintrin.h>

#include "filters/spatial/chromashift/kernels/across_forms.h"
#include "filters/spatial/chromashift/kernels/forms.h"
#include "frame/kernels/lanes32.h"
#include "frame/kernels/vector256.h"

using simd::Lanes32x8;

namespace cshift {

void MovePackedAcross_u8_avx2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch,
                              const AcrossParams& p, int32_t width, int32_t rows) {
  PackedAcross<simd::V256>::Run(src, srcPitch, dst, dstPitch, p, width, rows);
}

void UnpackXrgb_u8_avx2(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t planePitch, const XrgbParams& p,
                        int32_t width, int32_t rows) {
  XrgbForms<Lanes32x8>::Unpack(src, srcPitch, y, planePitch, p, width, rows);
}

void PackXrgb_u8_avx2(const uint8_t* y, int64_t planePitch, uint8_t* dst, int64_t dstPitch, const XrgbParams& p,
                      int32_t width, int32_t rows) {
  XrgbForms<Lanes32x8>::Pack(y, planePitch, dst, dstPitch, p, width, rows);
}

}  // namespace cshift
