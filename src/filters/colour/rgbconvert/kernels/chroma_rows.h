// The row walks of the four chroma steps, over a vector form that does the
// whole blocks (NoVector: none, the plain members). Included by plain.cpp and
// the instruction-set files.
#pragma once

#include <algorithm>
#include <cstdint>

#include "filters/colour/rgbconvert/kernels/kernels.h"

namespace rgbconv {
namespace chroma {
namespace {

// With kSimd false the walks below compute zero blocks, so the empty steps are never called. They
// must still exist, because the loops that name them are compiled for every form.
template <class S>
struct NoVector {
  static constexpr bool kSimd = false;
  static constexpr int32_t kLanes = 1;   // vertical steps
  static constexpr int32_t kBlock = 1;   // horizontal steps
  static void Up422(const S*, S*) {}
  static void Down444(const S*, S*) {}
  static void Up420(const S*, const S*, S*) {}
  static void Average(const S*, const S*, S*) {}
};

// The pitch counts bytes, whatever the sample type, so the row is found before the cast.
template <class S>
const S* RowOf(const uint8_t* plane, int64_t pitch, int32_t r) {
  return reinterpret_cast<const S*>(plane + pitch * r);
}
template <class S>
S* RowOf(uint8_t* plane, int64_t pitch, int32_t r) {
  return reinterpret_cast<S*>(plane + pitch * r);
}

template <class S, class Vec>
void Up422To444Rows(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const Up422Params& params,
                    int32_t n, int32_t rows) {
  const int32_t outWidth = params.outWidth;
  // Needed for the block count too: with n = 0 it would come out as -1, and the plain loop would
  // start before the row.
  if (n <= 0) return;
  // Every block but the row's last goes the vector way (rounding up); the
  // rest, 1 to kBlock samples, the plain way.
  const int32_t blocks = Vec::kSimd ? (n + Vec::kBlock - 1) / Vec::kBlock - 1 : 0;
  for (int32_t r = 0; r < rows; ++r) {
    const S* in = RowOf<S>(src, srcPitch, r);
    S* out = RowOf<S>(dst, dstPitch, r);
    // The mean after a block's last sample needs the sample that follows, which the row's last
    // block lacks. With blocks of 8, n = 17 gives 2 vector blocks and 1 plain sample, n = 16 gives
    // 1 block and 8 plain samples.
    for (int32_t b = 0; b < blocks; ++b) Vec::Up422(in + b * Vec::kBlock, out + 2 * b * Vec::kBlock);
    for (int32_t i = blocks * Vec::kBlock; i < n; ++i) {
      out[2 * i] = in[i];
      // The last input sample has no successor and is repeated. An odd outWidth drops that repeat:
      // with n = 3 and outWidth = 5, out[5] is not written.
      if (2 * i + 1 < outWidth) out[2 * i + 1] = i + 1 < n ? static_cast<S>((in[i] + in[i + 1]) >> 1) : in[i];
    }
  }
}

template <class S, class Vec>
void Down444To422Rows(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const Down444Params&,
                      int32_t inWidth, int32_t rows) {
  const int32_t outWidth = (inWidth + 1) / 2;
  const int32_t blocks = Vec::kSimd ? inWidth / (2 * Vec::kBlock) : 0;
  // Under a vector form the plain tail rounds halves up, under NoVector it truncates: 3 and 4 give
  // 4 in the first case and 3 in the second.
  const int32_t round = Vec::kSimd ? 1 : 0;
  for (int32_t r = 0; r < rows; ++r) {
    const S* in = RowOf<S>(src, srcPitch, r);
    S* out = RowOf<S>(dst, dstPitch, r);
    for (int32_t b = 0; b < blocks; ++b) Vec::Down444(in + 2 * b * Vec::kBlock, out + b * Vec::kBlock);
    for (int32_t o = blocks * Vec::kBlock; o < outWidth; ++o) {
      // An odd width leaves the last sample alone. It pairs with itself and comes out unchanged
      // with either rounding.
      const int32_t a = in[2 * o], c = 2 * o + 1 < inWidth ? in[2 * o + 1] : a;
      out[o] = static_cast<S>((a + c + round) >> 1);
    }
  }
}

template <class S, class Vec>
void Up420To422Rows(const ChromaPlanes& p, int32_t first, int32_t end) {
  const uint8_t* const src = p.src;
  uint8_t* const dst = p.dst;
  const int64_t srcPitch = p.srcPitch, dstPitch = p.dstPitch;
  const int32_t srcRows = p.srcRows, width = p.width;
  // Without source rows the clamps below would settle on row -1.
  if (srcRows <= 0 || width <= 0) return;
  const int32_t whole = Vec::kSimd ? width / Vec::kLanes * Vec::kLanes : 0;
  for (int32_t r = first; r < end; ++r) {
    // The edge rows pair with themselves: (3c + c + 2) >> 2 is c.
    const int32_t k = std::min(r >> 1, srcRows - 1);
    // Each source row serves two output rows, the even one leaning to the row above and the odd
    // one to the row below. Row 2 blends source rows 1 and 0, row 3 source rows 1 and 2.
    const int32_t other = (r & 1) ? std::min(k + 1, srcRows - 1) : std::max(k - 1, 0);
    const S* c = RowOf<S>(src, srcPitch, k);
    const S* nb = RowOf<S>(src, srcPitch, other);
    S* out = RowOf<S>(dst, dstPitch, r);
    for (int32_t x = 0; x < whole; x += Vec::kLanes) Vec::Up420(c + x, nb + x, out + x);
    // Weights 3:1, rounded: 10 with neighbour 20 gives (30 + 2 + 20) >> 2 = 13. The sum is an int,
    // so 16-bit samples cannot overflow it.
    for (int32_t x = whole; x < width; ++x) out[x] = static_cast<S>((3 * c[x] + 2 + nb[x]) >> 2);
  }
}

// Here first and end count output rows, each made from source rows 2k and 2k + 1.
template <class S, class Vec>
void Down422To420Rows(const ChromaPlanes& p, int32_t first, int32_t end) {
  const uint8_t* const src = p.src;
  uint8_t* const dst = p.dst;
  const int64_t srcPitch = p.srcPitch, dstPitch = p.dstPitch;
  const int32_t srcRows = p.srcRows, width = p.width;
  if (srcRows <= 0 || width <= 0) return;
  const int32_t whole = Vec::kSimd ? width / Vec::kLanes * Vec::kLanes : 0;
  const int32_t round = Vec::kSimd ? 1 : 0;
  for (int32_t k = first; k < end; ++k) {
    // An odd last row pairs with itself.
    const S* a = RowOf<S>(src, srcPitch, std::min(2 * k, srcRows - 1));
    // With 5 source rows, k = 2 reads row 4 for both a and b, which returns that row as it is.
    const S* b = RowOf<S>(src, srcPitch, std::min(2 * k + 1, srcRows - 1));
    S* out = RowOf<S>(dst, dstPitch, k);
    for (int32_t x = 0; x < whole; x += Vec::kLanes) Vec::Average(a + x, b + x, out + x);
    for (int32_t x = whole; x < width; ++x) out[x] = static_cast<S>((a[x] + b[x] + round) >> 1);
  }
}

}  // namespace
}  // namespace chroma
}  // namespace rgbconv
