/*
 * Rebuilds a frame from two fields, either by blending all of it or by taking blended samples only
 * where a comb map marks them. A method plans the number of bands, queues passes in passes_ and
 * calls Run; RunBand then executes the queued kernels on one band's rows. The smart paths fill the
 * blend buffer and the comb map first and apply them in a later round, which reads both. Start has
 * to succeed before Smart, as the blend planes are null until then, and it also stores the CPU
 * capabilities by which kernels are chosen.
 */
#include "filters/ivtc/ivtc/ivtc_deinterlace.h"

#include "filters/ivtc/ivtc/ivtc_jobs.h"
#include "frame/row_helpers.h"

namespace ivtc {

namespace {

// The path decides first, and the layout matters only when no SIMD case matches. The code labels
// the job and lets it through RunBand; the kernel itself comes from the pass, so the two must be
// derived from the same choice.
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

// The two range tests depend on the order of the IVTCJob enumerators, and the AVX codes are tested
// by themselves. A new deinterlacing code outside these ranges has to be added here, or RunBand
// returns without doing its work.
bool IsDeinterlaceCode(uint8_t code) {
  return (code >= IVTCJob::TrilinearRgb32Plain && code <= IVTCJob::BilinearPlanePlain) ||
         (code >= IVTCJob::CombMapRgb32 && code <= IVTCJob::ApplyMapChroma) || code == IVTCJob::TrilinearAvx ||
         code == IVTCJob::BilinearAvx;
}

// Bytes of a row of `width` pixels (a plane: bytes).
int32_t RowBytesOf(BlendLayout layout, int32_t width) {
  // Packed 4:2:2 stores two pixels in 4 bytes, so an odd width rounds up to a whole pair: width 5
  // gives 3 pairs, 12 bytes.
  switch (layout) {
    case BlendLayout::Rgb32: return 4 * width;
    case BlendLayout::Yuyv:
    case BlendLayout::Uyvy: return 4 * ((width + 1) / 2);
    default: return width;
  }
}

// Widening to 64 bits before the multiplication keeps large frames from overflowing. A row of 7680
// bytes with 540 field rows gives 7680 * 1080 = 8294400.
uint64_t FrameBytes(int32_t rowBytes, int32_t fieldRows) {
  return uint64_t{static_cast<uint32_t>(rowBytes)} * static_cast<uint32_t>(2 * fieldRows);
}

// A blend reads a frame's worth of fields and writes one; the passes of
// smart deinterlacing work on every byte they write.
uint64_t BlendTraffic(int32_t rowBytes, int32_t fieldRows) { return 2 * FrameBytes(rowBytes, fieldRows); }

}  // namespace

// One allocation holds the planes back to back, each starting where the aligned size of the one
// before ends. The old buffer is released first, so a failed call leaves no frame at all. The
// member arrays limit planes to 3.
bool OwnFrame::Allocate(const ImageSide& source, int planes) {
  Free();
  int64_t bytes = 0;
  for (int p = 0; p < planes; ++p) {
    pitch_[p] = source.alignedRowBytes[p];
    bytes += source.alignedPlaneSize[p];
  }
  bytes_ = AllocateAligned(bytes);
  uint8_t* at = bytes_.get();
  // On a failed allocation the loop body never runs, and the plane pointers stay null as Free left
  // them.
  for (int p = 0; p < planes && at != nullptr; ++p) {
    plane_[p] = at;
    at += source.alignedPlaneSize[p];
  }
  return bytes_ != nullptr;
}

void OwnFrame::Free() {
  bytes_.reset();
  for (uint8_t*& p : plane_) p = nullptr;
}

bool Deinterlacing::Start(const CpuCaps& caps, const ImageSide& source, int planes) {
  caps_ = caps;
  return blend_.Allocate(source, planes);
}

void Deinterlacing::Free() { blend_.Free(); }

// The index returned by Add ties the queued job to its slot in passes_. Clearing the slot matters
// because slots are reused from round to round: a kernel pointer left from an earlier pass would
// run again in RunBand. The caller fills the returned pass before Run.
Deinterlacing::Pass& Deinterlacing::AddPass(uint8_t code) {
  Pass& pass = passes_[rounds_.Add(code, *this)];
  pass = Pass{};
  return pass;
}

// k selects the band and i the pass slot. The kernels get the arguments of the whole image plus
// the band's row range, so bands share one Pass and only read it. A null kernel is skipped, which
// lets one pass carry a map and a blend together.
void Deinterlacing::RunBand(uint8_t code, int k, int i) {
  if (!IsDeinterlaceCode(code)) return;
  const BandRecord band = rounds_.Band(k);
  const int32_t first = band.sourceFirstRow, end = band.sourceEndRow;
  const Pass& pass = passes_[i];
  if (pass.mapKernel != nullptr) pass.mapKernel(pass.map, first, end);
  if (pass.blendKernel != nullptr) pass.blendKernel(pass.blend, first, end);
  if (pass.applyKernel != nullptr) pass.applyKernel(pass.apply, first, end);
}

// --- Field blends

void Deinterlacing::AddFieldBlend(BlendLayout layout, const FieldBlendJob& j) {
  const BlendChoice choice = ChooseFieldBlend(caps_, layout, j.width, j.trilinear, j.lumaOnly, j.alignedTarget);
  Pass& pass = AddPass(BlendCode(layout, choice.path, j.trilinear, j.lumaOnly));
  pass.blendKernel = choice.kernel;
  pass.blend = {j.a, j.b, j.aPitch, j.bPitch, j.dst, j.dstPitch, RowBytesOf(layout, j.width), j.fieldRows};
}

void Deinterlacing::BlendFields(BlendLayout layout, const FieldBlendJob& j) {
  const bool packed = layout == BlendLayout::Yuyv || layout == BlendLayout::Uyvy;
  // The band count comes from bytes moved, not samples computed: the blends are planned as memory
  // bound, the map and apply passes as compute bound.
  const uint8_t bands =
      rounds_.PlanMemoryBound(BlendTraffic(RowBytesOf(layout, j.width), j.fieldRows), j.width, j.fieldRows, packed);
  AddFieldBlend(layout, j);
  rounds_.Run(bands);
}

// Works on a copy of the job because lumaOnly is cleared for planes and RGB32, where it has no
// meaning. For 4:2:0 one call blends one plane, with the width and rows given in the job.
void Deinterlacing::Blend(FormatFamily family, const FieldBlendJob& job) {
  FieldBlendJob j = job;
  switch (family) {
    case FormatFamily::Yuyv: return BlendFields(BlendLayout::Yuyv, j);
    case FormatFamily::Uyvy: return BlendFields(BlendLayout::Uyvy, j);
    case FormatFamily::Planar420: j.lumaOnly = false; return BlendFields(BlendLayout::Plane, j);
    default: j.lumaOnly = false; return BlendFields(BlendLayout::Rgb32, j);
  }
}

// --- Smart deinterlacing

void Deinterlacing::Smart(FormatFamily family, const FieldPair& fields, const SmartJob& job,
                          const AnalysisPair& analysis) {
  switch (family) {
    case FormatFamily::Yuyv: return SmartPacked(false, fields, job, analysis);
    case FormatFamily::Uyvy: return SmartPacked(true, fields, job, analysis);
    case FormatFamily::Planar420: return SmartPlanar(fields, job, analysis);
    default: return SmartRgb32(fields, job);
  }
}

void Deinterlacing::BuildCombMap(uint8_t code, CombMapFn kernel, const CombMapArgs& args, bool mapFiltering) {
  // Samples tested: every byte of RGB32 pixels, one a pixel of luma.
  const uint64_t bytesPerPixel = kernel == &CombMapRgb32 ? 4 : 1;
  // The first factor is 64 bits wide, so the whole product is. An RGB32 map of 720 pixels and 240
  // field rows counts 4 * 720 * 2 * 240 = 1382400 samples, a luma map a quarter of that.
  const uint8_t bands = rounds_.PlanComputeBound(
      bytesPerPixel * static_cast<uint32_t>(args.width) * 2 * args.fieldRows, args.width, args.fieldRows);
  Pass& pass = AddPass(code);
  pass.mapKernel = kernel;
  pass.map = args;
  rounds_.Run(bands);
  // Filtering comes after the round, not inside a band, because it takes the map of the full
  // frame, 2 * fieldRows rows.
  if (mapFiltering) analysis_.FilterCombMap(args.map, analysis_.WorkMap(), args.width, 2 * args.fieldRows);
}

void Deinterlacing::SmartRgb32(const FieldPair& f, const SmartJob& j) {
  const int32_t width = j.width, fieldRows = j.fieldRows;
  uint8_t* const blend = blend_.Plane(0);
  const int64_t blendPitch = blend_.Pitch(0), stride = CombMapStride(width);
  uint8_t* const map = analysis_.CombMap();
  // The blend and the map in one pass, from the frame itself.
  uint8_t bands =
      rounds_.PlanComputeBound(uint64_t{4} * static_cast<uint32_t>(width) * 2 * fieldRows, width, fieldRows);
  // Map and blend can share a pass since both read only the source fields and write to separate
  // buffers.
  const BlendChoice choice = ChooseCombBlend(caps_, j.trilinear);
  const bool isse = choice.path != BlendPath::Plain;
  Pass& first = AddPass(j.trilinear ? (isse ? IVTCJob::BlendCombTrilinearIsse : IVTCJob::BlendCombTrilinearPlain)
                                    : (isse ? IVTCJob::BlendCombBilinearIsse : IVTCJob::BlendCombBilinearPlain));
  first.mapKernel = &CombMapRgb32;
  first.map = {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], map, stride, width, fieldRows, j.threshold};
  first.blendKernel = choice.kernel;
  first.blend = {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], blend, blendPitch, 4 * width, fieldRows};
  rounds_.Run(bands);
  if (j.mapFiltering) analysis_.FilterCombMap(map, analysis_.WorkMap(), width, 2 * fieldRows);
  // Applying needs a round of its own: the map may still change in the filter above, and that
  // works on the whole map.
  bands = rounds_.PlanComputeBound(FrameBytes(4 * width, fieldRows), width, fieldRows);
  Pass& apply = AddPass(IVTCJob::ApplyMapRgb32);
  apply.applyKernel = &ApplyMapRgb32;
  apply.apply = {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], blend, blendPitch, f.dst[0], f.dstPitch[0],
                 map, stride, width, width, fieldRows};
  rounds_.Run(bands);
}

void Deinterlacing::SmartPacked(bool uyvy, const FieldPair& f, const SmartJob& j, const AnalysisPair& analysis) {
  const int32_t width = j.width, fieldRows = j.fieldRows;
  uint8_t* const blend = blend_.Plane(0);
  const int64_t blendPitch = blend_.Pitch(0), stride = CombMapStride(width);
  uint8_t* const map = analysis_.CombMap();
  // The blend goes to the filter's own buffer, hence the final true for alignedTarget. yOnly is
  // passed as lumaOnly and also picks the map source below; the apply pass is the same either way.
  BlendFields(uyvy ? BlendLayout::Uyvy : BlendLayout::Yuyv,
              {f.a[0], f.b[0], blend, f.aPitch[0], f.bPitch[0], blendPitch, width, fieldRows, j.trilinear, j.yOnly,
               true});
  if (j.yOnly)
    BuildCombMap(uyvy ? IVTCJob::CombMapUyvy : IVTCJob::CombMapYuyv, uyvy ? &CombMapUyvyLuma : &CombMapYuyvLuma,
                 {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], map, stride, width, fieldRows, j.threshold},
                 j.mapFiltering);
  else
    BuildCombMap(IVTCJob::CombMapRgb32, &CombMapRgb32,
                 {analysis.a, analysis.b, analysis.aPitch, analysis.bPitch, map, stride, width, fieldRows,
                  j.threshold},
                 j.mapFiltering);
  const uint8_t bands = rounds_.PlanComputeBound(FrameBytes(4 * ((width + 1) / 2), fieldRows), width, fieldRows);
  // Both byte orders use one kernel and differ only in the job code. It is given pixel pairs and
  // map columns separately: width 5 means 3 pairs against 5 columns.
  Pass& apply = AddPass(uyvy ? IVTCJob::ApplyMapUyvy : IVTCJob::ApplyMapYuyv);
  apply.applyKernel = &ApplyMapPacked;
  apply.apply = {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], blend, blendPitch, f.dst[0], f.dstPitch[0],
                 map, stride, (width + 1) / 2, width, fieldRows};
  rounds_.Run(bands);
}

void Deinterlacing::SmartPlanar(const FieldPair& f, const SmartJob& j, const AnalysisPair& analysis) {
  const int32_t width = j.width, fieldRows = j.fieldRows;
  uint8_t* const blend[3] = {blend_.Plane(0), blend_.Plane(1), blend_.Plane(2)};
  const int64_t stride = CombMapStride(width);
  uint8_t* const map = analysis_.CombMap();
  // Chroma: half the luma's pixels (the last one alone when the width is odd), half its rows.
  const int32_t chromaWidth = (width + 1) / 2, chromaFieldRows = fieldRows / 2;
  BlendFields(BlendLayout::Plane, {f.a[0], f.b[0], blend[0], f.aPitch[0], f.bPitch[0], blend_.Pitch(0), width,
                                   fieldRows, j.trilinear, false, true});
  // With yOnly the chroma planes of the blend buffer are left unwritten, which is fine only
  // because that path returns before the chroma apply pass. Otherwise both planes go into one
  // round, so the traffic is doubled.
  if (!j.yOnly) {
    const uint8_t bands = rounds_.PlanMemoryBound(2 * BlendTraffic(chromaWidth, chromaFieldRows), chromaWidth,
                                                  chromaFieldRows, false);
    for (int p = 1; p < 3; ++p)
      AddFieldBlend(BlendLayout::Plane, {f.a[p], f.b[p], blend[p], f.aPitch[p], f.bPitch[p], blend_.Pitch(p),
                                         chromaWidth, chromaFieldRows, j.trilinear, false, true});
    rounds_.Run(bands);
  }
  if (j.yOnly)
    BuildCombMap(IVTCJob::CombMapPlane, &CombMapPlane,
                 {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], map, stride, width, fieldRows, j.threshold},
                 j.mapFiltering);
  else
    BuildCombMap(IVTCJob::CombMapRgb32, &CombMapRgb32,
                 {analysis.a, analysis.b, analysis.aPitch, analysis.bPitch, map, stride, width, fieldRows,
                  j.threshold},
                 j.mapFiltering);
  // Luma is applied at one map column per byte, so plane width and map width are equal here.
  uint8_t bands = rounds_.PlanComputeBound(FrameBytes(width, fieldRows), width, fieldRows);
  Pass& luma = AddPass(IVTCJob::ApplyMapLuma);
  luma.applyKernel = &ApplyMapPlane;
  luma.apply = {f.a[0], f.b[0], f.aPitch[0], f.bPitch[0], blend[0], blend_.Pitch(0), f.dst[0], f.dstPitch[0],
                map, stride, width, width, fieldRows};
  rounds_.Run(bands);
  // Field A goes to the even output rows and field B to the odd ones, starting one pitch further
  // on. The output still needs this copy, as no other step on this path writes its chroma.
  if (j.yOnly) {
    for (int p = 1; p < 3; ++p) {
      CopyField(f.a[p], f.aPitch[p], f.dst[p], f.dstPitch[p], chromaWidth, chromaFieldRows);
      CopyField(f.b[p], f.bPitch[p], f.dst[p] + f.dstPitch[p], f.dstPitch[p], chromaWidth, chromaFieldRows);
    }
    return;
  }
  // Both chroma planes are counted in one plan. For 720 by 480 luma each has 360 bytes by 120
  // field rows, so the sum is 2 * 360 * 240 = 172800.
  bands = rounds_.PlanComputeBound(2 * FrameBytes(chromaWidth, chromaFieldRows), chromaWidth, chromaFieldRows);
  for (int p = 1; p < 3; ++p) {
    Pass& chroma = AddPass(IVTCJob::ApplyMapChroma);
    chroma.applyKernel = &ApplyMapChroma;
    // The map keeps its luma resolution, so the kernel receives the luma width beside the chroma
    // width, while the row count is that of a chroma field.
    chroma.apply = {f.a[p], f.b[p], f.aPitch[p], f.bPitch[p], blend[p], blend_.Pitch(p), f.dst[p], f.dstPitch[p],
                    map, stride, chromaWidth, width, chromaFieldRows};
  }
  rounds_.Run(bands);
}

}  // namespace ivtc
