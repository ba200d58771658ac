/*
 * Corrects the luma of 1080-row frames from six-row groups placed by the phase, writing to a
 * separate output frame. NegotiateFormat settles the layout, Start checks the height and builds
 * the tables, and Run then chooses a packed or a planar path by the source family. Both paths end
 * in CorrectPlane, with a kernel selected for the CPU and the limits from ArgsFor. Run depends on
 * started_, which Start sets as its last step.
 */
#include "filters/interlace/crossconversion/crossconversion_filter.h"

#include "filters/interlace/crossconversion/crossconversion_dialog.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace ccc {
namespace {

constexpr int32_t kRequiredHeight = 1080;

// The field formats at 8 bits without alpha that carry luma: all but RGB.
const FormatSet& Accepted() {
  static const FormatSet set =
      Formats::FieldFormats8().Keep([](const PixelFormatInfo& f) { return f.family != FormatFamily::Rgb; });
  return set;
}

// The result holds a pointer to the tables, not a copy, so they must outlive the correction. Full
// range gives limits 0 and 255, otherwise 16 and 235; step is 1 for planar luma and 2 for packed
// rows.
CorrectionArgs ArgsFor(const CrossConversionTables& tables, bool fullRange, int32_t step) {
  return CorrectionArgs{&tables, static_cast<uint8_t>(fullRange ? 0 : 16), static_cast<uint8_t>(fullRange ? 255 : 235),
                        step};
}

}  // namespace

bool CrossConversionCorrectionFilter::Init() {
  // SSE2 for planar luma, whose integer weights have one form; AVX2 too for the packed kernels, whose
  // every level gives the plain result.
  caps_ = CpuCaps::FromFlags(CpuFeatures(), false);
  return true;
}

uint32_t CrossConversionCorrectionFilter::NegotiateFormat() {
  if (!AcceptSource(Accepted())) return NegotiationFlags::Refuse;
  NegotiateSameLayout(image_);
  uint32_t flags = NegotiationFlags::SeparateOutput | NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
  if (HostApiVersion() >= HostVersion::FrameRequests) flags |= NegotiationFlags::StatelessTransform;
  return flags;
}

void CrossConversionCorrectionFilter::Start() {
  // Cleared first, so that a Start left early cannot leave Run working on the state of an earlier
  // one.
  started_ = false;
  RequireHostVersion(HostVersion::Minimum);
  DescribeImages(image_, false);
  if (image_.source.height[kPlaneY] != kRequiredHeight) RaiseError("Vertical size must be 1080 !");
  BuildCrossConversionTables(tables_);
  started_ = true;
}

void CrossConversionCorrectionFilter::CorrectLuma(const uint8_t* src, uint8_t* dst, int64_t sp, int64_t dp,
                                                  int32_t width, int32_t rows, bool fullRange) const {
  CorrectPlane(src, dst, sp, dp, width, rows, params_.phase, width, 0, ccc::Select(caps_).planar,
               ArgsFor(tables_, fullRange, 1));
}

void CrossConversionCorrectionFilter::CorrectPacked(const uint8_t* src, uint8_t* dst, int64_t sp, int64_t dp,
                                                    int32_t pairs, int32_t rows, bool fullRange,
                                                    int32_t lumaOffset) const {
  // A pair is two pixels in four bytes: 960 pairs make 3840 bytes a row, of which 1920 are luma
  // samples.
  CorrectPlane(src, dst, sp, dp, pairs * 4, rows, params_.phase, pairs * 2, lumaOffset, ccc::Select(caps_).packed,
               ArgsFor(tables_, fullRange, 2));
}

void CrossConversionCorrectionFilter::Run() {
  // Start refused the frame (or the accelerated path skipped it): nothing is set up.
  if (!started_) return;
  const HostFrame& srcFrame = *activation_->src;
  const HostFrame& dstFrame = *activation_->dst;
  const int32_t w = srcFrame.layout->width, h = srcFrame.layout->height;
  if (w == 0 || h == 0) return;
  // The source's description serves both views, which holds because negotiation asked for the same
  // layout on both sides.
  const FramePlaneView s = ViewOf(srcFrame, image_.source), d = ViewOf(dstFrame, image_.source);
  const bool full = image_.destination.fullRange != 0;
  const FamilyRow& row = RowOf(image_.sourceFamily);
  if (row.layout == RowLayout::Packed422) {
    // An odd width is rounded up to a whole pair: 1919 pixels give 960 pairs.
    CorrectPacked(s.plane[0], d.plane[0], s.pitch[0], d.pitch[0], (w + 1) >> 1, h, full, row.lumaOffset);
  } else if (row.layout == RowLayout::Plane) {
    CorrectLuma(s.plane[0], d.plane[0], s.pitch[0], d.pitch[0], w, h, full);
    // The output is a separate frame, so the planes after luma have to be copied; with a single
    // plane the loop does nothing.
    for (int p = 1; p < row.planes; ++p)
      CopyPlane(s.plane[p], s.pitch[p], d.plane[p], d.pitch[p], s.rowBytes[p], s.rows[p]);
  }
}

bool CrossConversionCorrectionFilter::Configure(WindowHandle parent) {
  return RunDialog<CrossConversionCorrectionDialog>(params_, parent);
}

void CrossConversionCorrectionFilter::DescribeSettings(char* buffer, int32_t capacity) {
  FormatString(buffer, capacity, " Phase : %d", params_.phase);
}

}  // namespace ccc

KEVRA_DEFINE_FILTER(gCrossConversionCorrectionDefinition, ccc::CrossConversionCorrectionFilter,
                    "Cross-Conversion Correction v1.4.2", "Restore interlaced 720->1080 upscale. SSE optimized.", true,
                    false, ConfigScriptOf<ccc::CrossConversionCorrectionFilter>())
