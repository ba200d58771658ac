/*
 * Runs the shared packed-luma walk on 256-bit vectors, so it may be called only where the CPU has
 * AVX2.
 */
#include "filters/interlace/crossconversion/kernels/kernels.h"
#include "filters/interlace/crossconversion/kernels/packed_forms.h"
#include "frame/kernels/vector256.h"

void CorrectPacked_u8_avx2(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const CorrectionArgs& args,
                           int32_t count, int32_t groups) {
  ccc::PackedGroup<simd::V256>::Run(src, sp, dst, dp, args, count, groups);
}
