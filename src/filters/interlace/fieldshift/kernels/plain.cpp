/*
 * Blends rows vertically in scalar code, with one template serving both the all-bytes form and the
 * form that keeps each fourth byte.
 */
#include <cstring>

#include "filters/interlace/fieldshift/kernels/kernels.h"

namespace {

// The source and destination must not overlap, since each row reads the unblended row above it.
// Bytes 10, 20 and 40 give (10 + 40 + 40 + 2) >> 2 = 23.
template <bool KeepFourth>
void Blend(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, int64_t sp, int64_t dp) {
  if (rows <= 0 || rowBytes <= 0) return;
  const auto n = static_cast<size_t>(rowBytes);
  std::memcpy(dst, src, n);
  if (rows == 1) return;
  for (int32_t y = 1; y + 1 < rows; ++y) {
    const uint8_t* a = src + sp * (y - 1);
    const uint8_t* b = src + sp * y;
    const uint8_t* c = src + sp * (y + 1);
    uint8_t* d = dst + dp * y;
    for (int32_t x = 0; x < rowBytes; ++x)
      d[x] = (KeepFourth && (x & 3) == 3) ? b[x] : static_cast<uint8_t>((a[x] + 2 * b[x] + c[x] + 2) >> 2);
  }
  std::memcpy(dst + dp * (rows - 1), src + sp * (rows - 1), n);
}

}  // namespace

void BlendPlane121(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, int64_t sp, int64_t dp) {
  Blend<false>(src, dst, rowBytes, rows, sp, dp);
}

void BlendPlane121_Rgb32(const uint8_t* src, uint8_t* dst, int32_t rowBytes, int32_t rows, int64_t sp,
                         int64_t dp) {
  Blend<true>(src, dst, rowBytes, rows, sp, dp);
}
