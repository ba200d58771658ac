// IVTC's deinterlacing operations: the field blends of each layout and smart
// deinterlacing, each pass cut into bands of field rows and run on the pool
// the running frame holds (in the calling thread without one).
#include "filters/ivtc/ivtc/ivtc_filter.h"
#include "frame/row_helpers.h"

namespace {

using ivtc::BlendLayout;
using ivtc::BlendPath;

uint8_t BlendCode(BlendLayout layout, BlendPath path, bool trilinear, bool lumaOnly) {
  switch (path) {
    case BlendPath::Mmx: return IVTCJob::TrilinearMmx;
    case BlendPath::IsseNarrow: return IVTCJob::BilinearIsseNarrow;
    case BlendPath::IsseWide: return IVTCJob::BilinearIsseWide;
    case BlendPath::Sse2: return trilinear ? IVTCJob::TrilinearSse2 : IVTCJob::BilinearSse2;
    case BlendPath::Avx: return trilinear ? IVTCJob::TrilinearAvx : IVTCJob::BilinearAvx;
    default: break;
  }
  switch (layout) {
    case BlendLayout::Rgb32: return trilinear ? IVTCJob::TrilinearRgb32Plain : IVTCJob::BilinearRgb32Plain;
    case BlendLayout::Yuyv:
      return trilinear ? (lumaOnly ? IVTCJob::TrilinearYuyvLuma : IVTCJob::TrilinearYuyvPlain)
                       : (lumaOnly ? IVTCJob::BilinearYuyvLuma : IVTCJob::BilinearYuyvPlain);
    case BlendLayout::Uyvy:
      return trilinear ? (lumaOnly ? IVTCJob::TrilinearUyvyLuma : IVTCJob::TrilinearUyvyPlain)
                       : (lumaOnly ? IVTCJob::BilinearUyvyLuma : IVTCJob::BilinearUyvyPlain);
    default: return trilinear ? IVTCJob::TrilinearPlanePlain : IVTCJob::BilinearPlanePlain;
  }
}

bool IsDeinterlaceCode(uint8_t code) {
  return (code >= IVTCJob::TrilinearRgb32Plain && code <= IVTCJob::BilinearPlanePlain) ||
         (code >= IVTCJob::CombMapRgb32 && code <= IVTCJob::ApplyMapChroma) || code == IVTCJob::TrilinearAvx ||
         code == IVTCJob::BilinearAvx;
}

// Bytes of a row of `width` pixels (a plane: bytes).
int32_t RowBytesOf(BlendLayout layout, int32_t width) {
  switch (layout) {
    case BlendLayout::Rgb32: return 4 * width;
    case BlendLayout::Yuyv:
    case BlendLayout::Uyvy: return 4 * ((width + 1) / 2);
    default: return width;
  }
}

uint64_t FrameBytes(int32_t rowBytes, int32_t fieldRows) {
  return uint64_t{static_cast<uint32_t>(rowBytes)} * static_cast<uint32_t>(2 * fieldRows);
}

// A blend reads a frame's worth of fields and writes one; the passes of
// smart deinterlacing work on every byte they write.
uint64_t BlendTraffic(int32_t rowBytes, int32_t fieldRows) { return 2 * FrameBytes(rowBytes, fieldRows); }

}  // namespace

IVTCFilter::DeinterlacePass& IVTCFilter::AddDeinterlacePass(uint8_t code) {
  DeinterlacePass& pass = deinterlacePasses_[rounds_.Add(code, *this)];
  pass = DeinterlacePass{};
  return pass;
}

void IVTCFilter::RunBand(uint8_t code, int k, int i) {
  if (!IsDeinterlaceCode(code)) return;
  const ivtc::BandRecord band = rounds_.Band(k);
  const int32_t first = band.sourceFirstRow, end = band.sourceEndRow;
  const DeinterlacePass& pass = deinterlacePasses_[i];
  if (pass.mapKernel != nullptr) pass.mapKernel(pass.map, first, end);
  if (pass.blendKernel != nullptr) pass.blendKernel(pass.blend, first, end);
  if (pass.applyKernel != nullptr) pass.applyKernel(pass.apply, first, end);
}

// --- Field blends

void IVTCFilter::AddFieldBlend(BlendLayout layout, const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width,
                               int32_t fieldRows, int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear,
                               bool lumaOnly, bool alignedTarget) {
  const ivtc::BlendChoice choice = ivtc::ChooseFieldBlend(caps_, layout, width, trilinear, lumaOnly, alignedTarget);
  DeinterlacePass& pass = AddDeinterlacePass(BlendCode(layout, choice.path, trilinear, lumaOnly));
  pass.blendKernel = choice.kernel;
  pass.blend = {a, b, aPitch, bPitch, dst, dstPitch, RowBytesOf(layout, width), fieldRows};
}

void IVTCFilter::BlendFields(BlendLayout layout, const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width,
                             int32_t fieldRows, int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear,
                             bool lumaOnly, bool alignedTarget) {
  const bool packed = layout == BlendLayout::Yuyv || layout == BlendLayout::Uyvy;
  const uint8_t bands =
      rounds_.PlanMemoryBound(BlendTraffic(RowBytesOf(layout, width), fieldRows), width, fieldRows, packed);
  AddFieldBlend(layout, a, b, dst, width, fieldRows, aPitch, bPitch, dstPitch, trilinear, lumaOnly, alignedTarget);
  rounds_.Run(bands);
}

void IVTCFilter::BlendFieldsRGB32(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width,
                                  int32_t fieldRows, int64_t aPitch, int64_t bPitch, int64_t dstPitch,
                                  bool trilinear, bool alignedTarget) {
  BlendFields(BlendLayout::Rgb32, a, b, dst, width, fieldRows, aPitch, bPitch, dstPitch, trilinear, false,
              alignedTarget);
}

void IVTCFilter::BlendFieldsYUYV(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width, int32_t fieldRows,
                                 int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear, bool lumaOnly,
                                 bool alignedTarget) {
  BlendFields(BlendLayout::Yuyv, a, b, dst, width, fieldRows, aPitch, bPitch, dstPitch, trilinear, lumaOnly,
              alignedTarget);
}

void IVTCFilter::BlendFieldsUYVY(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width, int32_t fieldRows,
                                 int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear, bool lumaOnly,
                                 bool alignedTarget) {
  BlendFields(BlendLayout::Uyvy, a, b, dst, width, fieldRows, aPitch, bPitch, dstPitch, trilinear, lumaOnly,
              alignedTarget);
}

void IVTCFilter::BlendFieldsPlane(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width,
                                  int32_t fieldRows, int64_t aPitch, int64_t bPitch, int64_t dstPitch,
                                  bool trilinear, bool alignedTarget) {
  BlendFields(BlendLayout::Plane, a, b, dst, width, fieldRows, aPitch, bPitch, dstPitch, trilinear, false,
              alignedTarget);
}

// --- Smart deinterlacing

void IVTCFilter::BuildCombMap(uint8_t code, ivtc::CombMapFn kernel, const ivtc::CombMapArgs& args,
                              bool mapFiltering) {
  // Samples tested: every byte of RGB32 pixels, one a pixel of luma.
  const uint64_t bytesPerPixel = kernel == &ivtc::CombMapRgb32 ? 4 : 1;
  const uint8_t bands = rounds_.PlanComputeBound(bytesPerPixel * static_cast<uint32_t>(args.width) * 2 * args.fieldRows,
                                         args.width, args.fieldRows);
  DeinterlacePass& pass = AddDeinterlacePass(code);
  pass.mapKernel = kernel;
  pass.map = args;
  rounds_.Run(bands);
  if (mapFiltering) analysis_.FilterCombMap(args.map, analysis_.WorkMap(), args.width, 2 * args.fieldRows);
}

void IVTCFilter::SmartDeinterlaceRGB32(const WovenFields& f, int32_t width, int32_t fieldRows, uint8_t threshold,
                                       bool trilinear, bool mapFiltering) {
  uint8_t* const blend = outputPlanes_[kBlendImage][0];
  const int64_t blendPitch = outputPitch_[0], stride = ivtc::CombMapStride(width);
  uint8_t* const map = analysis_.CombMap();
  // The blend and the map in one pass, from the frame itself.
  uint8_t bands = rounds_.PlanComputeBound(uint64_t{4} * static_cast<uint32_t>(width) * 2 * fieldRows, width, fieldRows);
  const ivtc::BlendChoice choice = ivtc::ChooseCombBlend(caps_, trilinear);
  const bool isse = choice.path != BlendPath::Plain;
  DeinterlacePass& first = AddDeinterlacePass(
      trilinear ? (isse ? IVTCJob::BlendCombTrilinearIsse : IVTCJob::BlendCombTrilinearPlain)
                : (isse ? IVTCJob::BlendCombBilinearIsse : IVTCJob::BlendCombBilinearPlain));
  first.mapKernel = &ivtc::CombMapRgb32;
  first.map = {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], map, stride, width, fieldRows, threshold};
  first.blendKernel = choice.kernel;
  first.blend = {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], blend, blendPitch, 4 * width, fieldRows};
  rounds_.Run(bands);
  if (mapFiltering) analysis_.FilterCombMap(map, analysis_.WorkMap(), width, 2 * fieldRows);
  bands = rounds_.PlanComputeBound(FrameBytes(4 * width, fieldRows), width, fieldRows);
  DeinterlacePass& apply = AddDeinterlacePass(IVTCJob::ApplyMapRgb32);
  apply.applyKernel = &ivtc::ApplyMapRgb32;
  apply.apply = {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], blend, blendPitch, f.dst[0], f.dstPitch[0],
                 map, stride, width, width, fieldRows};
  rounds_.Run(bands);
}

void IVTCFilter::SmartDeinterlacePacked(bool uyvy, const WovenFields& f, int32_t width, int32_t fieldRows,
                                        uint8_t threshold, bool trilinear, bool mapFiltering,
                                        const AnalysisFields& analysis, bool yOnly) {
  uint8_t* const blend = outputPlanes_[kBlendImage][0];
  const int64_t blendPitch = outputPitch_[0], stride = ivtc::CombMapStride(width);
  uint8_t* const map = analysis_.CombMap();
  BlendFields(uyvy ? BlendLayout::Uyvy : BlendLayout::Yuyv, f.a[0], f.b[0], blend, width, fieldRows, f.aPitch[0],
              f.bPitch[0], blendPitch, trilinear, yOnly, true);
  if (yOnly)
    BuildCombMap(uyvy ? IVTCJob::CombMapUyvy : IVTCJob::CombMapYuyv,
                 uyvy ? &ivtc::CombMapUyvyLuma : &ivtc::CombMapYuyvLuma,
                 {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], map, stride, width, fieldRows, threshold}, mapFiltering);
  else
    BuildCombMap(IVTCJob::CombMapRgb32, &ivtc::CombMapRgb32,
                 {analysis.a, analysis.b, analysis.aPitch, analysis.bPitch, map, stride, width, fieldRows, threshold},
                 mapFiltering);
  const uint8_t bands = rounds_.PlanComputeBound(FrameBytes(4 * ((width + 1) / 2), fieldRows), width, fieldRows);
  DeinterlacePass& apply = AddDeinterlacePass(uyvy ? IVTCJob::ApplyMapUyvy : IVTCJob::ApplyMapYuyv);
  apply.applyKernel = &ivtc::ApplyMapPacked;
  apply.apply = {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], blend, blendPitch, f.dst[0], f.dstPitch[0],
                 map, stride, (width + 1) / 2, width, fieldRows};
  rounds_.Run(bands);
}

void IVTCFilter::SmartDeinterlaceYUYV(const WovenFields& frame, int32_t width, int32_t fieldRows, uint8_t threshold,
                                      bool trilinear, bool mapFiltering, const AnalysisFields& analysis,
                                      bool yOnly) {
  SmartDeinterlacePacked(false, frame, width, fieldRows, threshold, trilinear, mapFiltering, analysis, yOnly);
}

void IVTCFilter::SmartDeinterlaceUYVY(const WovenFields& frame, int32_t width, int32_t fieldRows, uint8_t threshold,
                                      bool trilinear, bool mapFiltering, const AnalysisFields& analysis,
                                      bool yOnly) {
  SmartDeinterlacePacked(true, frame, width, fieldRows, threshold, trilinear, mapFiltering, analysis, yOnly);
}

void IVTCFilter::SmartDeinterlacePlanar(const WovenFields& f, int32_t width, int32_t fieldRows, uint8_t threshold,
                                        bool trilinear, bool mapFiltering, const AnalysisFields& analysis,
                                        bool yOnly) {
  uint8_t* const* blend = outputPlanes_[kBlendImage];
  const int64_t stride = ivtc::CombMapStride(width);
  uint8_t* const map = analysis_.CombMap();
  // Chroma: half the luma's pixels (the last one alone when the width is odd), half its rows.
  const int32_t chromaWidth = (width + 1) / 2, chromaFieldRows = fieldRows / 2;
  BlendFields(BlendLayout::Plane, f.a[0], f.b[0], blend[0], width, fieldRows, f.aPitch[0], f.bPitch[0],
              outputPitch_[0], trilinear, false, true);
  if (!yOnly) {
    const uint8_t bands = rounds_.PlanMemoryBound(2 * BlendTraffic(chromaWidth, chromaFieldRows), chromaWidth,
                                          chromaFieldRows, false);
    for (int p = 1; p < 3; ++p)
      AddFieldBlend(BlendLayout::Plane, f.a[p], f.b[p], blend[p], chromaWidth, chromaFieldRows, f.aPitch[p],
                    f.bPitch[p], outputPitch_[p], trilinear, false, true);
    rounds_.Run(bands);
  }
  if (yOnly)
    BuildCombMap(IVTCJob::CombMapPlane, &ivtc::CombMapPlane,
                 {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], map, stride, width, fieldRows, threshold}, mapFiltering);
  else
    BuildCombMap(IVTCJob::CombMapRgb32, &ivtc::CombMapRgb32,
                 {analysis.a, analysis.b, analysis.aPitch, analysis.bPitch, map, stride, width, fieldRows, threshold},
                 mapFiltering);
  uint8_t bands = rounds_.PlanComputeBound(FrameBytes(width, fieldRows), width, fieldRows);
  DeinterlacePass& luma = AddDeinterlacePass(IVTCJob::ApplyMapLuma);
  luma.applyKernel = &ivtc::ApplyMapPlane;
  luma.apply = {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], blend[0], outputPitch_[0], f.dst[0], f.dstPitch[0],
                map, stride, width, width, fieldRows};
  rounds_.Run(bands);
  if (yOnly) {
    for (int p = 1; p < 3; ++p) {
      CopyField(f.a[p], f.aPitch[p], f.dst[p], f.dstPitch[p], chromaWidth, chromaFieldRows);
      CopyField(f.b[p], f.bPitch[p], f.dst[p] + f.dstPitch[p], f.dstPitch[p], chromaWidth, chromaFieldRows);
    }
    return;
  }
  bands = rounds_.PlanComputeBound(2 * FrameBytes(chromaWidth, chromaFieldRows), chromaWidth, chromaFieldRows);
  for (int p = 1; p < 3; ++p) {
    DeinterlacePass& chroma = AddDeinterlacePass(IVTCJob::ApplyMapChroma);
    chroma.applyKernel = &ivtc::ApplyMapChroma;
    chroma.apply = {f.a[p], f.b[p], f.aPitch[p], f.bPitch[p], blend[p], outputPitch_[p], f.dst[p], f.dstPitch[p],
                    map, stride, chromaWidth, width, chromaFieldRows};
  }
  rounds_.Run(bands);
}
