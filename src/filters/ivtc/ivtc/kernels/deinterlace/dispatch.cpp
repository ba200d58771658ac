#include "filters/ivtc/ivtc/kernels/deinterlace/kernels.h"

namespace ivtc {

namespace {
BlendChoice Vector(const CpuCaps& caps, bool trilinear) {
  const bool avx = caps.avx;
  const BlendKernels& k = avx ? BlendKernels_avx() : BlendKernels_sse2();
  return {avx ? BlendPath::Avx : BlendPath::Sse2, trilinear ? k.trilinear : k.bilinear};
}
}  // namespace

// By preference: the 16-byte members into an aligned target; MMX for the
// trilinear blend and integer SSE for the bilinear one, where their units
// divide the row (a plane's width a multiple of 4; the integer-SSE step is 8
// bytes where the width allows, else 4); else plain. The luma-only blends are
// plain whatever the level.
BlendChoice ChooseFieldBlend(const CpuCaps& caps, BlendLayout layout, int32_t width, bool trilinear, bool lumaOnly,
                             bool alignedTarget) {
  const BlendKernels& plain = BlendKernels_plain();
  const bool packed = layout == BlendLayout::Yuyv || layout == BlendLayout::Uyvy;
  if (packed && lumaOnly) {
    const bool yuyv = layout == BlendLayout::Yuyv;
    return {BlendPath::Plain, trilinear ? (yuyv ? plain.trilinearYuyvLuma : plain.trilinearUyvyLuma)
                                        : (yuyv ? plain.bilinearYuyvLuma : plain.bilinearUyvyLuma)};
  }
  if (alignedTarget && (caps.avx || caps.sse2)) return Vector(caps, trilinear);
  const bool plane = layout == BlendLayout::Plane;
  const bool wholeUnits = !plane || width % 4 == 0;
  if (trilinear && caps.mmx && wholeUnits) return {BlendPath::Mmx, BlendKernels_mmx().trilinear};
  if (!trilinear && caps.integerSse && wholeUnits) {
    const bool wide = layout == BlendLayout::Rgb32 ? width % 2 == 0 : plane ? width % 8 == 0 : width % 4 == 0;
    return {wide ? BlendPath::IsseWide : BlendPath::IsseNarrow, BlendKernels_isse().bilinear};
  }
  if (layout == BlendLayout::Rgb32) return {BlendPath::Plain, trilinear ? plain.trilinearRgb32 : plain.bilinearRgb32};
  return {BlendPath::Plain, trilinear ? plain.trilinear : plain.bilinear};
}

BlendChoice ChooseCombBlend(const CpuCaps& caps, bool trilinear) {
  const BlendKernels& k = caps.integerSse ? BlendKernels_isse() : BlendKernels_plain();
  return {caps.integerSse ? BlendPath::IsseNarrow : BlendPath::Plain, trilinear ? k.combTrilinear : k.combBilinear};
}

}  // namespace ivtc
