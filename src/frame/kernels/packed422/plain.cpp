/*
 * Splits packed 4:2:2 rows into luma, Cb and Cr planes and merges them back byte for byte, one
 * pixel pair per four bytes, and picks the plain or SSE2 pair of kernels for the processor. Split
 * and merge use the same offsets, so one undoes the other when given the same parameters.
 */
#include "frame/kernels/packed422/packed422.h"

namespace packed422 {

void SplitPacked_u8_plain(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t yPitch, const PackedPlanes& p,
                          int32_t pairs, int32_t rows) {
  // Chroma takes the byte positions luma leaves: lumaOffset 0 puts luma at 0 and 2, Cb at 1 and Cr
  // at 3; lumaOffset 1 swaps the roles.
  const int32_t l = p.lumaOffset, c = 1 - p.lumaOffset;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src + srcPitch * r;
    uint8_t* yr = y + yPitch * r;
    uint8_t* br = p.cb + p.chromaPitch * r;
    uint8_t* rr = p.cr + p.chromaPitch * r;
    for (int32_t i = 0; i < pairs; ++i, s += 4) {
      yr[2 * i] = s[l];
      yr[2 * i + 1] = s[l + 2];
      br[i] = s[c];
      rr[i] = s[c + 2];
    }
  }
}

void MergePacked_u8_plain(const uint8_t* y, int64_t yPitch, uint8_t* dst, int64_t dstPitch, const PackedPlanes& p,
                          int32_t pairs, int32_t rows) {
  const int32_t l = p.lumaOffset, c = 1 - p.lumaOffset;
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* d = dst + dstPitch * r;
    const uint8_t* yr = y + yPitch * r;
    const uint8_t* br = p.cb + p.chromaPitch * r;
    const uint8_t* rr = p.cr + p.chromaPitch * r;
    for (int32_t i = 0; i < pairs; ++i, d += 4) {
      d[l] = yr[2 * i];
      d[l + 2] = yr[2 * i + 1];
      d[c] = br[i];
      d[c + 2] = rr[i];
    }
  }
}

SplitMerge SelectSplitMerge(const CpuCaps& caps) {
  if (caps.Best(CpuLevel::Avx2) == CpuLevel::Plain) return {&SplitPacked_u8_plain, &MergePacked_u8_plain};
  return {&SplitPacked_u8_sse2, &MergePacked_u8_sse2};
}

}  // namespace packed422
