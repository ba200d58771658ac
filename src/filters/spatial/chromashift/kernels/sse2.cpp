#include "filters/spatial/chromashift/kernels/across_forms.h"
#include "filters/spatial/chromashift/kernels/kernels.h"
#include "frame/kernels/vector128.h"

namespace cshift {

void MovePackedAcross_u8_sse2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch,
                              const AcrossParams& p, int32_t width, int32_t rows) {
  PackedAcross<simd::V128>::Run(src, srcPitch, dst, dstPitch, p, width, rows);
}

}  // namespace cshift
