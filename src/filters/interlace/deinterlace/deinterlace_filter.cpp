#include "filters/interlace/deinterlace/deinterlace_filter.h"

#include <cstring>

#include "filters/interlace/deinterlace/deinterlace_dialog.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace deint {
namespace {

constexpr const char* kTooOld = "This virtualdub version doesn't support this configuration filter!";
const uint8_t* Row(const uint8_t* plane, int64_t pitch, int32_t r) { return plane + pitch * r; }
uint8_t* Row(uint8_t* plane, int64_t pitch, int32_t r) { return plane + pitch * r; }

}  // namespace

DeinterlaceFilter::DeinterlaceFilter(const DeinterlaceFilter& other)
    : PooledFilter<DeinterlaceFilter>(other), params_(other.params_), caps_(other.caps_) {}

DeinterlaceFilter::~DeinterlaceFilter() = default;

bool DeinterlaceFilter::Init() {
  caps_ = CpuCaps::FromFlags(CpuFeatures(), false);
  return true;
}

void DeinterlaceFilter::FreeBuffers() {
  for (auto& b : saved_) b.reset();
  for (auto& pair : lines_)
    for (auto& b : pair) b.reset();
  savedValid_ = false;
}

int DeinterlaceFilter::PlaneCount() const { return RowOf(desc_.sourceFamily).planes; }

uint32_t DeinterlaceFilter::NegotiateFormat() {
  if (!AcceptSource(Formats::FieldFormats())) return NegotiationFlags::Refuse;
  // Interlaced 4:2:0 comes out progressive, of the same matrix and range.
  NegotiateToFormat(desc_, ProgressiveFormat(activation_->src->layout->format));

  const bool colorInfo = HasFrameInfoProvider();
  uint32_t flags = NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
  const uint32_t colour = colorInfo ? NegotiationFlags::UsesFrameColorInfo : 0;
  if (params_.fileMode) return flags | colour;
  // Mode 1 runs in one band (FrameThreads), so in place.
  const bool separate = params_.mode == DeinterlaceMode::Trilinear;
  if (separate) flags |= NegotiationFlags::SeparateOutput;
  if (HostApiVersion() >= HostVersion::FrameRequests || colorInfo) flags |= NegotiationFlags::StatelessTransform;
  return flags | colour;
}

uint8_t DeinterlaceFilter::FrameThreads() const {
  // In place, mode 1 writes half the rows it would write to a separate frame:
  // bands over a separate frame took longer than one band in place at every
  // size (2160p 4:2:0: 1.4 times on a quiet machine, 1.6 beside a busy loop
  // per processor), so it keeps to one.
  if (params_.mode == DeinterlaceMode::Bilinear) return 1;
  const ImageSide& s = desc_.source;
  uint64_t frameBytes = 0;
  for (int p = 0; p < PlaneCount(); ++p) frameBytes += uint64_t(s.rowBytes[p]) * uint64_t(s.height[p]);
  // Every mode reads the frame and writes one of its size at most.
  return MemoryBoundBands(PoolThreadsToUse(params_.mt != 0, s.height[kPlaneY], desc_.destination.height[kPlaneY]),
                          2 * frameBytes);
}

void DeinterlaceFilter::Start() {
  const int32_t version = HostApiVersion();
  if (version < HostVersion::Minimum ||
      (version < HostVersion::FrameRequests && (params_.mode == 5 || params_.mode == 6)))
    RaiseError(kTooOld);
  CheckPoolStatus();
  CheckPoolUserId();
  started_ = false;
  FreeBuffers();
  fileMode_ = params_.fileMode != 0;

  DescribeImages(desc_, false);
  const ImageSide& s = desc_.source;
  const int32_t w = s.width[kPlaneY], h = s.height[kPlaneY];
  if (w < 8 || h < 8) RaiseError("Size must be at least 8x8!");
  const FormatFamily family = desc_.sourceFamily;
  if (const char* error = FieldHeightError(family, h)) RaiseError(error);
  if (fileMode_) LoadRangeFile(params_.path, kDeinterlaceRangeDialect, ranges_);

  CheckPoolCpuInfo();
  const uint8_t threads = fileMode_ ? 1 : FrameThreads();
  threadsUsed_ = threads;
  const SliceFormat sampling = SliceFormatFor(family);
  threadsUsed_ =
      PlanSlices(slices_, threadsUsed_, threads, w, h, sampling.shiftX, sampling.shiftY, sampling.rowRule, s.bitDepth);

  bool failed = false;
  for (int p = 0; p < PlaneCount(); ++p) {
    for (auto& line : lines_[p]) {
      line = AllocateAligned(s.alignedRowBytes[p]);
      failed |= !line;
    }
  }
  if (fileMode_) {
    for (int p = 0; p < PlaneCount(); ++p) {
      savedPitch_[p] = s.alignedRowBytes[p];
      saved_[p] = AllocateAligned(s.alignedRowBytes[p] * s.height[p]);
      failed |= !saved_[p];
    }
  }
  if (failed) {
    FreeBuffers();
    RaiseOutOfMemory();
  }

  CheckPoolAllocation(threadsUsed_);
  layout_ = RowOf(family).layout;
  started_ = true;
}

void DeinterlaceFilter::End() {
  FreeBuffers();
  started_ = false;
}

// The pass of one mode over rows first..end of a plane (whole rows, full width).
// Rows are chosen by the parity of the plane's own rows, so that any cut of the
// plane into bands rebuilds only the discarded field and gives the same output.
void DeinterlaceFilter::RunBand(const PlanePass& p, uint8_t mode, int32_t first, int32_t end) const {
  const int32_t hp = p.rows;
  const int64_t sp = p.srcPitch, dp = p.dstPitch;
  const auto copyRow = [&](int32_t from, int32_t to) {
    CopyPlane(Row(p.dst, dp, from), dp, Row(p.dst, dp, to), dp, p.rowBytes, 1);
  };
  switch (mode) {
    case DeinterlaceMode::Bilinear: {
      const int32_t stop = end < hp - 1 ? end : hp - 1;
      if (stop > first)
        kernels_.average(Row(p.src, sp, first), sp, Row(p.dst, dp, first), dp, {Row(p.src, sp, first + 1)}, p.count,
                         stop - first);
      if (end == hp) copyRow(hp - 2, hp - 1);
      break;
    }
    case DeinterlaceMode::Trilinear: {
      const bool top = first == 0, bottom = end == hp;
      if (!p.separate) {  // only ever the whole plane
        kernels_.inPlace(p.dst, dp, p.dst, dp, {p.line[0], p.line[1]}, p.count, hp - 2);
        break;
      }
      const int32_t middle = (end - first) - (top ? 1 : 0) - (bottom ? 1 : 0);
      const deint::Blend121Set& b = kernels_.blend;
      if (top && bottom) b.whole(p.src, sp, p.dst, dp, {}, p.count, middle);
      else if (top) b.top(p.src, sp, p.dst, dp, {}, p.count, middle);
      else if (bottom) b.bottom(Row(p.src, sp, first - 1), sp, Row(p.dst, dp, first), dp, {}, p.count, middle);
      else b.middle(Row(p.src, sp, first - 1), sp, Row(p.dst, dp, first), dp, {}, p.count, middle);
      break;
    }
    case DeinterlaceMode::DropTop:
    case DeinterlaceMode::DropBottom: {
      const int parity = mode == DeinterlaceMode::DropTop ? 0 : 1;
      if (p.separate) {  // the kept field of the band, as it is
        const int32_t kept = (first % 2 == parity) ? first + 1 : first;
        if (kept < end) CopyField(Row(p.src, sp, kept), sp, Row(p.dst, dp, kept), dp, p.rowBytes, (end - kept + 1) / 2);
      }
      // Inner rows of the discarded field: the average of the kept rows around them.
      int32_t r = (first % 2 == parity) ? first : first + 1;
      if (r < 1) r += 2;
      const int32_t stop = end < hp - 1 ? end : hp - 1;
      if (stop > r)
        kernels_.average(Row(p.src, sp, r - 1), 2 * sp, Row(p.dst, dp, r), 2 * dp, {Row(p.src, sp, r + 1)}, p.count,
                         (stop - r + 1) / 2);
      // The edge row has a kept row on one side only: it repeats the rebuilt row
      // next to it, worked out again here so that no band waits for another.
      const int32_t edge = parity == 0 ? 0 : hp - 1;
      if (edge < first || edge >= end) break;
      if (hp >= 4) {
        const int32_t a = parity == 0 ? 1 : hp - 4;
        kernels_.average(Row(p.src, sp, a), sp, Row(p.dst, dp, edge), dp, {Row(p.src, sp, a + 2)}, p.count, 1);
      } else {  // a plane of two rows: the one kept row
        CopyPlane(Row(p.src, sp, 1 - edge), sp, Row(p.dst, dp, edge), dp, p.rowBytes, 1);
      }
      break;
    }
    default:
      break;
  }
}

FramePlaneView DeinterlaceFilter::SavedFrame() const {
  const ImageSide& s = desc_.source;
  return {{saved_[0].get(), saved_[1].get(), saved_[2].get()},
          {savedPitch_[0], savedPitch_[1], savedPitch_[2]},
          {s.rowBytes[0], s.rowBytes[1], s.rowBytes[2]},
          {s.height[0], s.height[1], s.height[2]}};
}

void DeinterlaceFilter::CopyFrame(const FramePlaneView& from, const FramePlaneView& to) const {
  for (int p = 0; p < PlaneCount(); ++p)
    CopyPlane(from.plane[p], from.pitch[p], to.plane[p], to.pitch[p], from.rowBytes[p], from.rows[p]);
}

void DeinterlaceFilter::RunPlanes(uint8_t mode, const HostFrame& src, const HostFrame& dst, bool separate,
                                  bool banded) {
  const ImageSide& side = desc_.source;
  const FramePlaneView s = ViewOf(src, side), d = ViewOf(dst, side);
  for (int p = 0; p < PlaneCount(); ++p) {
    const int32_t plainCount = p == 0 && layout_ != RowLayout::Plane
                                   ? deint::RowCount(false, layout_, side.width[kPlaneY], side.rowBytes[p])
                                   : side.width[p];
    passes_[p] = PlanePass{s.plane[p], d.plane[p], s.pitch[p], d.pitch[p], side.height[p], side.rowBytes[p],
                           kernels_.simd ? side.rowBytes[p] : plainCount, {lines_[p][0].get(), lines_[p][1].get()},
                           separate};
    if (!banded) RunBand(passes_[p], mode, 0, passes_[p].rows);
  }
  if (!banded) return;
  // One round a frame: a band works on its rows of every plane, since a round
  // costs more than the chroma rows of a band take. Every band runs the same kernels.
  passMode_ = mode;
  const uint8_t base = side.bitDepth > 8 ? 10 : 0;
  const bool blend = mode == DeinterlaceMode::Trilinear;
  uint8_t code;
  if (layout_ == RowLayout::Rgb) code = blend ? 4 : 1;
  else if (layout_ == RowLayout::Packed422) code = blend ? 5 : 2;
  else code = blend ? 6 : 3;
  RunPass(threadsUsed_, static_cast<uint8_t>(code + base));
}

void DeinterlaceFilter::RunJob(ThreadJob* job) {
  if (job->code == 0) return;
  const DeinterlaceFilter& f = JobOwner(job);
  const SliceRecord& band = f.slices_[job->threadIndex];
  f.RunBand(f.passes_[0], f.passMode_, band.sourceFirstRow, band.sourceEndRow);
  for (int plane = 1; plane < f.PlaneCount(); ++plane)
    f.RunBand(f.passes_[plane], f.passMode_, band.sourceFirstChromaRow, band.sourceEndChromaRow);
}

void DeinterlaceFilter::Run() {
  if (!started_) return;
  const ImageSide& side = desc_.source;
  if (side.width[kPlaneY] == 0 || side.height[kPlaneY] == 0) return;
  const HostActivation& act = *activation_;
  const HostFrame& src = act.sourceCount > 0 && act.sources != nullptr ? *act.sources[0] : *act.src;
  const HostFrame& dst = *act.dst;
  const FramePlaneView s = ViewOf(src, side), d = ViewOf(dst, side);
  // What the host handed decides, not the settings: a script may have changed
  // the mode since the format was negotiated.
  const bool separate = s.plane[0] != d.plane[0];
  kernels_ = deint::Select(caps_, layout_, side.bitDepth > 8);
  const auto passUnchanged = [&] {
    if (separate) CopyFrame(s, d);
  };

  uint8_t mode = params_.mode;
  bool save = false;
  if (fileMode_) {
    const int64_t n = src.frameNumber;
    const int entry = ranges_.Find(n);
    // Every entry is looked at: a repeat range anywhere in the file may start at the next frame.
    for (int i = 0; i < ranges_.count && !save; ++i)
      save = ranges_.value[i] == DeinterlaceMode::Repeat && static_cast<int64_t>(ranges_.first[i]) == n + 1;
    if (entry < 0) {
      passUnchanged();
      if (save) {
        CopyFrame(s, SavedFrame());
        savedValid_ = true;
      }
      return;
    }
    mode = ranges_.value[entry];
  }

  if (mode == DeinterlaceMode::Repeat && fileMode_) {
    // Before anything was saved there is nothing to repeat: the frame passes.
    if (savedValid_) CopyFrame(SavedFrame(), d);
    else passUnchanged();
  } else if (mode >= DeinterlaceMode::Bilinear && mode <= DeinterlaceMode::DropBottom) {
    // Bands read rows next to their own: they run side by side only where no
    // band writes a row another reads (a separate destination, or one field rebuilt from the other).
    const bool banded = threadsUsed_ > 1 && (separate || mode >= DeinterlaceMode::DropTop);
    RunPlanes(mode, src, dst, separate, banded);
  } else {
    passUnchanged();
  }

  if (save) {
    CopyFrame(d, SavedFrame());
    savedValid_ = true;
  }
}

bool DeinterlaceFilter::Configure(WindowHandle parent) { return RunDialog<DeinterlaceDialog>(params_, parent); }

void DeinterlaceFilter::DescribeSettings(char* buffer, int32_t capacity) {
  DescribeModeOrFile(buffer, capacity, params_.fileMode, params_.path, params_.mode);
}

}  // namespace deint

KEVRA_DEFINE_FILTER(gDeinterlaceDefinition, deint::DeinterlaceFilter, "Deinterlace v6.1.3",
                    "Deinterlace blending frames. [SSE2][AVX][AVX2] Optimised.", true, false,
                    ConfigScriptOf<deint::DeinterlaceFilter>())
