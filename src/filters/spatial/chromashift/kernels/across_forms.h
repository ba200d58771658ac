// Packed 4:2:2 rows moved across where they are, shared by the SIMD levels: a
// level supplies its vector V (kBytes, Load, Store, And, Or; loads and stores
// unaligned) and gets the kernel. Holds no instruction-set code itself.
#pragma once

#include <cstdint>
#include <cstring>

#include "filters/spatial/chromashift/kernels/kernels.h"

namespace cshift {

// Each kernel file compiles this with its own instruction set: internal
// linkage keeps the linker from handing one file's copy to another.
namespace {

template <class V>
struct PackedAcross {
  using R = typename V::R;

  static void Run(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const AcrossParams& p,
                  int32_t width, int32_t rows) {
    const int32_t pairs = (width + 1) >> 1, bytes = 4 * pairs, l = p.lumaOffset, c = 1 - p.lumaOffset;
    const uint8_t lumaFill = p.lumaFill;
    uint8_t* const line = p.line;
    // Each row in turn sits between margins of the fill, as wide as the row:
    // every move then reads the fill where it reaches past an end, and no load
    // leaves the line.
    uint8_t* const row = line + bytes;
    uint8_t pattern[4];
    pattern[l] = pattern[l + 2] = lumaFill;
    pattern[c] = pattern[c + 2] = 128;
    for (int32_t i = 0; i < bytes; ++i) line[i] = row[bytes + i] = pattern[i & 3];
    // How far back each byte of a pair reads: luma samples are 2 bytes apart,
    // chroma samples 4; and which of the three moves each byte lane takes.
    int32_t back[4];
    back[l] = back[l + 2] = 2 * p.lumaX;
    back[c] = 4 * p.cbX;
    back[c + 2] = 4 * p.crX;
    alignas(64) uint8_t lanes[3][V::kBytes];
    for (int i = 0; i < V::kBytes; ++i) {
      const int k = i & 3;
      lanes[0][i] = k == l || k == l + 2 ? 0xFF : 0;
      lanes[1][i] = k == c ? 0xFF : 0;
      lanes[2][i] = k == c + 2 ? 0xFF : 0;
    }
    const R lumaLanes = V::Load(lanes[0]), cbLanes = V::Load(lanes[1]), crLanes = V::Load(lanes[2]);
    const int32_t fromLuma = back[l], fromCb = back[c], fromCr = back[c + 2];
    const bool odd = (width & 1) != 0;
    const int32_t spare = 2 * width + l;  // an odd width's luma byte past the picture
    for (int32_t r = 0; r < rows; ++r) {
      uint8_t* out = dst + dstPitch * r;
      std::memcpy(row, src + srcPitch * r, static_cast<size_t>(bytes));
      const uint8_t kept = odd ? row[spare] : 0;
      if (odd) row[spare] = lumaFill;
      int32_t j = 0;
      for (; j + V::kBytes <= bytes; j += V::kBytes) {
        const R y = V::And(V::Load(row + j - fromLuma), lumaLanes);
        const R b = V::And(V::Load(row + j - fromCb), cbLanes);
        const R v = V::And(V::Load(row + j - fromCr), crLanes);
        V::Store(out + j, V::Or(y, V::Or(b, v)));
      }
      for (; j < bytes; ++j) out[j] = row[j - back[j & 3]];
      if (odd) out[spare] = kept;
    }
  }
};

}  // namespace
}  // namespace cshift
