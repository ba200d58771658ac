/*
 * Instantiates the shared XRGB templates with Lanes32x4: unpacking reads packed pixels and writes
 * planes from y on, packing goes the other way, and each pitch is the row step of the pointer
 * before it.
 */
#include <smmintrin.h>

#include <cstring>

#include "filters/spatial/chromashift/kernels/forms.h"
#include "frame/kernels/lanes32.h"

using simd::Lanes32x4;

namespace cshift {

void UnpackXrgb_u8_sse41(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t planePitch, const XrgbParams& p,
                        int32_t width, int32_t rows) {
  XrgbForms<Lanes32x4>::Unpack(src, srcPitch, y, planePitch, p, width, rows);
}

void PackXrgb_u8_sse41(const uint8_t* y, int64_t planePitch, uint8_t* dst, int64_t dstPitch, const XrgbParams& p,
                      int32_t width, int32_t rows) {
  XrgbForms<Lanes32x4>::Pack(y, planePitch, dst, dstPitch, p, width, rows);
}

}  // namespace cshift
