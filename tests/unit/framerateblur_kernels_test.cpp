// Correct Frame Rate Blur's repeat blend at every CPU level against its plain
// definition: rounded up over every byte with SSE2, rounded down (keeping the
// next frame's fourth XRGB byte) without.
#include "filters/interlace/framerateblur/kernels/kernels.h"
#include "kernel_checker.h"

namespace frb {

KEVRA_KERNEL_CASE(FrameRateBlurAverage) {
  for (const bool xrgb : {false, true}) {
    const BlendRowsFn want = ctx.Caps().sse2 ? &AverageUp_u8_plain
                                             : (xrgb ? &AverageDownXrgb_u8_plain : &AverageDown_u8_plain);
    for (int32_t width : kcheck::Context::Widths()) {
      // Row bytes of the frame: four bytes a pixel (XRGB) or a pixel pair (packed 4:2:2).
      const int32_t rowBytes = xrgb ? 4 * width : 4 * ((width + 1) / 2);
      constexpr int32_t rows = 5;
      kcheck::Plane a(ctx, rowBytes, rows), b(ctx, rowBytes, rows, true, 16);
      kcheck::Plane expected(ctx, rowBytes, rows, false), got(ctx, rowBytes, rows, false, 48);
      const auto beforeA = a.Snapshot(), beforeB = b.Snapshot();
      const BlendParams next{b.Data(), b.Pitch()};
      want(a.Data(), a.Pitch(), expected.Data(), expected.Pitch(), next, rowBytes, rows);
      Select(ctx.Caps(), xrgb)(a.Data(), a.Pitch(), got.Data(), got.Pitch(), next, rowBytes, rows);
      const std::string what = std::string(xrgb ? "xrgb" : "packed") + " width " + std::to_string(width);
      ctx.ExpectSame(expected, got, what);
      ctx.ExpectUntouched(a, beforeA, what);
      ctx.ExpectUntouched(b, beforeB, what);
      EXPECT_TRUE(got.GuardsIntact()) << what;
    }
  }
}

TEST(FrameRateBlurKernels, RoundingOfEachForm) {
  const uint8_t a[8] = {0, 1, 254, 255, 10, 11, 0, 7};
  const uint8_t b[8] = {1, 2, 255, 0, 11, 10, 255, 200};
  uint8_t up[8], down[8], xrgb[8];
  AverageUp_u8_plain(a, 8, up, 8, {b, 8}, 8, 1);
  AverageDown_u8_plain(a, 8, down, 8, {b, 8}, 8, 1);
  AverageDownXrgb_u8_plain(a, 8, xrgb, 8, {b, 8}, 8, 1);
  const uint8_t wantUp[8] = {1, 2, 255, 128, 11, 11, 128, 104};
  const uint8_t wantDown[8] = {0, 1, 254, 127, 10, 10, 127, 103};
  const uint8_t wantXrgb[8] = {0, 1, 254, 0, 10, 10, 127, 200};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(wantUp[i], up[i]) << i;
    EXPECT_EQ(wantDown[i], down[i]) << i;
    EXPECT_EQ(wantXrgb[i], xrgb[i]) << i;
  }
}

}  // namespace frb
