// IVTC's banded analysis passes: band planning, the job codes and their band
// kernels, the dispatchers, and the measurements of one frame.
#include <cstring>

#include "filters/ivtc/ivtc/ivtc_filter.h"

namespace {

using ivtc::Level;

const uint8_t* At(const uint8_t* p, int64_t offset) { return p + offset; }
uint8_t* At(uint8_t* p, int64_t offset) { return p + offset; }

uint8_t ByLevel(Level level, uint8_t plain, uint8_t isse, uint8_t sse2, uint8_t avx) {
  switch (level) {
    case Level::Avx: return avx;
    case Level::Sse2: return sse2;
    case Level::IntegerSse: return isse;
    default: return plain;
  }
}

// The level each code runs at.
Level LevelOfCode(uint8_t code) {
  switch (code) {
    case IVTCJob::YuyvToRgbSse2:
    case IVTCJob::UyvyToRgbSse2:
    case IVTCJob::CombSse2:
    case IVTCJob::SumSse2:
    case IVTCJob::SumHistogramSse2:
    case IVTCJob::SadSse2: return Level::Sse2;
    case IVTCJob::YuyvToRgbAvx:
    case IVTCJob::UyvyToRgbAvx:
    case IVTCJob::CombAvx:
    case IVTCJob::SumAvx:
    case IVTCJob::SumHistogramAvx:
    case IVTCJob::SadAvx: return Level::Avx;
    case IVTCJob::CombIsse:
    case IVTCJob::SumIsse:
    case IVTCJob::SumHistogramIsse:
    case IVTCJob::SadIssePairs:
    case IVTCJob::SadIsseSingle: return Level::IntegerSse;
    default: return Level::Plain;
  }
}

}  // namespace

uint8_t IVTCFilter::PlanSlices(int32_t width, int32_t rows, bool chromaHalfWidth, bool chromaHalfHeight) {
  return ::PlanSlices(slices_, threadsUsed_, threadsUsed_, width, rows, chromaHalfWidth ? 1 : 0,
                      chromaHalfHeight ? 1 : 0, RowRule::PackedRgb, 8);
}

IVTCFilter::PoolHold::PoolHold(IVTCFilter& filter) : filter_(filter), run_(filter.BeginPoolRun(filter.threadsUsed_)) {
  filter_.framePool_ = &run_;
}

IVTCFilter::PoolHold::~PoolHold() { filter_.framePool_ = nullptr; }

void IVTCFilter::RunBands(uint8_t code, uint8_t bands) {
  if (bands <= 1) {
    RunBand(code, 0);
  } else if (framePool_ != nullptr) {
    framePool_->Pass(code, bands);
  } else {
    for (int k = 0; k < bands; ++k) RunBand(code, k);
  }
}

void IVTCFilter::RunJob(ThreadJob* job) {
  if (job->code == 0 || job->code > IVTCJob::Last) return;
  JobOwner(job).RunBand(job->code, job->threadIndex);
}

void IVTCFilter::RunBand(uint8_t code, int k) {
  // A band works from its own copy of its record.
  const IVTCSlice band = slices_[k];
  const int32_t first = band.sourceFirstRow, end = band.sourceEndRow;
  const ivtc::LevelKernels& kernels = ivtc::KernelsOf(LevelOfCode(code));
  switch (code) {
    case IVTCJob::Planar420ToRgb:
      pass_.planarKernel(pass_.planar, first, end,
                         At(planarScratch_.get(), int64_t{ivtc::kPlanar420ScratchRows} * planarScratchStride_ * k),
                         planarScratchStride_, tables_);
      break;
    case IVTCJob::YuyvToRgbSse2:
    case IVTCJob::YuyvToRgbPlain:
    case IVTCJob::YuyvToRgbAvx:
    case IVTCJob::UyvyToRgbSse2:
    case IVTCJob::UyvyToRgbPlain:
    case IVTCJob::UyvyToRgbAvx: {
      const PackedPass& p = pass_.packed;
      const bool uyvy = code == IVTCJob::UyvyToRgbSse2 || code == IVTCJob::UyvyToRgbPlain ||
                        code == IVTCJob::UyvyToRgbAvx;
      (uyvy ? kernels.uyvyToRgb : kernels.yuyvToRgb)(At(p.src, first * p.srcPitch), p.srcPitch,
                                                     At(p.dst, first * p.dstPitch), p.dstPitch, p.width,
                                                     end - first, tables_);
      break;
    }
    case IVTCJob::ResampleHd:
      ivtc::ResampleHd(pass_.resample, first, end, band.sourceFirstChromaRow, band.sourceEndChromaRow);
      break;
    case IVTCJob::CombIsse:
    case IVTCJob::CombPlain:
    case IVTCJob::CombSse2:
    case IVTCJob::CombAvx:
      kernels.combDifference(pass_.comb, first, end);
      break;
    case IVTCJob::KeepPoints:
      ivtc::KeepCombPoints(pass_.filter, first, end);
      break;
    case IVTCJob::GrowPoints:
      ivtc::GrowCombPoints(pass_.filter, first, end);
      break;
    case IVTCJob::SumIsse:
    case IVTCJob::SumPlain:
    case IVTCJob::SumSse2:
    case IVTCJob::SumAvx:
      slices_[k].sums = kernels.mapSum(pass_.sums, first, end);
      break;
    case IVTCJob::SumHistogramIsse:
    case IVTCJob::SumHistogramPlain:
    case IVTCJob::SumHistogramSse2:
    case IVTCJob::SumHistogramAvx: {
      uint32_t* histogram = bandHistograms_.get() + 256 * k;
      std::memset(histogram, 0, 256 * sizeof(uint32_t));
      slices_[k].sums = kernels.mapSumHistogram(pass_.sums, first, end, histogram);
      break;
    }
    case IVTCJob::SadIssePairs:
    case IVTCJob::SadPlain:
    case IVTCJob::SadSse2:
    case IVTCJob::SadAvx:
    case IVTCJob::SadIsseSingle: {
      const SadPass& s = pass_.sad;
      const ivtc::FieldSadFn sad = code == IVTCJob::SadIsseSingle ? kernels.fieldSadSingle : kernels.fieldSad;
      for (int j = 0; j < s.count; ++j) {
        const SadPair& p = s.pairs[j];
        slices_[k].sad[j] = sad(p.x, p.xPitch, p.y, p.yPitch, s.width, first, end);
      }
      break;
    }
    default:  // codes of passes that do not run here
      break;
  }
}

ivtc::CombSums IVTCFilter::SumBands(uint8_t bands) const {
  ivtc::CombSums total{0, 0};
  for (int k = 0; k < bands; ++k) {
    total.differenceTotal += slices_[k].sums.differenceTotal;
    total.combSum += slices_[k].sums.combSum;
  }
  return total;
}


// --- Conversions

void IVTCFilter::ConvertPacked(bool uyvy, const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                               int64_t srcPitch, int64_t dstPitch) {
  const uint8_t bands = PlanSlices(width, height, true, false);
  pass_.packed = {src, srcPitch, dst, dstPitch, width};
  const Level level = ivtc::PackedToRgbLevel(caps_);
  const uint8_t code = uyvy ? ByLevel(level, IVTCJob::UyvyToRgbPlain, IVTCJob::UyvyToRgbPlain, IVTCJob::UyvyToRgbSse2,
                                      IVTCJob::UyvyToRgbAvx)
                            : ByLevel(level, IVTCJob::YuyvToRgbPlain, IVTCJob::YuyvToRgbPlain, IVTCJob::YuyvToRgbSse2,
                                      IVTCJob::YuyvToRgbAvx);
  RunBands(code, bands);
}

void IVTCFilter::ConvertYUYVToRGB32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                    int64_t srcPitch, int64_t dstPitch) {
  ConvertPacked(false, src, dst, width, height, srcPitch, dstPitch);
}

void IVTCFilter::ConvertUYVYToRGB32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                                    int64_t srcPitch, int64_t dstPitch) {
  ConvertPacked(true, src, dst, width, height, srcPitch, dstPitch);
}

// Each band up-samples its rows and converts them while they are at hand: the
// YUYV rows in between never leave the band's scratch.
void IVTCFilter::Convert420ToRGB32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* dst, int32_t width,
                                   int32_t height, int64_t yPitch, int64_t uPitch, int64_t vPitch, int64_t dstPitch) {
  const uint8_t bands = PlanSlices(width, height, true, true);
  pass_.planar = {y, u, v, yPitch, uPitch, vPitch, dst, dstPitch, width, height};
  pass_.planarKernel = ivtc::KernelsOf(ivtc::PackedToRgbLevel(caps_)).planar420ToRgb;
  RunBands(IVTCJob::Planar420ToRgb, bands);
}

void IVTCFilter::ResampleHD(const uint8_t* y, const uint8_t* u, const uint8_t* v, int64_t yPitch, int64_t uPitch,
                            int64_t vPitch) {
  // Bands of field rows, each writing both rows of its fields.
  const uint8_t bands = PlanSlices(ivtc::kHdWidth, ivtc::kHdHeight / 2, true, true);
  pass_.resample = {{y, u, v},
                    {yPitch, uPitch, vPitch},
                    {hdPlane_[0], hdPlane_[1], hdPlane_[2]},
                    {kHdLumaPitch, kHdChromaPitch, kHdChromaPitch},
                    hdMaps_.get()};
  RunBands(IVTCJob::ResampleHd, bands);
}

// --- Comb measurements

void IVTCFilter::FilterCombMap(uint8_t* map, uint8_t* work, int32_t width, int32_t rows) {
  pass_.filter = {map, work, ivtc::CombMapStride(width), width, rows};
  // The grow step reads the kept points of the rows around its own, so every band's keep step comes first.
  RunBands(IVTCJob::KeepPoints, PlanSlices(width, rows, false, false));
  RunBands(IVTCJob::GrowPoints, PlanSlices(width, rows, false, false));
}

namespace {
uint8_t CombCode(Level level) {
  return ByLevel(level, IVTCJob::CombPlain, IVTCJob::CombIsse, IVTCJob::CombSse2, IVTCJob::CombAvx);
}
}  // namespace

uint32_t IVTCFilter::MeasureFrameComb(const uint8_t* fieldA, const uint8_t* fieldB, uint8_t* masked, uint8_t* diff,
                                      uint8_t* map, uint8_t* work, uint32_t (&cumulative)[256], int32_t width,
                                      int32_t fieldRows, int64_t aPitch, int64_t bPitch, int64_t diffPitch,
                                      int64_t maskedPitch, uint32_t* combSum, uint8_t threshold) {
  const int64_t stride = ivtc::CombMapStride(width);
  pass_.comb = {fieldA, fieldB, aPitch, bPitch, map, stride, diff, diffPitch, width, fieldRows, threshold};
  RunBands(CombCode(ivtc::CombDifferenceLevel(caps_, width)), PlanSlices(width, fieldRows, false, false));
  FilterCombMap(map, work, width, 2 * fieldRows);

  const uint8_t bands = PlanSlices(width, fieldRows, false, false);
  pass_.sums = {diff, diffPitch, map, stride, masked, maskedPitch, width};
  const Level level = ivtc::MapSumLevel(caps_, width);
  RunBands(ByLevel(level, IVTCJob::SumHistogramPlain, IVTCJob::SumHistogramIsse, IVTCJob::SumHistogramSse2,
                   IVTCJob::SumHistogramAvx),
           bands);
  uint32_t histogram[256] = {};
  for (int k = 0; k < bands; ++k) {
    const uint32_t* counts = bandHistograms_.get() + 256 * k;
    for (int v = 0; v < 256; ++v) histogram[v] += counts[v];
  }
  uint32_t above = 0;
  for (int v = 255; v >= 0; --v) cumulative[v] = above += histogram[v];
  const ivtc::CombSums sums = SumBands(bands);
  *combSum = sums.combSum;
  return sums.differenceTotal;
}

uint32_t IVTCFilter::MeasureFieldMatch(const uint8_t* fieldA, const uint8_t* fieldB, uint8_t* diff, uint8_t* map,
                                       uint8_t* work, int32_t width, int32_t fieldRows, int64_t aPitch,
                                       int64_t bPitch, int64_t diffPitch, uint32_t* combSum, uint8_t threshold) {
  const int64_t stride = ivtc::CombMapStride(width);
  pass_.comb = {fieldA, fieldB, aPitch, bPitch, map, stride, diff, diffPitch, width, fieldRows, threshold};
  RunBands(CombCode(ivtc::CombDifferenceLevel(caps_, width)), PlanSlices(width, fieldRows, false, false));
  FilterCombMap(map, work, width, 2 * fieldRows);

  const uint8_t bands = PlanSlices(width, fieldRows, false, false);
  pass_.sums = {diff, diffPitch, map, stride, nullptr, 0, width};
  RunBands(ByLevel(ivtc::MapSumLevel(caps_, width), IVTCJob::SumPlain, IVTCJob::SumIsse, IVTCJob::SumSse2,
                   IVTCJob::SumAvx),
           bands);
  const ivtc::CombSums sums = SumBands(bands);
  *combSum = sums.combSum;
  return sums.differenceTotal;
}

void IVTCFilter::FieldSads(int32_t fieldRows, uint32_t* sums) {
  const int32_t width = pass_.sad.width;
  const uint8_t bands = PlanSlices(width, fieldRows, false, false);
  const Level level = ivtc::FieldSadLevel(caps_, width);
  const uint8_t isse = width % 2 == 0 ? IVTCJob::SadIssePairs : IVTCJob::SadIsseSingle;
  RunBands(ByLevel(level, IVTCJob::SadPlain, isse, IVTCJob::SadSse2, IVTCJob::SadAvx), bands);
  for (int j = 0; j < pass_.sad.count; ++j) {
    sums[j] = 0;
    for (int k = 0; k < bands; ++k) sums[j] += slices_[k].sad[j];
  }
}

uint32_t IVTCFilter::FieldSad(const uint8_t* x, const uint8_t* y, int32_t width, int32_t fieldRows, int64_t xPitch,
                              int64_t yPitch) {
  pass_.sad = {{{x, y, xPitch, yPitch}}, 1, width};
  uint32_t sum = 0;
  FieldSads(fieldRows, &sum);
  return sum;
}

// --- One frame's analysis

IVTCFilter::Fields IVTCFilter::AnalysedFields(const AnalysisImage& image) const {
  const int32_t removed = linesRemoved_;
  return {At(image.rows, 2 * removed * image.pitch), image.pitch, image.width, (image.height - 4 * removed) / 2};
}

AnalysisImage IVTCFilter::PrepareAnalysis(const HostFrame& frame, int entry) {
  const ImageSide& s = desc_.source;
  const int32_t w = s.width[kPlaneY], h = s.height[kPlaneY];
  // Row 0 of the analysis is the host's last row of each plane.
  const auto lastRow = [&](int plane, int64_t pitch) {
    return static_cast<const uint8_t*>(frame.planes->data[plane]) + (s.height[plane] - 1) * pitch;
  };
  const FrameLayout& layout = *frame.layout;
  IVTCHistoryEntry& e = history_[entry];
  switch (desc_.sourceFamily) {
    case FormatFamily::Yuyv:
    case FormatFamily::Uyvy:
      ConvertPacked(desc_.sourceFamily == FormatFamily::Uyvy, lastRow(0, layout.pitch), e.image, w, h,
                    -layout.pitch, rgbPitch_);
      return {e.image, rgbPitch_, w, h};
    case FormatFamily::Planar420: {
      const uint8_t* y = lastRow(0, layout.pitch);
      const uint8_t* u = lastRow(1, layout.pitch2);
      const uint8_t* v = lastRow(2, layout.pitch3);
      Convert420ToRGB32(y, u, v, e.image, w, h, -layout.pitch, -layout.pitch2, -layout.pitch3, rgbPitch_);
      if (!hdMode_) return {e.image, rgbPitch_, w, h};
      ResampleHD(y, u, v, -layout.pitch, -layout.pitch2, -layout.pitch3);
      Convert420ToRGB32(hdPlane_[0], hdPlane_[1], hdPlane_[2], e.hdImage, ivtc::kHdWidth, ivtc::kHdHeight,
                        kHdLumaPitch, kHdChromaPitch, kHdChromaPitch, kHdRgbPitch);
      return {e.hdImage, kHdRgbPitch, ivtc::kHdWidth, ivtc::kHdHeight};
    }
    default:  // RGB32, measured where it is
      return {lastRow(0, layout.pitch), -layout.pitch, w, h};
  }
}

FrameMeasures IVTCFilter::MeasureFrame(const AnalysisImage& image, int masked, uint32_t (&cumulative)[256]) {
  const Fields f = AnalysedFields(image);
  FrameMeasures m{};
  m.differenceTotal =
      MeasureFrameComb(f.bottom, f.bottom + f.pitch, masked_[masked].get(), general_.get(), maps_[0].get(),
                       maps_[1].get(), cumulative, f.width, f.fieldRows, f.pitch, f.pitch, DiffPitch(), MaskedPitch(),
                       &m.combSum, params_.telecineThreshold);
  return m;
}

PairMeasures IVTCFilter::MeasurePair(const AnalysisImage& earlier, const AnalysisImage& later, int maskedEarlier,
                                     int maskedLater) {
  const Fields e = AnalysedFields(earlier), l = AnalysedFields(later);
  // The first field of the earlier frame with the second of the later: bottom
  // then top under normal polarity; the roles swap with it inverted.
  const bool inverted = params_.invertPolarity != 0;
  const Fields& bottomOf = inverted ? l : e;
  const Fields& topOf = inverted ? e : l;
  PairMeasures m{};
  m.differenceTotal = MeasureFieldMatch(bottomOf.bottom, topOf.bottom + topOf.pitch, general_.get(), maps_[0].get(),
                                        maps_[1].get(), e.width, e.fieldRows, bottomOf.pitch, topOf.pitch,
                                        DiffPitch(), &m.combSum, params_.telecineThreshold);
  // The three SADs read only: one pass makes them all.
  pass_.sad = {{{e.bottom, l.bottom, e.pitch, l.pitch},
                {e.bottom + e.pitch, l.bottom + l.pitch, e.pitch, l.pitch},
                {masked_[maskedEarlier].get(), masked_[maskedLater].get(), MaskedPitch(), MaskedPitch()}},
               3,
               e.width};
  uint32_t sads[3];
  FieldSads(e.fieldRows, sads);
  m.bottomSad = sads[0];
  m.topSad = sads[1];
  m.maskSad = sads[2];
  return m;
}
