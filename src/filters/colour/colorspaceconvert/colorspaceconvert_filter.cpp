/*
 * Converts 8-bit progressive YCbCr frames from one matrix and range to another, in horizontal
 * bands spread over a thread pool. Negotiation fixes the output format, then Start describes the
 * images, builds the conversion tables and plans the bands. For each frame Run fills frame_ and
 * kernels_ and starts one or two passes, whose jobs reach ConvertBand through RunJob. The jobs
 * read that shared state without locks, so it must not change while a pass runs. When input and
 * output settings are equal, no conversion takes place.
 */
#include "filters/colour/colorspaceconvert/colorspaceconvert_filter.h"

#include <string>

#include "filters/colour/colorspaceconvert/colorspaceconvert_dialog.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace csc {
namespace {

bool ConvertedFamily(FormatFamily f) {
  return f == FormatFamily::Yuyv || f == FormatFamily::Uyvy || f == FormatFamily::Planar444 ||
         f == FormatFamily::Planar422 || f == FormatFamily::Planar420;
}

// 8-bit progressive YCbCr in packed 4:2:2 and planar 4:4:4, 4:2:2 and 4:2:0, of
// either matrix and range.
const FormatSet& Accepted() {
  // Built on the first call and kept. Interlaced, deeper than 8-bit or alpha formats fall outside
  // the set, and NegotiateFormat refuses them.
  static const FormatSet set = FormatSet::Where([](const PixelFormatInfo& f) {
    return ConvertedFamily(f.family) && Formats::EightBit(f) && !f.alpha && f.interlace == kProgressive;
  });
  return set;
}

// The host's formats carry BT.601 or BT.709: SMPTE 240M goes with BT.709, FCC and BT.2020 with BT.601.
ImageMatrix TagOf(uint8_t outputMatrix) {
  return outputMatrix == static_cast<uint8_t>(colour::ColorMatrix::Bt709) ||
                 outputMatrix == static_cast<uint8_t>(colour::ColorMatrix::Smpte240M)
             ? ImageMatrix::Bt709
             : ImageMatrix::Bt601;
}

// Job codes.
constexpr uint8_t kYuyvJob = 1, kUyvyJob = 2, k444Job = 3, k422Job = 4, kLuma420Job = 5, kChroma420Job = 6,
                  kWhole420Job = 7;

// Indexed by matrix code, so the order must follow colour::ColorMatrix. kAutoMatrix is 5, one past
// the end: a code has to pass IsColorMatrix before it is used here.
const char* const kMatrixNames[] = {"BT.709", "BT.601", "SMPTE 240M", "FCC", "BT.2020"};

}  // namespace

// started_ is not copied and begins false, so Run on a copy does nothing until the copy's own
// Start has finished.
ColorSpaceConvertFilter::ColorSpaceConvertFilter(const ColorSpaceConvertFilter& other)
    : PooledFilter<ColorSpaceConvertFilter>(other), params_(other.params_), caps_(other.caps_) {}

bool ColorSpaceConvertFilter::Init() {
  caps_ = CpuCaps::FromFlags(CpuFeatures(), false);
  return true;
}

uint32_t ColorSpaceConvertFilter::NegotiateFormat() {
  colorInfo_ = HasFrameInfoProvider();
  if (!AcceptSource(Accepted())) return NegotiationFlags::Refuse;
  const FormatFamily family = GetFormatFamily(activation_->src->layout->format);
  // The output keeps the source's family and 8 bits; just the matrix tag and the range come from
  // the settings.
  NegotiateToFormat(desc_, FormatCode(family, TagOf(params_.outputMatrix), params_.outputFullRange != 0, 8));
  // Every layout but 4:2:0 is converted in place.
  uint32_t flags = NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
  if (family == FormatFamily::Planar420) flags |= NegotiationFlags::SeparateOutput;
  if (HostApiVersion() >= HostVersion::FrameRequests) flags |= NegotiationFlags::StatelessTransform;
  return flags;
}

// The automatic case reads desc_, so its answer is meaningful only once the source image has been
// described.
ColorSpaceConvertFilter::InputSide ColorSpaceConvertFilter::ResolvedInput() const {
  if (params_.inputMatrix == kAutoMatrix) {
    return {ColorMatrixOf(desc_.source.matrix), desc_.source.fullRange != 0};
  }
  return {static_cast<colour::ColorMatrix>(params_.inputMatrix), params_.inputFullRange != 0};
}

// Touches conversion_ alone and leaves the band plan as it is, which lets the dialog call it
// between frames without a new Start. With the default settings it builds limited-range BT.709 to
// limited-range BT.601.
void ColorSpaceConvertFilter::BuildTables() {
  const InputSide in = ResolvedInput();
  const colour::SampleRange inRange = colour::GetSampleRange(in.fullRange, 8);
  const colour::SampleRange outRange = colour::GetSampleRange(params_.outputFullRange != 0, 8);
  const auto coefficients = colour::YCbCrConversionCoefficients(
      colour::GetLumaWeights(in.matrix), inRange,
      colour::GetLumaWeights(static_cast<colour::ColorMatrix>(params_.outputMatrix)), outRange);
  csc::BuildConversion(coefficients, outRange, conversion_);
}

void ColorSpaceConvertFilter::Start() {
  // Cleared first and set again on the last line, so that leaving early, as the default case below
  // does, makes Run return at once.
  started_ = false;
  RequireHostVersion(HostVersion::Minimum);
  CheckPoolStatus();
  CheckPoolUserId();
  DescribeImages(desc_, false);
  // Needs the images described just above, because an automatic input takes its matrix and range
  // from them.
  BuildTables();
  CheckPoolCpuInfo();

  const ImageSide& s = desc_.source;
  // Both are 32-bit, so the band estimate below widens them before multiplying: 65536 by 65536
  // samples would not fit in 32 bits.
  const int32_t w = s.width[kPlaneY], h = s.height[kPlaneY];
  switch (desc_.sourceFamily) {
    case FormatFamily::Yuyv: layout_ = Layout::Yuyv; break;
    case FormatFamily::Uyvy: layout_ = Layout::Uyvy; break;
    case FormatFamily::Planar444: layout_ = Layout::Planar444; break;
    case FormatFamily::Planar422: layout_ = Layout::Planar422; break;
    case FormatFamily::Planar420: layout_ = Layout::Planar420; break;
    default: return;  // never negotiated: Run leaves the frame alone
  }
  // The same settings on both sides pass the frame on: nothing to split. A
  // conversion computes several times as long as a copy of its frame takes:
  // bands by the samples.
  const uint8_t threads =
      SameSettingsBothSides(params_)
          ? 1
          : ComputeBoundBands(PoolThreadsToUse(params_.mt != 0, h, desc_.destination.height[kPlaneY]),
                              uint64_t(w) * uint64_t(h));
  const SliceFormat sampling = SliceFormatFor(desc_.sourceFamily);
  // bands_ keeps the count returned. Run starts its passes with it, and RunJob picks each job's
  // entry of slices_ by thread index.
  bands_ = PlanSlices(slices_, threads, threads, w, h, sampling.shiftX, sampling.shiftY, sampling.rowRule, 8);
  // The last band covers the chroma row of an odd height too.
  slices_[bands_ - 1].sourceEndChromaRow = s.height[kPlaneU];
  slices_[bands_ - 1].destinationEndChromaRow = s.height[kPlaneU];
  CheckPoolAllocation(bands_);
  started_ = true;
}

// Runs on several threads at once, hence const: a band reads the shared frame, tables and kernels
// and writes only destination samples. End rows are exclusive, so a band from row 16 to row 32
// converts 16 rows. The 4:2:0 chroma job goes by the band's chroma rows instead of its luma rows.
void ColorSpaceConvertFilter::ConvertBand(uint8_t code, const SliceRecord& band) const {
  const int32_t rows = band.sourceEndRow - band.sourceFirstRow;
  const csc::PlanarRows at = csc::RowsAt(frame_.planes, band.sourceFirstRow);
  const csc::RowKernels& k = *kernels_;
  switch (code) {
    case kYuyvJob: k.yuyv(at, frame_.width, rows, conversion_); break;
    case kUyvyJob: k.uyvy(at, frame_.width, rows, conversion_); break;
    case k444Job: k.planar444(at, frame_.width, rows, conversion_); break;
    case k422Job: k.planar422(at, frame_.width, rows, conversion_); break;
    case kLuma420Job: csc::ConvertLuma420(frame_, band.sourceFirstRow, band.sourceEndRow, k, conversion_); break;
    case kChroma420Job:
      csc::ConvertChroma420(frame_, band.sourceFirstChromaRow, band.sourceEndChromaRow, k, conversion_);
      break;
    case kWhole420Job:
      ConvertBand(kLuma420Job, band);
      ConvertBand(kChroma420Job, band);
      break;
    default: break;
  }
}

void ColorSpaceConvertFilter::RunJob(ThreadJob* job) {
  // The real job codes start at 1, so 0 marks a job with nothing to do.
  if (job->code == 0) return;
  const ColorSpaceConvertFilter& f = JobOwner(job);
  f.ConvertBand(job->code, f.slices_[job->threadIndex]);
}

void ColorSpaceConvertFilter::Run() {
  if (!started_) return;
  const ImageSide& s = desc_.source;
  if (s.width[kPlaneY] == 0 || s.height[kPlaneY] == 0) return;
  const FramePlaneView src = ViewOf(*activation_->src, s), dst = ViewOf(*activation_->dst, desc_.destination);
  const bool planar = layout_ != Layout::Yuyv && layout_ != Layout::Uyvy;
  // Only 4:2:0 asks for a separate output in NegotiateFormat, so the other layouts have nothing to
  // copy. The planes are compared one at a time, and one that is already shared is skipped.
  if (SameSettingsBothSides(params_)) {
    // In place the frame is already the output; a separate one gets the planes.
    if (layout_ == Layout::Planar420)
      for (int p = 0; p < 3; ++p)
        if (src.plane[p] != dst.plane[p])
          CopyPlane(src.plane[p], src.pitch[p], dst.plane[p], dst.pitch[p], src.rowBytes[p], src.rows[p]);
    return;
  }
  // Packed layouts hold all their samples in plane 0. The other entries are cleared so that no
  // pointer or pitch from the views reaches the kernels for a plane the layout lacks.
  for (int p = 0; p < 3; ++p) {
    const bool used = p == 0 || planar;
    frame_.planes.src[p] = used ? src.plane[p] : nullptr;
    frame_.planes.dst[p] = used ? dst.plane[p] : nullptr;
    frame_.planes.srcPitch[p] = used ? src.pitch[p] : 0;
    frame_.planes.dstPitch[p] = used ? dst.pitch[p] : 0;
  }
  frame_.width = s.width[kPlaneY];
  frame_.height = s.height[kPlaneY];
  // Chosen again for each frame, because the dialog may have rebuilt conversion_ since the last
  // one, and the choice depends on it.
  kernels_ = &csc::Select(caps_, conversion_);
  switch (layout_) {
    case Layout::Yuyv: RunPass(bands_, kYuyvJob); break;
    case Layout::Uyvy: RunPass(bands_, kUyvyJob); break;
    case Layout::Planar444: RunPass(bands_, k444Job); break;
    case Layout::Planar422: RunPass(bands_, k422Job); break;
    case Layout::Planar420:
      // Both passes read only the source: into a separate destination each band
      // runs both in one round. In place, every band's luma pass, which reads
      // the chroma rows beside its own, runs before any chroma is written.
      if (src.plane[0] != dst.plane[0] && src.plane[1] != dst.plane[1] && src.plane[2] != dst.plane[2])
        RunPass(bands_, kWhole420Job);
      else
        RunPasses(bands_, {kLuma420Job, kChroma420Job});
      break;
  }
}

bool ColorSpaceConvertFilter::Configure(WindowHandle parent) {
  // The dialog edits params_ directly and also gets the filter itself, so that it can rebuild the
  // tables during a preview.
  ColorSpaceConvertDialog dialog(params_, activation_->preview, *this);
  return dialog.ShowModal(parent);
}

// An automatic input is shown as the matrix and range it resolves to, or as NONE when that matrix
// has no name. The default settings give " Input : BT.709 Output : BT.601"; a full-range side adds
// its suffix right after its own matrix.
void ColorSpaceConvertFilter::DescribeSettings(char* buffer, int32_t capacity) {
  const InputSide in = ResolvedInput();
  const auto code = static_cast<uint8_t>(in.matrix);
  std::string text = " Input : ";
  text += colour::IsColorMatrix(code) ? kMatrixNames[code] : "NONE";
  if (in.fullRange) text += " Full Range YCbCr";
  if (colour::IsColorMatrix(params_.outputMatrix)) {
    text += " Output : ";
    text += kMatrixNames[params_.outputMatrix];
  }
  if (params_.outputFullRange) text += " Full Range YCbCr";
  FormatString(buffer, capacity, "%s", text.c_str());
}

}  // namespace csc

KEVRA_DEFINE_FILTER(gColorSpaceConvertDefinition, csc::ColorSpaceConvertFilter, "ColorSpaceConvert v2.6.3",
                    "YCbCr color space convertion.\n[SSE2][AVX] Optimised.", true, false,
                    ConfigScriptOf<csc::ColorSpaceConvertFilter>())
