// IVTC's banded analysis passes: band planning, the job codes and their band
// kernels, the dispatchers, and the measurements of one frame.
#include <algorithm>
#include <cstring>
#include <utility>

#include "filters/ivtc/ivtc/ivtc_filter.h"

namespace {

const uint8_t* At(const uint8_t* p, int64_t offset) { return p + offset; }
uint8_t* At(uint8_t* p, int64_t offset) { return p + offset; }

}  // namespace

uint8_t IVTCFilter::PlanSlices(int32_t width, int32_t rows, bool chromaHalfWidth, bool chromaHalfHeight) {
  return ::PlanSlices(slices_, threadsUsed_, analysisBands_, width, rows, chromaHalfWidth ? 1 : 0,
                      chromaHalfHeight ? 1 : 0, RowRule::PackedRgb, 8);
}

IVTCFilter::PoolHold::PoolHold(IVTCFilter& filter) : filter_(filter), run_(filter.BeginPoolRun(filter.threadsUsed_)) {
  filter_.framePool_ = &run_;
}

IVTCFilter::PoolHold::~PoolHold() { filter_.framePool_ = nullptr; }

IVTCFilter::Pass& IVTCFilter::AddPass(uint8_t code) {
  roundCodes_[roundSize_] = code;
  return passes_[roundSize_++];
}

void IVTCFilter::RunRound(uint8_t bands) {
  if (bands <= 1) {
    RunRoundBand(roundCodes_[0], 0);
  } else if (framePool_ != nullptr) {
    framePool_->Pass(roundCodes_[0], bands);
  } else {
    for (int k = 0; k < bands; ++k) RunRoundBand(roundCodes_[0], k);
  }
  roundSize_ = 0;
}

void IVTCFilter::RunJob(ThreadJob* job) {
  if (job->code == 0 || job->code > IVTCJob::Last) return;
  JobOwner(job).RunRoundBand(job->code, job->threadIndex);
}

// Band k of every pass of the round, in the order they were added; a job
// whose code does not open the round runs that code alone.
void IVTCFilter::RunRoundBand(uint8_t code, int k) {
  if (roundSize_ == 0 || code != roundCodes_[0]) {
    RunBand(code, k, 0);
    return;
  }
  for (int i = 0; i < roundSize_; ++i) RunBand(roundCodes_[i], k, i);
}

void IVTCFilter::RunBand(uint8_t code, int k, int i) {
  // A band works from its own copy of its record.
  const IVTCSlice band = slices_[k];
  const int32_t first = band.sourceFirstRow, end = band.sourceEndRow;
  const Pass& pass = passes_[i];
  switch (code) {
    case IVTCJob::Planar420ToRgb:
      RunPlanarBand(pass, k, first, end);
      break;
    case IVTCJob::YuyvToRgbSse2:
    case IVTCJob::YuyvToRgbPlain:
    case IVTCJob::YuyvToRgbAvx:
    case IVTCJob::UyvyToRgbSse2:
    case IVTCJob::UyvyToRgbPlain:
    case IVTCJob::UyvyToRgbAvx: {
      const PackedPass& p = pass.packed;
      p.kernel(At(p.src, first * p.srcPitch), p.srcPitch, At(p.dst, first * p.dstPitch), p.dstPitch, p.width,
               end - first, tables_);
      break;
    }
    case IVTCJob::ResampleHd:
      kernels_.resampleHd(pass.resample, first, end, band.sourceFirstChromaRow, band.sourceEndChromaRow);
      break;
    case IVTCJob::CombIsse:
    case IVTCJob::CombPlain:
    case IVTCJob::CombSse2:
    case IVTCJob::CombAvx:
      pass.combKernel(pass.comb, first, end);
      break;
    // The filter's bands are those of the field rows of the sums that follow it.
    case IVTCJob::KeepPoints:
      kernels_.mapFilter.keep(pass.filter, 2 * first, 2 * end);
      break;
    case IVTCJob::GrowPoints:
      kernels_.mapFilter.grow(pass.filter, 2 * first, 2 * end);
      break;
    case IVTCJob::SumIsse:
    case IVTCJob::SumPlain:
    case IVTCJob::SumSse2:
    case IVTCJob::SumAvx:
      slices_[k].sums[i] = pass.sumKernel(pass.sums, first, end);
      break;
    case IVTCJob::SumHistogramIsse:
    case IVTCJob::SumHistogramPlain:
    case IVTCJob::SumHistogramSse2:
    case IVTCJob::SumHistogramAvx: {
      uint32_t* histogram = bandHistograms_.get() + 256 * k;
      std::memset(histogram, 0, 256 * sizeof(uint32_t));
      slices_[k].sums[i] = pass.sumHistogramKernel(pass.sums, first, end, histogram);
      break;
    }
    case IVTCJob::SadIssePairs:
    case IVTCJob::SadPlain:
    case IVTCJob::SadSse2:
    case IVTCJob::SadAvx:
    case IVTCJob::SadIsseSingle: {
      const SadPass& s = pass.sad;
      for (int j = 0; j < s.count; ++j) {
        const SadPair& p = s.pairs[j];
        slices_[k].sad[j] = s.kernel(p.x, p.xPitch, p.y, p.yPitch, s.width, first, end);
      }
      break;
    }
    default:
      RunDeinterlaceBand(code, first, end, i);
      break;
  }
}

// --- Conversions

namespace {
// Source rows of a step of the 4:2:0 conversion: a multiple of 4, few enough
// that the step's source rows are still at hand when the resample reads them.
constexpr int32_t kPlanarStepRows = 32;
// The first HD row (of n) whose source row, 2 map[i], is `row` or below it; n past the end.
int32_t FirstMappedAt(const int32_t* map, int32_t n, int32_t row, bool end) {
  if (end) return n;
  return static_cast<int32_t>(std::lower_bound(map, map + n, row, [](int32_t m, int32_t r) { return 2 * m < r; }) - map);
}
}  // namespace

void IVTCFilter::RunPlanarBand(const Pass& pass, int k, int32_t first, int32_t end) {
  uint8_t* scratch = At(planarScratch_.get(), int64_t{ivtc::kPlanar420ScratchRows} * planarScratchStride_ * k);
  if (!pass.resampleWithPlanar) {
    pass.planarKernel(pass.planar, first, end, scratch, planarScratchStride_, tables_);
    return;
  }
  // Every HD row belongs to the step that holds its source rows (2m and 2m + 1
  // share a step, which starts on a multiple of 4); the first and last steps
  // of the frame take the map entries beyond them.
  const ivtc::HdIndexMaps& maps = *pass.resample.maps;
  const ivtc::ResampleHdFn resample = kernels_.resampleHd;
  const int32_t h = pass.planar.height;
  for (int32_t r0 = first; r0 < end; r0 += kPlanarStepRows) {
    const int32_t r1 = std::min(r0 + kPlanarStepRows, end);
    pass.planarKernel(pass.planar, r0, r1, scratch, planarScratchStride_, tables_);
    const auto rows = [&](const int32_t* map, int32_t n, int32_t from, int32_t to) {
      return std::pair{FirstMappedAt(map, n, from, false), FirstMappedAt(map, n, to, r1 == h)};
    };
    const auto [luma0, luma1] = rows(maps.fieldRow, ivtc::kHdHeight / 2, r0, r1);
    const auto [chroma0, chroma1] = rows(maps.chromaFieldRow, ivtc::kHdHeight / 4, r0 / 2, r1 / 2);
    resample(pass.resample, luma0, luma1, chroma0, chroma1);
  }
}

void IVTCFilter::ConvertPacked(bool uyvy, const uint8_t* src, uint8_t* dst, int32_t width, int32_t height,
                               int64_t srcPitch, int64_t dstPitch) {
  const uint8_t bands = PlanSlices(width, height, true, false);
  const ivtc::PickedPass<ivtc::PackedToRgbFn>& picked = uyvy ? kernels_.uyvyToRgb : kernels_.yuyvToRgb;
  AddPass(picked.code).packed = {src, srcPitch, dst, dstPitch, width, picked.kernel};
  RunRound(bands);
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
// plain member through the band's rows of the YUYV work image, the vector ones
// without it.
void IVTCFilter::Convert420ToRGB32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* work,
                                   uint8_t* dst, int32_t width, int32_t height, int64_t yPitch, int64_t uPitch,
                                   int64_t vPitch, int64_t workPitch, int64_t dstPitch) {
  const uint8_t bands = PlanSlices(width, height, true, true);
  AddPlanarPass(y, u, v, work, dst, width, height, yPitch, uPitch, vPitch, workPitch, dstPitch);
  RunRound(bands);
}

void IVTCFilter::AddPlanarPass(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* work, uint8_t* dst,
                               int32_t width, int32_t height, int64_t yPitch, int64_t uPitch, int64_t vPitch,
                               int64_t workPitch, int64_t dstPitch) {
  Pass& pass = AddPass(IVTCJob::Planar420ToRgb);
  pass.planar = {y, u, v, yPitch, uPitch, vPitch, dst, dstPitch, width, height, work, workPitch, chromaWeights_};
  pass.planarKernel = kernels_.planar420ToRgb;
  pass.resampleWithPlanar = false;
}

void IVTCFilter::ResampleHD(const uint8_t* y, const uint8_t* u, const uint8_t* v, int64_t yPitch, int64_t uPitch,
                            int64_t vPitch) {
  // Bands of field rows, each writing both rows of its fields.
  const uint8_t bands = PlanSlices(ivtc::kHdWidth, ivtc::kHdHeight / 2, true, true);
  AddPass(IVTCJob::ResampleHd).resample = ResampleArgsOf(y, u, v, yPitch, uPitch, vPitch);
  RunRound(bands);
}

ivtc::ResampleArgs IVTCFilter::ResampleArgsOf(const uint8_t* y, const uint8_t* u, const uint8_t* v, int64_t yPitch,
                                              int64_t uPitch, int64_t vPitch) const {
  return {{y, u, v},
          {yPitch, uPitch, vPitch},
          {hdPlane_[0], hdPlane_[1], hdPlane_[2]},
          {kHdLumaPitch, kHdChromaPitch, kHdChromaPitch},
          hdMaps_.get()};
}

// --- Comb measurements

void IVTCFilter::FilterCombMap(uint8_t* map, uint8_t* work, int32_t width, int32_t rows) {
  CombJob job{};
  job.comb.map = map;
  job.comb.width = width;
  job.comb.fieldRows = rows / 2;
  job.work = work;
  FilterCombMaps(&job, 1);
}

void IVTCFilter::FilterCombMaps(const CombJob* jobs, int count) {
  const uint8_t bands = AddFilterSteps(IVTCJob::KeepPoints, jobs, count);
  RunRound(bands);
  AddFilterSteps(IVTCJob::GrowPoints, jobs, count);
  RunRound(bands);
}

// The grow step reads the kept points of the rows around its own, so every
// band's keep step comes first; the steps are banded by field rows, as the
// sums after them, which read only their own band's rows of the map.
uint8_t IVTCFilter::AddFilterSteps(uint8_t code, const CombJob* jobs, int count) {
  const int32_t width = jobs[0].comb.width, fieldRows = jobs[0].comb.fieldRows;
  const uint8_t bands = PlanSlices(width, fieldRows, false, false);
  for (int j = 0; j < count; ++j)
    AddPass(code).filter = {jobs[j].comb.map, jobs[j].work, ivtc::CombMapStride(width), width, 2 * fieldRows};
  return bands;
}

void IVTCFilter::MeasureCombs(CombJob* jobs, int count, const SadPass* sads, uint32_t* sadSums,
                              uint32_t* cumulative) {
  const int32_t width = jobs[0].comb.width, fieldRows = jobs[0].comb.fieldRows;
  const int64_t stride = ivtc::CombMapStride(width);
  // The comb map and the row differences.
  uint8_t bands = PlanSlices(width, fieldRows, false, false);
  const ivtc::KernelTable& kernels = KernelsFor(width);
  for (int j = 0; j < count; ++j) {
    Pass& pass = AddPass(kernels.comb.code);
    pass.comb = jobs[j].comb;
    pass.combKernel = kernels.comb.kernel;
  }
  RunRound(bands);
  // Always filtered, whatever the settings: the keep steps, then a round of
  // the grow steps, the sums (each with its masked image and histogram when it
  // has one) and the SADs.
  bands = AddFilterSteps(IVTCJob::KeepPoints, jobs, count);
  RunRound(bands);
  AddFilterSteps(IVTCJob::GrowPoints, jobs, count);
  for (int j = 0; j < count; ++j) {
    const ivtc::CombArgs& c = jobs[j].comb;
    const bool histogram = jobs[j].masked != nullptr;
    Pass& pass = AddPass(histogram ? kernels.sumHistogram.code : kernels.sum.code);
    pass.sums = {c.diff, c.diffPitch, c.map, stride, jobs[j].masked, jobs[j].maskedPitch, width};
    pass.sumKernel = kernels.sum.kernel;
    pass.sumHistogramKernel = kernels.sumHistogram.kernel;
  }
  if (sads != nullptr) AddSadPass(*sads);
  RunRound(bands);

  for (int j = 0; j < count; ++j) {
    jobs[j].sums = {0, 0};
    for (int k = 0; k < bands; ++k) {
      jobs[j].sums.differenceTotal += slices_[k].sums[count + j].differenceTotal;
      jobs[j].sums.combSum += slices_[k].sums[count + j].combSum;
    }
  }
  if (cumulative != nullptr) {
    uint32_t histogram[256] = {};
    for (int k = 0; k < bands; ++k) {
      const uint32_t* counts = bandHistograms_.get() + 256 * k;
      for (int v = 0; v < 256; ++v) histogram[v] += counts[v];
    }
    uint32_t above = 0;
    for (int v = 255; v >= 0; --v) cumulative[v] = above += histogram[v];
  }
  if (sads != nullptr) AddSads(bands, sads->count, sadSums);
}

void IVTCFilter::AddSadPass(const SadPass& sads) {
  const ivtc::PickedPass<ivtc::FieldSadFn>& picked = KernelsFor(sads.width).sad;
  SadPass& pass = AddPass(picked.code).sad;
  pass = sads;
  pass.kernel = picked.kernel;
}

void IVTCFilter::AddSads(uint8_t bands, int count, uint32_t* sums) const {
  for (int j = 0; j < count; ++j) {
    sums[j] = 0;
    for (int k = 0; k < bands; ++k) sums[j] += slices_[k].sad[j];
  }
}

uint32_t IVTCFilter::MeasureFrameComb(const uint8_t* fieldA, const uint8_t* fieldB, uint8_t* masked, uint8_t* diff,
                                      uint8_t* map, uint8_t* work, uint32_t (&cumulative)[256], int32_t width,
                                      int32_t fieldRows, int64_t aPitch, int64_t bPitch, int64_t diffPitch,
                                      int64_t maskedPitch, uint32_t* combSum, uint8_t threshold) {
  CombJob job{{fieldA, fieldB, aPitch, bPitch, map, ivtc::CombMapStride(width), diff, diffPitch, width, fieldRows,
               threshold},
              work,
              masked,
              maskedPitch,
              {}};
  MeasureCombs(&job, 1, nullptr, nullptr, cumulative);
  *combSum = job.sums.combSum;
  return job.sums.differenceTotal;
}

uint32_t IVTCFilter::MeasureFieldMatch(const uint8_t* fieldA, const uint8_t* fieldB, uint8_t* diff, uint8_t* map,
                                       uint8_t* work, int32_t width, int32_t fieldRows, int64_t aPitch,
                                       int64_t bPitch, int64_t diffPitch, uint32_t* combSum, uint8_t threshold) {
  CombJob job{{fieldA, fieldB, aPitch, bPitch, map, ivtc::CombMapStride(width), diff, diffPitch, width, fieldRows,
               threshold},
              work,
              nullptr,
              0,
              {}};
  MeasureCombs(&job, 1, nullptr, nullptr, nullptr);
  *combSum = job.sums.combSum;
  return job.sums.differenceTotal;
}

uint32_t IVTCFilter::FieldSad(const uint8_t* x, const uint8_t* y, int32_t width, int32_t fieldRows, int64_t xPitch,
                              int64_t yPitch) {
  const uint8_t bands = PlanSlices(width, fieldRows, false, false);
  AddSadPass({{{x, y, xPitch, yPitch}}, 1, width, nullptr});
  RunRound(bands);
  uint32_t sum = 0;
  AddSads(bands, 1, &sum);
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
      // In HD mode the measurements read the HD copy; the full-size one then
      // serves the output stage's deinterlacing alone, which only a separate
      // output has.
      if (hdMode_ && !separateOutput_) {
        ResampleHD(y, u, v, -layout.pitch, -layout.pitch2, -layout.pitch3);
      } else {
        const uint8_t bands = PlanSlices(w, h, true, true);
        AddPlanarPass(y, u, v, general_.get(), e.image, w, h, -layout.pitch, -layout.pitch2, -layout.pitch3, rgbPitch_,
                      rgbPitch_);
        if (hdMode_) {
          // The resample reads only the source planes, which the conversion has
          // just read; the measurements read the HD copy, not this one.
          Pass& pass = passes_[roundSize_ - 1];
          pass.resampleWithPlanar = true;
          pass.resample = ResampleArgsOf(y, u, v, -layout.pitch, -layout.pitch2, -layout.pitch3);
          pass.planarKernel = kernels_.planar420ToRgbStreamed;
        }
        RunRound(bands);
      }
      if (!hdMode_) return {e.image, rgbPitch_, w, h};
      Convert420ToRGB32(hdPlane_[0], hdPlane_[1], hdPlane_[2], general_.get(), e.hdImage, ivtc::kHdWidth,
                        ivtc::kHdHeight, kHdLumaPitch, kHdChromaPitch, kHdChromaPitch, kHdRgbPitch, kHdRgbPitch);
      return {e.hdImage, kHdRgbPitch, ivtc::kHdWidth, ivtc::kHdHeight};
    }
    default:  // RGB32, measured where it is
      return {lastRow(0, layout.pitch), -layout.pitch, w, h};
  }
}

IVTCFilter::CombJob IVTCFilter::FrameJob(const Fields& f, int masked) {
  return {{f.bottom, f.bottom + f.pitch, f.pitch, f.pitch, maps_[0].get(), ivtc::CombMapStride(f.width),
           general_.get(), DiffPitch(), f.width, f.fieldRows, params_.telecineThreshold},
          maps_[1].get(),
          masked_[masked].get(),
          MaskedPitch(),
          {}};
}

FrameMeasures IVTCFilter::MeasureFrame(const AnalysisImage& image, int masked, uint32_t (&cumulative)[256]) {
  CombJob job = FrameJob(AnalysedFields(image), masked);
  MeasureCombs(&job, 1, nullptr, nullptr, cumulative);
  return {job.sums.differenceTotal, job.sums.combSum};
}

// The frame's own measurement and its pairing with the earlier frame work in
// buffers of their own, so that each step of both shares a round of the pool.
NewestMeasures IVTCFilter::MeasureNewest(const AnalysisImage& earlier, const AnalysisImage& later, int maskedEarlier,
                                         int maskedLater, uint32_t (&cumulative)[256]) {
  const Fields e = AnalysedFields(earlier), l = AnalysedFields(later);
  // The first field of the earlier frame with the second of the later: bottom
  // then top under normal polarity; the roles swap with it inverted.
  const bool inverted = params_.invertPolarity != 0;
  const Fields& bottomOf = inverted ? l : e;
  const Fields& topOf = inverted ? e : l;
  CombJob jobs[2] = {
      FrameJob(l, maskedLater),
      {{bottomOf.bottom, topOf.bottom + topOf.pitch, bottomOf.pitch, topOf.pitch, maps_[2].get(),
        ivtc::CombMapStride(e.width), pairDiff_.get(), DiffPitch(), e.width, e.fieldRows, params_.telecineThreshold},
       maps_[3].get(),
       nullptr,
       0,
       {}}};
  // The SADs read the masked image of the later frame after each band's sums wrote its rows of it.
  const SadPass sads{{{e.bottom, l.bottom, e.pitch, l.pitch},
                      {e.bottom + e.pitch, l.bottom + l.pitch, e.pitch, l.pitch},
                      {masked_[maskedEarlier].get(), masked_[maskedLater].get(), MaskedPitch(), MaskedPitch()}},
                     3,
                     e.width,
                     nullptr};
  uint32_t sadSums[3];
  MeasureCombs(jobs, 2, &sads, sadSums, cumulative);
  NewestMeasures m{};
  m.frame = {jobs[0].sums.differenceTotal, jobs[0].sums.combSum};
  m.pair = {jobs[1].sums.differenceTotal, jobs[1].sums.combSum, sadSums[1], sadSums[0], sadSums[2]};
  return m;
}
