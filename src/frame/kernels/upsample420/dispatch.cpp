/*
 * Chooses an upsampling kernel for the CPU and runs it over one band of rows. Select asks the
 * levels' tables in turn, a null entry meaning no kernel there, and RunBand hands the band to the
 * kernel found. When no table has one, as for deep packed output, Upsample returns with nothing
 * written.
 */
#include "frame/kernels/upsample420/upsample420.h"

#include "frame/row_helpers.h"

namespace upsample420 {

UpsampleKernel UpsampleKernels::Of(Output output, Mode mode, bool deep) const {
  const int m = static_cast<int>(mode);
  if (m < 0 || m > 3) return nullptr;
  switch (output) {
    case Output::Planar: return deep ? planar16[m] : planar8[m];
    case Output::Yuyv: return deep ? nullptr : yuyv[m];
    case Output::Uyvy: return deep ? nullptr : uyvy[m];
  }
  return nullptr;
}

// A level without the kernel hands the choice down to the next one.
Selection Select(const CpuCaps& caps, Output output, Mode mode, bool deep) {
  switch (caps.Best(CpuLevel::Avx2)) {
    case CpuLevel::Avx2:
      if (UpsampleKernel k = Upsample_avx2().Of(output, mode, deep)) return {k, true};
      [[fallthrough]];
    case CpuLevel::Avx:
      // Also reached by fall-through from the level above, so this level's own flag is tested
      // here.
      if (caps.avx)
        if (UpsampleKernel k = Upsample_avx().Of(output, mode, deep)) return {k, true};
      [[fallthrough]];
    case CpuLevel::Sse41:
    case CpuLevel::Sse2:
      if (caps.sse2)
        if (UpsampleKernel k = Upsample_sse2().Of(output, mode, deep)) return {k, true};
      [[fallthrough]];
    case CpuLevel::Plain:
      break;
  }
  // The kernel can still be null here, so a caller has to test it before use.
  return {Upsample_plain().Of(output, mode, deep), false};
}

// params is a copy, so the caller's stays unchanged. The kernel gets each plane from its top, with
// the band's start in params.first; only the luma copy moves its pointers to the band itself.
void RunBand(UpsampleKernel kernel, Output output, bool deep, const Band& b, UpsampleParams params) {
  const int32_t rows = b.end - b.first;
  params.first = b.first;
  params.frameRows = b.height;
  if (output != Output::Planar) {
    params.cb = b.src[1], params.cbPitch = b.srcPitch[1];
    params.cr = b.src[2], params.crPitch = b.srcPitch[2];
    kernel(b.src[0], b.srcPitch[0], b.dst[0], b.dstPitch[0], params, b.width, rows);
    return;
  }
  const int32_t sampleBytes = deep ? 2 : 1;
  CopyPlane(b.src[0] + b.srcPitch[0] * b.first, b.srcPitch[0], b.dst[0] + b.dstPitch[0] * b.first, b.dstPitch[0],
            b.width * sampleBytes, rows);
  // Counted in samples and rounded up: a luma width of 5 has 3 chroma samples.
  const int32_t chromaWidth = (b.width + 1) / 2;
  uint8_t* const cr[3] = {params.comb[1][0], params.comb[1][1], params.comb[1][2]};
  kernel(b.src[1], b.srcPitch[1], b.dst[1], b.dstPitch[1], params, chromaWidth, rows);
  // The first chroma plane ran with comb[0] as given; the second gets the comb[1] pointers in that
  // place.
  for (int r = 0; r < 3; ++r) params.comb[0][r] = cr[r];
  kernel(b.src[2], b.srcPitch[2], b.dst[2], b.dstPitch[2], params, chromaWidth, rows);
}

void Upsample(const CpuCaps& caps, Output output, Mode mode, bool deep, const Band& band,
              const UpsampleParams& params) {
  if (const UpsampleKernel kernel = Select(caps, output, mode, deep).kernel)
    RunBand(kernel, output, deep, band, params);
}

}  // namespace upsample420
