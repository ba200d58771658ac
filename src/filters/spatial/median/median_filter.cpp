#include "filters/spatial/median/median_filter.h"

#include <algorithm>
#include <cstring>

#include "filters/spatial/median/median_dialog.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace median {
namespace {

int64_t Round64(int64_t v) { return (v + 63) & ~int64_t{63}; }

}  // namespace

MedianFilter::MedianFilter(const MedianFilter& other)
    : PooledFilter<MedianFilter>(other), caps_(other.caps_), params_(other.params_) {}

MedianFilter::~MedianFilter() = default;

bool MedianFilter::Init() {
  caps_ = CpuCaps::FromFlags(CpuFeatures(), false);
  return true;
}

// Every 8-bit format of the host.
uint32_t MedianFilter::NegotiateFormat() {
  if (!AcceptSource(Formats::FieldFormats8())) return NegotiationFlags::Refuse;
  NegotiateSameLayout(desc_);
  // Packed frames are split into planes and merged back in place; planes are
  // filtered from the source into a separate destination.
  uint32_t flags = NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
  if (!Formats::PackedFormats8().Contains(activation_->src->layout->format)) flags |= NegotiationFlags::SeparateOutput;
  if (HostApiVersion() >= HostVersion::FrameRequests) flags |= NegotiationFlags::StatelessTransform;
  return flags;
}

void MedianFilter::FreeBuffers() {
  for (int p = 0; p < 3; ++p) {
    sourcePlanes_[p].reset();
    destinationPlanes_[p].reset();
  }
  for (auto& s : scratch_) s.reset();
}

void MedianFilter::Start() {
  started_ = false;
  RequireHostVersion(HostVersion::Minimum);
  CheckPoolStatus();
  CheckPoolUserId();
  FreeBuffers();
  DescribeImages(desc_, false);
  const FormatFamily family = desc_.sourceFamily;
  const ImageSide& s = desc_.source;
  const int32_t w = s.width[kPlaneY], h = s.height[kPlaneY];

  const FamilyRow& row = RowOf(family);
  packed_ = row.layout != RowLayout::Plane;
  rgb_ = row.layout == RowLayout::Rgb;
  lumaOffset_ = row.lumaOffset;
  planeCount_ = family == FormatFamily::Grey ? 1 : 3;
  for (int p = 0; p < 3; ++p) {
    const bool chroma422 = p > 0 && row.layout == RowLayout::Packed422;
    planeWidth_[p] = packed_ ? (chroma422 ? (w + 1) / 2 : w) : s.width[p];
    planeHeight_[p] = packed_ ? h : s.height[p];
  }

  // The radius fits the plane, and the settings show what it became. A plane
  // too small for any window (or a negative radius from a script) is copied.
  int32_t largest = 0;
  for (int p = 0; p < 3; ++p) radius_[p] = 0;
  for (int p = 0; p < planeCount_; ++p) {
    int32_t r = params_.radius[p];
    if (r >= planeHeight_[p] / 2) r = planeHeight_[p] / 2 - 1;
    if (r >= planeWidth_[p] / 2) r = planeWidth_[p] / 2 - 1;
    if (r != params_.radius[p]) params_.radius[p] = std::max(r, 0);
    radius_[p] = std::clamp(r, 0, median::kMaxRadius);
    largest = std::max(largest, radius_[p]);
  }

  bool failed = false;
  const auto allocate = [&](int64_t bytes) {
    AlignedBytes b = AllocateAligned(bytes);
    failed |= !b;
    return b;
  };
  if (packed_) {
    for (int p = 0; p < 3; ++p) {
      planePitch_[p] = Round64(planeWidth_[p]);
      sourcePlanes_[p] = allocate(planePitch_[p] * h);
      destinationPlanes_[p] = allocate(planePitch_[p] * h);
    }
  }

  CheckPoolCpuInfo();
  fields_ = params_.interlace ? 2 : 1;
  // Every band of the plan runs, whatever the frame's size: the cheapest
  // window, the 3x3 square, costs several memcpys of the frame, and 15 bands
  // took a 1080p 4:2:0 frame from 0.53 to 0.21 ms.
  const uint8_t threads = PoolThreadsToUse(params_.mt != 0, h, desc_.destination.height[kPlaneY]);
  threadsUsed_ = threads;
  const SliceFormat sampling = SliceFormatFor(family);
  threadsUsed_ = PlanSlices(slices_, threadsUsed_, threads, w, fields_ == 2 ? h / 2 : h, sampling.shiftX,
                            sampling.shiftY, sampling.rowRule, s.bitDepth, largest);
  PlanRows();

  const size_t scratch = median::BandScratchBytes(largest);
  for (int k = 0; k < threadsUsed_; ++k) {
    scratch_[k] = allocate(static_cast<int64_t>(scratch));
    if (scratch_[k]) std::memset(scratch_[k].get(), 0, scratch);
  }
  if (failed) {
    FreeBuffers();
    RaiseOutOfMemory();
  }
  CheckPoolAllocation(threadsUsed_);
  started_ = true;
}

// Each band's rows of each plane and field, from the plan's luma and chroma
// rows: the last band takes every row to the plane's (field's) own end, so an
// odd height leaves no row out.
void MedianFilter::PlanRows() {
  for (int k = 0; k < threadsUsed_; ++k) {
    MedianSlice& b = slices_[k];
    for (int p = 0; p < 3; ++p) {
      const int32_t first = p == 0 ? b.sourceFirstRow : b.sourceFirstChromaRow;
      const int32_t end = p == 0 ? b.sourceEndRow : b.sourceEndChromaRow;
      for (int f = 0; f < 2; ++f) {
        const int32_t rows = fields_ == 2 ? (planeHeight_[p] + 1 - f) / 2 : (f == 0 ? planeHeight_[p] : 0);
        b.first[p][f] = std::min(first, rows);
        b.end[p][f] = b.lastBand ? rows : std::min(end, rows);
      }
    }
    // A band splits and merges the frame rows it filters, which then stay in
    // the cache of the thread that works on them: a pooled 1080p RGB32 frame
    // took 0.7 ms so, 1.7 ms with the split and merge in a band per 4 MB.
    b.frameFirst = b.first[0][0] * fields_;
    b.frameEnd = b.lastBand ? planeHeight_[0] : b.end[0][0] * fields_;
  }
}

void MedianFilter::End() {
  FreeBuffers();
  started_ = false;
}

// A band's rows of the frame into the source planes. A packed 4:2:2 frame of
// odd width has a luma byte for a pixel it does not show: the split puts it in
// column `width` of the luma plane, which no window reaches, and the merge
// takes it back from the destination plane, so it is carried there as it is.
void MedianFilter::SplitBand(int band) const {
  const MedianSlice& b = slices_[band];
  const int32_t rows = b.frameEnd - b.frameFirst;
  const uint8_t* frame = frameSrc_ + b.frameFirst * frameSrcPitch_;
  const auto at = [&](const AlignedBytes& plane, int p) { return plane.get() + b.frameFirst * planePitch_[p]; };
  const int32_t w = planeWidth_[0];
  if (rgb_) {
    kernels_->splitXrgb(frame, frameSrcPitch_, at(sourcePlanes_[0], 0), planePitch_[0],
                        {at(sourcePlanes_[1], 1), at(sourcePlanes_[2], 2)}, w, rows);
    return;
  }
  packed422_.split(frame, frameSrcPitch_, at(sourcePlanes_[0], 0), planePitch_[0],
                   {at(sourcePlanes_[1], 1), at(sourcePlanes_[2], 2), planePitch_[1], lumaOffset_}, (w + 1) / 2, rows);
  if (w % 2 != 0) {
    for (int32_t y = 0; y < rows; ++y)
      at(destinationPlanes_[0], 0)[y * planePitch_[0] + w] = at(sourcePlanes_[0], 0)[y * planePitch_[0] + w];
  }
}

void MedianFilter::MergeBand(int band) const {
  const MedianSlice& b = slices_[band];
  const int32_t rows = b.frameEnd - b.frameFirst;
  uint8_t* frame = frameDst_ + b.frameFirst * frameDstPitch_;
  const auto at = [&](const AlignedBytes& plane, int p) { return plane.get() + b.frameFirst * planePitch_[p]; };
  const int32_t w = planeWidth_[0];
  if (rgb_) {
    kernels_->mergeXrgb(at(destinationPlanes_[0], 0), planePitch_[0], frame, frameDstPitch_,
                        {at(destinationPlanes_[1], 1), at(destinationPlanes_[2], 2)}, w, rows);
    return;
  }
  packed422_.merge(at(destinationPlanes_[0], 0), planePitch_[0], frame, frameDstPitch_,
                   {at(destinationPlanes_[1], 1), at(destinationPlanes_[2], 2), planePitch_[1], lumaOffset_},
                   (w + 1) / 2, rows);
}

// Band k of every plane, each field apart in interlace mode.
void MedianFilter::FilterBand(int band, uint8_t code) const {
  const MedianSlice& b = slices_[band];
  const bool copyAll = code == kCopyCode;
  const auto window = static_cast<median::Window>((code - 1) % 3 + 1);
  const bool test = code > 3;
  for (int p = 0; p < planeCount_; ++p) {
    const PlanePass& pass = passes_[p];
    const bool filter = !copyAll && params_.disable[p] == 0 && radius_[p] > 0;
    for (int f = 0; f < fields_; ++f) {
      const int32_t first = b.first[p][f], end = b.end[p][f];
      if (first >= end) continue;
      const uint8_t* src = pass.src + f * pass.srcPitch;
      uint8_t* dst = pass.dst + f * pass.dstPitch;
      const int64_t sp = pass.srcPitch * fields_, dp = pass.dstPitch * fields_;
      if (!filter) {
        CopyPlane(src + first * sp, sp, dst + first * dp, dp, planeWidth_[p], end - first);
        continue;
      }
      const int32_t rows = fields_ == 2 ? (planeHeight_[p] + 1 - f) / 2 : planeHeight_[p];
      const median::BandArgs args{first, end, radius_[p], params_.threshold[p], test, window, scratch_[band].get()};
      kernels_->band(src, sp, dst, dp, args, planeWidth_[p], rows);
    }
  }
}

void MedianFilter::RunJob(ThreadJob* job) {
  if (job->code == 0) return;
  const MedianFilter& f = JobOwner(job);
  switch (job->code) {
    case kSplitCode: f.SplitBand(job->threadIndex); break;
    case kMergeCode: f.MergeBand(job->threadIndex); break;
    default: f.FilterBand(job->threadIndex, job->code); break;
  }
}

void MedianFilter::Run() {
  // Nothing is prepared without a successful Start (the accelerated entries skip it).
  if (!started_) return;
  if (desc_.source.width[kPlaneY] == 0 || desc_.source.height[kPlaneY] == 0) return;
  const FramePlaneView s = ViewOf(*activation_->src, desc_.source), d = ViewOf(*activation_->dst, desc_.destination);
  kernels_ = &median::Select(caps_);
  packed422_ = packed422::SelectSplitMerge(caps_);
  if (packed_) {
    frameSrc_ = s.plane[0];
    frameSrcPitch_ = s.pitch[0];
    frameDst_ = d.plane[0];
    frameDstPitch_ = d.pitch[0];
    for (int p = 0; p < 3; ++p)
      passes_[p] = {sourcePlanes_[p].get(), destinationPlanes_[p].get(), planePitch_[p], planePitch_[p]};
  } else {
    for (int p = 0; p < 3; ++p) passes_[p] = {s.plane[p], d.plane[p], s.pitch[p], d.pitch[p]};
  }
  // A window outside 1 to 3 (from a script) filters nothing: every plane is copied.
  const uint8_t window = params_.window;
  const uint8_t code =
      window >= MedianWindow::Square && window <= MedianWindow::Vertical
          ? static_cast<uint8_t>(window + (params_.test ? 3 : 0))
          : kCopyCode;
  PoolRun run = BeginPoolRun(threadsUsed_);
  if (packed_) run.Pass(kSplitCode);
  run.Pass(code);
  if (packed_) run.Pass(kMergeCode);
  run.Release(fields_ == 2);
}

bool MedianFilter::Configure(WindowHandle parent) { return RunDialog<MedianDialog>(params_, parent); }

void MedianFilter::DescribeSettings(char* buffer, int32_t capacity) {
  const MedianParams& p = params_;
  const auto size = [&](int i) { return p.disable[i] ? 0 : p.radius[i]; };
  FormatString(buffer, capacity, " Size:(%d,%d,%d) Thrs:(%d,%d,%d) Mode:%d%s%s", size(0), size(1), size(2),
               p.threshold[0], p.threshold[1], p.threshold[2], p.window, p.test ? " Test" : "",
               p.interlace ? " Intrl" : "");
}

}  // namespace median

KEVRA_DEFINE_FILTER(gMedianDefinition, median::MedianFilter, "Median v3.5.3", "Median filter with threshold.", true,
                    false, ConfigScriptOf<median::MedianFilter>())
