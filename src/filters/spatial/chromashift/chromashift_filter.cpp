#include "filters/spatial/chromashift/chromashift_filter.h"

#include "filters/spatial/chromashift/chromashift_dialog.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace cshift {
namespace {

// XRGB, packed 4:2:2 and planar YCbCr at 8 bits, the interlaced 4:2:0 codes
// included: the field formats without grey.
const FormatSet& Accepted() {
  static const FormatSet set =
      Formats::FieldFormats8().Keep([](const PixelFormatInfo& f) { return f.family != FormatFamily::Grey; });
  return set;
}

// The chroma value without colour, used to fill the chroma samples that a move uncovers.
constexpr uint8_t kNeutralChroma = 128;

// Where each plane moves: samples to the right (negative: left), rows down (negative: up).
struct Moves {
  int32_t lumaX = 0, cbX = 0, crX = 0;
  int32_t lumaY = 0, cbY = 0, crY = 0;
};

// One direction of both chroma planes at `step` pixels (or rows) a chroma
// sample: `back` is left or up. When both move alike, whole chroma samples move
// and the luma takes the rest the other way; otherwise each plane moves its
// amount rounded up to whole samples and the luma stays.
void PlanAxis(bool onA, bool backA, int32_t a, bool onB, bool backB, int32_t b, int32_t step, int32_t& luma,
              int32_t& outA, int32_t& outB) {
  const auto sign = [](bool back) { return back ? -1 : 1; };
  // With a step of 2 and both amounts 3 to the left, chroma moves -1 sample (2 pixels) and luma +1
  // pixel, which makes exactly 3 pixels between them. At a step of 1 the remainder is 0 and the
  // luma stays.
  if (onA && onB && backA == backB && a == b) {
    outA = outB = sign(backA) * (a / step);
    luma = -sign(backA) * (a % step);
    return;
  }
  // The planes differ here, so no single luma move could make up both remainders. With a step of
  // 2, an amount of 3 becomes 2 samples, a shift of 4 pixels. A disabled plane does not move.
  luma = 0;
  outA = onA ? sign(backA) * ((a + step - 1) / step) : 0;
  outB = onB ? sign(backB) * ((b + step - 1) / step) : 0;
}

// The step of each axis comes from the family's chroma shifts: a shift of 1 makes it 2 pixels or
// rows, a shift of 0 makes it 1. Run plans the moves again for each frame and Start reads no
// settings, so a changed amount needs no new Start.
Moves PlanMoves(const ChromaShiftParams& p, FormatFamily family) {
  const FamilyRow& row = RowOf(family);
  const int32_t across = 1 << row.shiftX, down = 1 << row.shiftY;
  Moves m;
  PlanAxis(p.enableCbHorizontal != 0, p.cbLeft != 0, p.cbHorizontal, p.enableCrHorizontal != 0, p.crLeft != 0,
           p.crHorizontal, across, m.lumaX, m.cbX, m.crX);
  PlanAxis(p.enableCbVertical != 0, p.cbUp != 0, p.cbVertical, p.enableCrVertical != 0, p.crUp != 0, p.crVertical,
           down, m.lumaY, m.cbY, m.crY);
  return m;
}

const char* AcrossText(uint8_t on, uint8_t left) { return on == 0 ? " (x) / " : left != 0 ? " (L) / " : " (R) / "; }
const char* DownText(uint8_t on, uint8_t up) { return on == 0 ? " (x) " : up != 0 ? " (U)" : " (D)"; }

}  // namespace

// The work planes, band rows and line buffer are left out: each instance owns its own, and Start
// allocates them for the copy.
ChromaShiftFilter::ChromaShiftFilter(const ChromaShiftFilter& other)
    : PooledFilter<ChromaShiftFilter>(other),
      image_(other.image_),
      tables_(other.tables_),
      caps_(other.caps_),
      params_(other.params_) {}

bool ChromaShiftFilter::Init() {
  FreeWork();
  // Every level gives the plain result: the XRGB conversion and the packed
  // rows have SSE2 and AVX2 members.
  caps_ = CpuCaps::FromFlags(CpuFeatures(), false);
  return true;
}

// The output keeps the source's layout, since only samples move. The stateless flag is added only
// for hosts from HostVersion::FrameRequests on.
uint32_t ChromaShiftFilter::NegotiateFormat() {
  if (!AcceptSource(Accepted())) return NegotiationFlags::Refuse;
  NegotiateSameLayout(image_);
  uint32_t flags = NegotiationFlags::ExtendedFormats;
  if (HostApiVersion() >= HostVersion::FrameRequests) flags |= NegotiationFlags::StatelessTransform;
  return flags;
}

// Pitches are cleared together with their buffers, so that Run's checks on the pointers also speak
// for the pitches. Calling it again on empty buffers does no harm, and Init, Start and End all
// rely on it.
void ChromaShiftFilter::FreeWork() {
  bandRows_.reset();
  bandRowPitch_ = 0;
  line_.reset();
  for (int i = 2; i >= 0; --i) {
    work_[i].reset();
    workPitch_[i] = 0;
  }
}

void ChromaShiftFilter::Start() {
  // Set again only on the last line, so a Start that is left early, as when memory runs out,
  // leaves Run doing nothing.
  started_ = false;
  RequireHostVersion(HostVersion::Minimum);
  CheckPoolStatus();
  CheckPoolUserId();
  DescribeImages(image_, false);
  FreeWork();
  CheckPoolCpuInfo();
  const int32_t w = image_.source.width[kPlaneY], h = image_.source.height[kPlaneY];
  // XRGB alone may plan more bands; the other layouts keep this single one.
  bands_ = 1;
  const auto allocate = [&](int i, int64_t samples) {
    // Rounds the pitch up to a multiple of 64: 720 samples give 768, and 640 stay 640.
    workPitch_[i] = (samples + 63) & ~int64_t{63};
    work_[i] = AllocateAligned(workPitch_[i] * h);
    if (!work_[i]) RaiseOutOfMemory();
  };
  switch (image_.sourceFamily) {
    case FormatFamily::Rgb: {
      for (int i = 0; i < 3; ++i) allocate(i, w);
      cshift::BuildConversionTables(image_.source, tables_);
      // The conversion costs far more than the memory it moves: a band for
      // every kComputeBandSamples, each with three rows of its own.
      const uint8_t threads = ComputeBoundBands(PoolThreadsToUse(true, h, h), uint64_t(w) * uint64_t(h));
      const SliceFormat sampling = SliceFormatFor(image_.sourceFamily);
      bands_ = PlanSlices(slices_, threads, threads, w, h, sampling.shiftX, sampling.shiftY, sampling.rowRule, 8);
      // Three bytes a pixel, rounded up to 64: a width of 720 gives 2160 bytes and a pitch of
      // 2176. Each band owns three such rows, so bands running at once never write to the same
      // ones.
      bandRowPitch_ = (3 * int64_t{w} + 63) & ~int64_t{63};
      bandRows_ = AllocateAligned(3 * bandRowPitch_ * bands_);
      if (!bandRows_) RaiseOutOfMemory();
      break;
    }
    case FormatFamily::Yuyv:
    case FormatFamily::Uyvy:
      // An odd width's last pair carries one luma sample past the picture: the
      // rounded pitch has room for it.
      allocate(0, w);
      allocate(1, (w + 1) >> 1);
      allocate(2, (w + 1) >> 1);
      line_ = AllocateAligned(12 * int64_t{(w + 1) >> 1});
      if (!line_) RaiseOutOfMemory();
      break;
    // Planar frames need no work memory, because their source and destination are separate frames.
    default:
      break;
  }
  CheckPoolAllocation(bands_);
  started_ = true;
}

void ChromaShiftFilter::End() {
  FreeWork();
  started_ = false;
}

void ChromaShiftFilter::RunXrgb(const FramePlaneView& src, const FramePlaneView& dst, int32_t h) {
  const ImageSide& d = image_.destination;
  const Moves m = PlanMoves(params_, FormatFamily::Rgb);
  const uint8_t yFill = static_cast<uint8_t>(d.yMin);
  runBand_ = cshift::XrgbBand{cshift::Select(caps_, tables_).xrgb,
                              {&tables_, nullptr, nullptr, static_cast<uint8_t>(d.yMin), static_cast<uint8_t>(d.yMax),
                               static_cast<uint8_t>(d.cbMin), static_cast<uint8_t>(d.cbMax),
                               static_cast<uint8_t>(d.crMin), static_cast<uint8_t>(d.crMax)},
                              {{m.lumaX, m.cbX, m.crX},
                               {m.lumaY, m.cbY, m.crY},
                               {yFill, kNeutralChroma, kNeutralChroma}},
                              nullptr,
                              bandRowPitch_,
                              {work_[0].get(), work_[1].get(), work_[2].get()},
                              workPitch_[0]};
  runSrc_ = src.plane[0];
  runSrcPitch_ = src.pitch[0];
  runDst_ = dst.plane[0];
  runDstPitch_ = dst.pitch[0];
  const bool rows = cshift::MovesRows(runBand_.moves, h);
  if (bands_ == 1) {
    if (rows) {
      RunXrgbBand(kUnpack, 0);
      RunXrgbBand(kPackMoved, 0);
    } else {
      RunXrgbBand(kAcross, 0);
    }
    return;
  }
  // Moves down or up read rows of other bands: every band unpacks before any packs.
  if (rows)
    RunPasses(bands_, {kUnpack, kPackMoved});
  else
    RunPass(bands_, kAcross);
}

void ChromaShiftFilter::RunXrgbBand(uint8_t code, int band) const {
  const SliceRecord& s = slices_[band];
  const int32_t w = image_.source.width[kPlaneY], h = image_.source.height[kPlaneY];
  const int32_t first = s.sourceFirstRow, end = s.sourceEndRow;
  // Works on a copy, since runBand_ is shared by the bands and holds a null line pointer; each
  // band sets its own here.
  cshift::XrgbBand b = runBand_;
  b.line = bandRows_.get() + 3 * bandRowPitch_ * band;
  switch (code) {
    case kAcross:
      cshift::ConvertRowsAcross(runSrc_, runSrcPitch_, runDst_, runDstPitch_, b, w, first, end);
      break;
    case kUnpack:
      cshift::UnpackRows(runSrc_, runSrcPitch_, b, w, first, end);
      break;
    case kPackMoved:
      // The full height goes along with the band's rows because a moved row may come from anywhere
      // in the frame.
      cshift::PackMovedRows(runDst_, runDstPitch_, b, w, h, first, end);
      break;
    default:
      break;
  }
}

// The thread index doubles as the band number, so a pass must not use more threads than there are
// planned bands.
void ChromaShiftFilter::RunJob(ThreadJob* job) {
  if (job->code == kNone) return;
  JobOwner(job).RunXrgbBand(job->code, job->threadIndex);
}

void ChromaShiftFilter::RunPacked(const FramePlaneView& src, const FramePlaneView& dst, int32_t w, int32_t h) {
  const int32_t pairs = (w + 1) >> 1, luma = RowOf(image_.sourceFamily).lumaOffset;
  const cshift::PackedKernels k = cshift::Select(caps_, tables_).packed;
  const Moves m = PlanMoves(params_, image_.sourceFamily);
  const uint8_t lumaFill = static_cast<uint8_t>(image_.destination.yMin);
  if (m.lumaY == 0 && m.cbY == 0 && m.crY == 0 && k.across != nullptr && line_) {
    // Across alone the rows are moved as they are, through one line buffer; a
    // move of a whole row or more leaves that plane where it is.
    const auto within = [](int32_t move, int32_t size) { return move < size && -move < size ? move : 0; };
    const cshift::AcrossParams across{luma,     within(m.lumaX, w), within(m.cbX, pairs), within(m.crX, pairs),
                                      lumaFill, line_.get()};
    k.across(src.plane[0], src.pitch[0], dst.plane[0], dst.pitch[0], across, w, h);
    return;
  }
  uint8_t* const y = work_[0].get();
  const cshift::PackedPlanes planes{work_[1].get(), work_[2].get(), workPitch_[1], luma};
  k.split(src.plane[0], src.pitch[0], y, workPitch_[0], planes, pairs, h);
  cshift::MovePlane(y, workPitch_[0], y, workPitch_[0], {m.lumaX, m.lumaY, lumaFill}, w, h);
  cshift::MovePlane(planes.cb, planes.chromaPitch, planes.cb, planes.chromaPitch, {m.cbX, m.cbY, kNeutralChroma}, pairs,
                    h);
  cshift::MovePlane(planes.cr, planes.chromaPitch, planes.cr, planes.chromaPitch, {m.crX, m.crY, kNeutralChroma}, pairs,
                    h);
  k.merge(y, workPitch_[0], dst.plane[0], dst.pitch[0], planes, pairs, h);
}

void ChromaShiftFilter::Run() {
  if (!started_) return;
  const ImageSide& s = image_.source;
  const int32_t w = s.width[kPlaneY], h = s.height[kPlaneY];
  // An empty picture has nothing to move, so it leaves before the frame views are made.
  if (w == 0 || h == 0) return;
  const FramePlaneView src = ViewOf(*activation_->src, s), dst = ViewOf(*activation_->dst, image_.destination);
  const FormatFamily family = image_.sourceFamily;
  const bool worked = work_[0] && work_[1] && work_[2];
  const bool banded = bandRows_ != nullptr;
  switch (RowOf(family).layout) {
    case RowLayout::Rgb:
      // Without the work planes (a Start that did not run) the frame stays as it came.
      if (worked && banded) RunXrgb(src, dst, h);
      break;
    case RowLayout::Packed422:
      if (worked) RunPacked(src, dst, w, h);
      break;
    case RowLayout::Plane: {
      const Moves m = PlanMoves(params_, family);
      const int32_t dx[3] = {m.lumaX, m.cbX, m.crX}, dy[3] = {m.lumaY, m.cbY, m.crY};
      const uint8_t fill[3] = {static_cast<uint8_t>(image_.destination.yMin), kNeutralChroma, kNeutralChroma};
      // Each plane is moved within its own width and height, with its moves already counted in
      // that plane's samples.
      for (int p = 0; p < 3; ++p)
        cshift::MovePlane(src.plane[p], src.pitch[p], dst.plane[p], dst.pitch[p], {dx[p], dy[p], fill[p]},
                          s.width[p], s.height[p]);
      break;
    }
  }
}

bool ChromaShiftFilter::Configure(WindowHandle parent) { return RunDialog<ChromaShiftDialog>(params_, parent); }

// Cb 3 left and 2 up with Cr disabled at 0 reads " Cb : 3 (L) / 2 (U) Cr : 0 (x) / 0 (x) ".
// Amounts are shown even while their group is off.
void ChromaShiftFilter::DescribeSettings(char* buffer, int32_t capacity) {
  const ChromaShiftParams& p = params_;
  FormatString(buffer, capacity, " Cb : %d%s%d%s Cr : %d%s%d%s", p.cbHorizontal,
               AcrossText(p.enableCbHorizontal, p.cbLeft), p.cbVertical, DownText(p.enableCbVertical, p.cbUp),
               p.crHorizontal, AcrossText(p.enableCrHorizontal, p.crLeft), p.crVertical,
               DownText(p.enableCrVertical, p.crUp));
}

}  // namespace cshift

KEVRA_DEFINE_FILTER(gChromaShiftDefinition, cshift::ChromaShiftFilter, "ChromaShift v2.2.1",
                    "Shift chrominace channels", true, false, ConfigScriptOf<cshift::ChromaShiftFilter>())
