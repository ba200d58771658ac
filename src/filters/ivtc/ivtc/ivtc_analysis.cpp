// IVTC's banded analysis passes: the conversions into the analysis copy, the
// comb measurements and the SADs, and the measurements of one frame.
#include "filters/ivtc/ivtc/ivtc_analysis.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "filters/ivtc/ivtc/ivtc_jobs.h"

namespace ivtc {

namespace {

const uint8_t* At(const uint8_t* p, int64_t offset) { return p + offset; }
uint8_t* At(uint8_t* p, int64_t offset) { return p + offset; }

int64_t RoundUp64(int64_t n) { return (n + 63) & ~int64_t{63}; }

// Source rows of a step of the 4:2:0 conversion: a multiple of 4, few enough
// that the step's source rows are still at hand when the resample reads them.
constexpr int32_t kPlanarStepRows = 32;
// The first HD row (of n) whose source row, 2 map[i], is `row` or below it; n past the end.
int32_t FirstMappedAt(const int32_t* map, int32_t n, int32_t row, bool end) {
  if (end) return n;
  return static_cast<int32_t>(std::lower_bound(map, map + n, row, [](int32_t m, int32_t r) { return 2 * m < r; }) - map);
}

}  // namespace

Analysis::Analysis(Rounds& rounds) : rounds_(rounds), tables_(BuildYuvToRgbTables()) {
  BuildChromaWeightTables(chromaWeights_);
}

void Analysis::Free() {
  general_.reset();
  pairDiff_.reset();
  for (auto& b : maps_) b.reset();
  for (auto& b : masked_) b.reset();
  for (auto& b : images_) b.reset();
  for (auto& b : hdImages_) b.reset();
  hdPlanes_.reset();
  hdMaps_.reset();
  planarScratch_.reset();
  bandHistograms_.reset();
  std::memset(hdPlane_, 0, sizeof hdPlane_);
}

bool Analysis::Start(const AnalysisSetup& setup) {
  Free();
  setup_ = setup;
  const int32_t w = setup.width, h = setup.height;
  const bool hd = setup.hdMode;
  kernels_ = PickKernelTable(setup.caps, hd ? kHdWidth : w);
  plainKernels_ = PickKernelTable(CpuCaps{}, kernels_.width);
  rgbPitch_ = RoundUp64(int64_t{4} * w);
  const int64_t mapStride = CombMapStride(w);
  // The HD mode's 720x480 measurements go through the same buffers as the
  // frame's own, which a frame narrower or shorter than that leaves too small.
  const int64_t hdRows = hd ? kHdHeight : 0;
  const int64_t generalBytes = std::max(h * rgbPitch_, hdRows * kHdRgbPitch);
  const int64_t mapBytes = std::max(h * mapStride, hdRows * CombMapStride(kHdWidth));
  bool ok = true;
  const auto take = [&ok](AlignedBytes& b, int64_t bytes) {
    b = AllocateAligned(bytes);
    ok &= b != nullptr;
  };

  take(general_, generalBytes);
  take(maps_[0], mapBytes);
  take(maps_[1], mapBytes);
  // The pair measurement's own buffers are for the measured image alone.
  take(pairDiff_, hd ? hdRows * kHdRgbPitch : h * rgbPitch_);
  for (int k : {2, 3}) take(maps_[k], hd ? hdRows * CombMapStride(kHdWidth) : h * mapStride);
  for (auto& m : masked_) take(m, hd ? kHdRgbPitch * kHdHeight : h * rgbPitch_);
  if (setup.family != FormatFamily::Rgb)
    for (auto& image : images_) take(image, h * rgbPitch_);
  if (setup.family == FormatFamily::Planar420) {
    // One byte a chroma pair of the widest image a band converts.
    planarScratchStride_ = static_cast<int32_t>(RoundUp64(std::max(setup.chromaWidth, hd ? kHdWidth / 2 : 0)));
    take(planarScratch_, int64_t{kPlanar420ScratchRows} * planarScratchStride_ * setup.threadsUsed);
  }
  if (hd) {
    hdMaps_ = std::make_unique<HdIndexMaps>(BuildHdIndexMaps(w, h, setup.chromaWidth, setup.chromaHeight));
    const int64_t lumaBytes = kHdLumaPitch * kHdHeight, chromaBytes = kHdChromaPitch * kHdHeight / 2;
    take(hdPlanes_, lumaBytes + 2 * chromaBytes);
    if (hdPlanes_) {
      hdPlane_[0] = hdPlanes_.get();
      hdPlane_[1] = hdPlane_[0] + lumaBytes;
      hdPlane_[2] = hdPlane_[1] + chromaBytes;
    }
    for (auto& image : hdImages_) take(image, kHdRgbPitch * kHdHeight);
  }
  bandHistograms_.reset(new (std::nothrow) uint32_t[size_t{256} * setup.threadsUsed]);
  ok &= bandHistograms_ != nullptr;
  if (!ok) Free();
  return ok;
}

Analysis::Pass& Analysis::AddPass(uint8_t code) { return passes_[rounds_.Add(code, *this)]; }

void Analysis::RunBand(uint8_t code, int k, int i) {
  // A band works from its own copy of its record.
  const BandRecord band = rounds_.Band(k);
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
      rounds_.Band(k).sums[i] = pass.sumKernel(pass.sums, first, end);
      break;
    case IVTCJob::SumHistogramIsse:
    case IVTCJob::SumHistogramPlain:
    case IVTCJob::SumHistogramSse2:
    case IVTCJob::SumHistogramAvx: {
      uint32_t* histogram = bandHistograms_.get() + 256 * k;
      std::memset(histogram, 0, 256 * sizeof(uint32_t));
      rounds_.Band(k).sums[i] = pass.sumHistogramKernel(pass.sums, first, end, histogram);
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
        rounds_.Band(k).sad[j] = s.kernel(p.x, p.xPitch, p.y, p.yPitch, s.width, first, end);
      }
      break;
    }
    default:
      break;
  }
}

// --- Conversions

void Analysis::RunPlanarBand(const Pass& pass, int k, int32_t first, int32_t end) {
  uint8_t* scratch = At(planarScratch_.get(), int64_t{kPlanar420ScratchRows} * planarScratchStride_ * k);
  if (!pass.resampleWithPlanar) {
    pass.planarKernel(pass.planar, first, end, scratch, planarScratchStride_, tables_);
    return;
  }
  // Every HD row belongs to the step that holds its source rows (2m and 2m + 1
  // share a step, which starts on a multiple of 4); the first and last steps
  // of the frame take the map entries beyond them.
  const HdIndexMaps& maps = *pass.resample.maps;
  const ResampleHdFn resample = kernels_.resampleHd;
  const int32_t h = pass.planar.height;
  for (int32_t r0 = first; r0 < end; r0 += kPlanarStepRows) {
    const int32_t r1 = std::min(r0 + kPlanarStepRows, end);
    pass.planarKernel(pass.planar, r0, r1, scratch, planarScratchStride_, tables_);
    const auto rows = [&](const int32_t* map, int32_t n, int32_t from, int32_t to) {
      return std::pair{FirstMappedAt(map, n, from, false), FirstMappedAt(map, n, to, r1 == h)};
    };
    const auto [luma0, luma1] = rows(maps.fieldRow, kHdHeight / 2, r0, r1);
    const auto [chroma0, chroma1] = rows(maps.chromaFieldRow, kHdHeight / 4, r0 / 2, r1 / 2);
    resample(pass.resample, luma0, luma1, chroma0, chroma1);
  }
}

void Analysis::ConvertPacked(const PackedPass& pass, int32_t height, bool uyvy) {
  const uint8_t bands = rounds_.PlanAnalysis(pass.width, height, true, false);
  const PickedPass<PackedToRgbFn>& picked = uyvy ? kernels_.uyvyToRgb : kernels_.yuyvToRgb;
  PackedPass& p = AddPass(picked.code).packed;
  p = pass;
  p.kernel = picked.kernel;
  rounds_.Run(bands);
}

// Each band up-samples its rows and converts them while they are at hand: the
// plain member through the band's rows of the YUYV work image, the vector ones
// without it.
void Analysis::Convert420(const Planar420Args& args) {
  const uint8_t bands = rounds_.PlanAnalysis(args.width, args.height, true, true);
  AddPlanarPass(args);
  rounds_.Run(bands);
}

Analysis::Pass& Analysis::AddPlanarPass(const Planar420Args& args) {
  Pass& pass = AddPass(IVTCJob::Planar420ToRgb);
  pass.planar = args;
  pass.planar.weights = chromaWeights_;
  pass.planarKernel = kernels_.planar420ToRgb;
  pass.resampleWithPlanar = false;
  return pass;
}

void Analysis::ResampleHd(const Planes420& source) {
  // Bands of field rows, each writing both rows of its fields.
  const uint8_t bands = rounds_.PlanAnalysis(kHdWidth, kHdHeight / 2, true, true);
  AddPass(IVTCJob::ResampleHd).resample = ResampleArgsOf(source);
  rounds_.Run(bands);
}

ResampleArgs Analysis::ResampleArgsOf(const Planes420& s) const {
  return {{s.plane[0], s.plane[1], s.plane[2]},
          {s.pitch[0], s.pitch[1], s.pitch[2]},
          {hdPlane_[0], hdPlane_[1], hdPlane_[2]},
          {kHdLumaPitch, kHdChromaPitch, kHdChromaPitch},
          hdMaps_.get()};
}

// --- Comb measurements

void Analysis::FilterCombMap(uint8_t* map, uint8_t* work, int32_t width, int32_t rows) {
  CombMeasurement job{};
  job.comb.map = map;
  job.comb.width = width;
  job.comb.fieldRows = rows / 2;
  job.work = work;
  const uint8_t bands = AddFilterSteps(IVTCJob::KeepPoints, &job, 1);
  rounds_.Run(bands);
  AddFilterSteps(IVTCJob::GrowPoints, &job, 1);
  rounds_.Run(bands);
}

// The grow step reads the kept points of the rows around its own, so every
// band's keep step comes first; the steps are banded by field rows, as the
// sums after them, which read only their own band's rows of the map.
uint8_t Analysis::AddFilterSteps(uint8_t code, const CombMeasurement* jobs, int count) {
  const int32_t width = jobs[0].comb.width, fieldRows = jobs[0].comb.fieldRows;
  const uint8_t bands = rounds_.PlanAnalysis(width, fieldRows, false, false);
  for (int j = 0; j < count; ++j)
    AddPass(code).filter = {jobs[j].comb.map, jobs[j].work, CombMapStride(width), width, 2 * fieldRows};
  return bands;
}

void Analysis::MeasureCombs(CombMeasurement* jobs, int count, const SadPass* sads, uint32_t* sadSums,
                            uint32_t* cumulative) {
  const int32_t width = jobs[0].comb.width, fieldRows = jobs[0].comb.fieldRows;
  const int64_t stride = CombMapStride(width);
  // The comb map and the row differences.
  uint8_t bands = rounds_.PlanAnalysis(width, fieldRows, false, false);
  const KernelTable& kernels = KernelsFor(width);
  for (int j = 0; j < count; ++j) {
    Pass& pass = AddPass(kernels.comb.code);
    pass.comb = jobs[j].comb;
    pass.combKernel = kernels.comb.kernel;
  }
  rounds_.Run(bands);
  // Always filtered, whatever the settings: the keep steps, then a round of
  // the grow steps, the sums (each with its masked image and histogram when it
  // has one) and the SADs.
  bands = AddFilterSteps(IVTCJob::KeepPoints, jobs, count);
  rounds_.Run(bands);
  AddFilterSteps(IVTCJob::GrowPoints, jobs, count);
  for (int j = 0; j < count; ++j) {
    const CombArgs& c = jobs[j].comb;
    const bool histogram = jobs[j].masked != nullptr;
    Pass& pass = AddPass(histogram ? kernels.sumHistogram.code : kernels.sum.code);
    pass.sums = {c.diff, c.diffPitch, c.map, stride, jobs[j].masked, jobs[j].maskedPitch, width};
    pass.sumKernel = kernels.sum.kernel;
    pass.sumHistogramKernel = kernels.sumHistogram.kernel;
  }
  if (sads != nullptr) AddSadPass(*sads);
  rounds_.Run(bands);

  for (int j = 0; j < count; ++j) {
    jobs[j].sums = {0, 0};
    for (int k = 0; k < bands; ++k) {
      jobs[j].sums.differenceTotal += rounds_.Band(k).sums[count + j].differenceTotal;
      jobs[j].sums.combSum += rounds_.Band(k).sums[count + j].combSum;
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

void Analysis::AddSadPass(const SadPass& sads) {
  const PickedPass<FieldSadFn>& picked = KernelsFor(sads.width).sad;
  SadPass& pass = AddPass(picked.code).sad;
  pass = sads;
  pass.kernel = picked.kernel;
}

void Analysis::AddSads(uint8_t bands, int count, uint32_t* sums) const {
  for (int j = 0; j < count; ++j) {
    sums[j] = 0;
    for (int k = 0; k < bands; ++k) sums[j] += rounds_.Band(k).sad[j];
  }
}

void Analysis::MeasureComb(CombMeasurement& m, uint32_t (*cumulative)[256]) {
  MeasureCombs(&m, 1, nullptr, nullptr, m.masked != nullptr && cumulative != nullptr ? *cumulative : nullptr);
}

uint32_t Analysis::FieldSad(const SadPair& fields, int32_t width, int32_t fieldRows) {
  const uint8_t bands = rounds_.PlanAnalysis(width, fieldRows, false, false);
  AddSadPass({{fields}, 1, width, nullptr});
  rounds_.Run(bands);
  uint32_t sum = 0;
  AddSads(bands, 1, &sum);
  return sum;
}

// --- One frame's analysis

Analysis::Fields Analysis::AnalysedFields(const AnalysisImage& image) const {
  const int32_t removed = setup_.linesRemoved;
  return {At(image.rows, 2 * removed * image.pitch), image.pitch, image.width, (image.height - 4 * removed) / 2};
}

AnalysisImage Analysis::PrepareAnalysis(const HostFrame& frame, int entry) {
  const int32_t w = setup_.width, h = setup_.height;
  const FrameLayout& layout = *frame.layout;
  // Row 0 of the analysis is the host's last row of each plane.
  const auto lastRow = [&](int plane, int32_t rows, int64_t pitch) {
    return static_cast<const uint8_t*>(frame.planes->data[plane]) + (rows - 1) * pitch;
  };
  uint8_t* const image = images_[entry].get();
  switch (setup_.family) {
    case FormatFamily::Yuyv:
    case FormatFamily::Uyvy:
      ConvertPacked({lastRow(0, h, layout.pitch), -layout.pitch, image, rgbPitch_, w, nullptr}, h,
                    setup_.family == FormatFamily::Uyvy);
      return {image, rgbPitch_, w, h};
    case FormatFamily::Planar420: {
      const int32_t ch = setup_.chromaHeight;
      const Planes420 source{
          {lastRow(0, h, layout.pitch), lastRow(1, ch, layout.pitch2), lastRow(2, ch, layout.pitch3)},
          {-layout.pitch, -layout.pitch2, -layout.pitch3}};
      // In HD mode the measurements read the HD copy; the full-size one then
      // serves the output stage's deinterlacing alone, which only a separate
      // output has.
      if (setup_.hdMode && !setup_.separateOutput) {
        ResampleHd(source);
      } else {
        const uint8_t bands = rounds_.PlanAnalysis(w, h, true, true);
        Pass& pass = AddPlanarPass({source.plane[0], source.plane[1], source.plane[2], source.pitch[0],
                                    source.pitch[1], source.pitch[2], image, rgbPitch_, w, h, general_.get(),
                                    rgbPitch_, nullptr});
        if (setup_.hdMode) {
          // The resample reads only the source planes, which the conversion has
          // just read; the measurements read the HD copy, not this one.
          pass.resampleWithPlanar = true;
          pass.resample = ResampleArgsOf(source);
          pass.planarKernel = kernels_.planar420ToRgbStreamed;
        }
        rounds_.Run(bands);
      }
      if (!setup_.hdMode) return {image, rgbPitch_, w, h};
      uint8_t* const hdImage = hdImages_[entry].get();
      Convert420({hdPlane_[0], hdPlane_[1], hdPlane_[2], kHdLumaPitch, kHdChromaPitch, kHdChromaPitch, hdImage,
                  kHdRgbPitch, kHdWidth, kHdHeight, general_.get(), kHdRgbPitch, nullptr});
      return {hdImage, kHdRgbPitch, kHdWidth, kHdHeight};
    }
    default:  // RGB32, measured where it is
      return {lastRow(0, h, layout.pitch), -layout.pitch, w, h};
  }
}

CombMeasurement Analysis::FrameJob(const Fields& f, int masked) {
  return {{f.bottom, f.bottom + f.pitch, f.pitch, f.pitch, maps_[0].get(), CombMapStride(f.width), general_.get(),
           DiffPitch(), f.width, f.fieldRows, setup_.threshold},
          maps_[1].get(),
          masked_[masked].get(),
          MaskedPitch(),
          {}};
}

FrameMeasures Analysis::MeasureFrame(const AnalysisImage& image, int masked, uint32_t (&cumulative)[256]) {
  CombMeasurement job = FrameJob(AnalysedFields(image), masked);
  MeasureCombs(&job, 1, nullptr, nullptr, cumulative);
  return {job.sums.differenceTotal, job.sums.combSum};
}

// The frame's own measurement and its pairing with the earlier frame work in
// buffers of their own, so that each step of both shares a round of the pool.
NewestMeasures Analysis::MeasureNewest(const AnalysisImage& earlier, const AnalysisImage& later, int maskedEarlier,
                                       int maskedLater, uint32_t (&cumulative)[256]) {
  const Fields e = AnalysedFields(earlier), l = AnalysedFields(later);
  // The first field of the earlier frame with the second of the later: bottom
  // then top under normal polarity; the roles swap with it inverted.
  const Fields& bottomOf = setup_.invertPolarity ? l : e;
  const Fields& topOf = setup_.invertPolarity ? e : l;
  CombMeasurement jobs[2] = {
      FrameJob(l, maskedLater),
      {{bottomOf.bottom, topOf.bottom + topOf.pitch, bottomOf.pitch, topOf.pitch, maps_[2].get(),
        CombMapStride(e.width), pairDiff_.get(), DiffPitch(), e.width, e.fieldRows, setup_.threshold},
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

}  // namespace ivtc
