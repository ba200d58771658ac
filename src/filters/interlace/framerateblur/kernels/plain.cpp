/*
 * Blends two 8-bit images byte by byte into a third. The kernels share one row walker, which steps
 * the source, params.next and the destination by separate pitches, and differ in the lambda they
 * give it.
 */
#include "filters/interlace/framerateblur/kernels/kernels.h"

namespace frb {
namespace {

template <class Byte>
void ForEachRow(const uint8_t* a, int64_t pitchA, uint8_t* dst, int64_t dstPitch, const BlendParams& params,
                int32_t rowBytes, int32_t rows, Byte byte) {
  const uint8_t* b = params.next;
  for (int32_t y = 0; y < rows; ++y) {
    for (int32_t x = 0; x < rowBytes; ++x) dst[x] = byte(a[x], b[x], x);
    a += pitchA;
    b += params.nextPitch;
    dst += dstPitch;
  }
}

}  // namespace

// Halves round up: 3 and 4 give (3 + 4 + 1) >> 1 = 4. The lambda takes unsigned values, so 255 +
// 255 + 1 does not wrap before the shift.
void AverageUp_u8_plain(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const BlendParams& params,
                        int32_t rowBytes, int32_t rows) {
  ForEachRow(src, srcPitch, dst, dstPitch, params, rowBytes, rows,
             [](unsigned p, unsigned q, int32_t) { return static_cast<uint8_t>((p + q + 1) >> 1); });
}

void AverageDown_u8_plain(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch,
                          const BlendParams& params, int32_t rowBytes, int32_t rows) {
  // Without the added 1 halves round down: 3 and 4 give 3.
  ForEachRow(src, srcPitch, dst, dstPitch, params, rowBytes, rows,
             [](unsigned p, unsigned q, int32_t) { return static_cast<uint8_t>((p + q) >> 1); });
}

void AverageDownXrgb_u8_plain(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch,
                              const BlendParams& params, int32_t rowBytes, int32_t rows) {
  ForEachRow(src, srcPitch, dst, dstPitch, params, rowBytes, rows, [](unsigned p, unsigned q, int32_t x) {
    // x counts bytes from the row start, so bytes 3, 7, 11 ... take the next image's value
    // unaveraged.
    return static_cast<uint8_t>((x & 3) == 3 ? q : (p + q) >> 1);
  });
}

}  // namespace frb
