#include "filters/interlace/crossconversion/crossconversion_filter.h"

#include "filters/interlace/crossconversion/crossconversion_dialog.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace {

constexpr int32_t kRequiredHeight = 1080;

bool Accepted(HostPixelFormat code) {
  return code == 9 || code == 10 || code == 11 || (code >= 13 && code <= 17) || code == 22 ||
         (code >= 24 && code <= 56);
}

CorrectionArgs ArgsFor(const CrossConversionTables& tables, bool fullRange, int32_t step) {
  return CorrectionArgs{&tables, static_cast<uint8_t>(fullRange ? 0 : 16), static_cast<uint8_t>(fullRange ? 255 : 235),
                        step};
}

}  // namespace

bool CrossConversionCorrectionFilter::Init() {
  // SSE2 for planar luma, whose integer weights have one form; AVX2 too for the packed kernels, whose
  // every level gives the plain result.
  caps_ = CpuCaps::FromFlags(CpuFeatures() & (CpuFeatureFlags::Sse2 | CpuFeatureFlags::Avx2), false);
  return true;
}

uint32_t CrossConversionCorrectionFilter::NegotiateFormat() {
  if (HostApiVersion() < HostVersion::Minimum) return NegotiationFlags::Refuse;
  colourInfo_ = HasFrameInfoProvider();
  if (!Accepted(activation_->src->layout->format)) return NegotiationFlags::Refuse;
  NegotiateSameLayout(image_);
  uint32_t flags = NegotiationFlags::SeparateOutput | NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
  if (HostApiVersion() >= HostVersion::FrameRequests) flags |= NegotiationFlags::StatelessTransform;
  return flags;
}

void CrossConversionCorrectionFilter::Start() {
  started_ = false;
  RequireHostVersion(HostVersion::Minimum);
  DescribeImages(image_, false);
  if (image_.source.height[kPlaneY] != kRequiredHeight) RaiseError("Vertical size must be 1080 !");
  BuildCrossConversionTables(tables_);
  started_ = true;
}

void CrossConversionCorrectionFilter::CorrectLuma(const uint8_t* src, uint8_t* dst, int64_t sp, int64_t dp,
                                                  int32_t width, int32_t rows, bool fullRange) const {
  CorrectPlane(src, dst, sp, dp, width, rows, params_.phase, width, 0, SelectCorrectGroup(caps_),
               ArgsFor(tables_, fullRange, 1));
}

void CrossConversionCorrectionFilter::CorrectPacked(const uint8_t* src, uint8_t* dst, int64_t sp, int64_t dp,
                                                    int32_t pairs, int32_t rows, bool fullRange,
                                                    int32_t lumaOffset) const {
  CorrectPlane(src, dst, sp, dp, pairs * 4, rows, params_.phase, pairs * 2, lumaOffset, SelectCorrectPacked(caps_),
               ArgsFor(tables_, fullRange, 2));
}

void CrossConversionCorrectionFilter::Run() {
  // Start refused the frame (or the accelerated path skipped it): nothing is set up.
  if (!started_) return;
  const HostFrame& srcFrame = *activation_->src;
  const HostFrame& dstFrame = *activation_->dst;
  const int32_t w = srcFrame.layout->width, h = srcFrame.layout->height;
  if (w == 0 || h == 0) return;
  ImageSide& s = image_.source;
  ImageSide& d = image_.destination;
  for (int p = 0; p < 4; ++p) {
    s.planes[p] = srcFrame.planes->data[p];
    d.planes[p] = dstFrame.planes->data[p];
  }
  const bool full = d.fullRange != 0;
  const auto* sy = static_cast<const uint8_t*>(s.planes[kPlaneY]);
  auto* dy = static_cast<uint8_t*>(d.planes[kPlaneY]);
  const int64_t sp = s.pitch[kPlaneY], dp = d.pitch[kPlaneY];
  switch (image_.sourceFamily) {
    case FormatFamily::Yuyv:
      CorrectPacked(sy, dy, sp, dp, (w + 1) >> 1, h, full, 0);
      break;
    case FormatFamily::Uyvy:
      CorrectPacked(sy, dy, sp, dp, (w + 1) >> 1, h, full, 1);
      break;
    case FormatFamily::Grey:
      CorrectLuma(sy, dy, sp, dp, w, h, full);
      break;
    case FormatFamily::Planar444:
    case FormatFamily::Planar422:
    case FormatFamily::Planar420:
    case FormatFamily::Planar411:
    case FormatFamily::Planar410:
      CorrectLuma(sy, dy, sp, dp, w, h, full);
      for (int p : {kPlaneU, kPlaneV})
        CopyPlane(s.planes[p], d.planes[p], s.width[p], s.height[p], s.pitch[p], d.pitch[p]);
      break;
    default:
      break;
  }
}

bool CrossConversionCorrectionFilter::Configure(WindowHandle parent) {
  CrossConversionCorrectionDialog dialog(params_, activation_->preview);
  return dialog.ShowModal(parent);
}

void CrossConversionCorrectionFilter::DescribeSettings(char* buffer, int32_t capacity) {
  FormatString(buffer, capacity, " Phase : %d", params_.phase);
}

void CrossConversionCorrectionFilter::WriteScriptCall(char* buffer, int32_t capacity) {
  FormatString(buffer, capacity, "Config(%d)", params_.phase);
}

void CrossConversionCorrectionFilter::ScriptConfig(void*, HostActivation* activation, const ScriptArgument* args,
                                                   int32_t argc) {
  auto* self = ScriptTarget<CrossConversionCorrectionFilter>(activation);
  int32_t v;
  if (!ScriptArguments(args, argc, "0i").Int(0, v)) return;
  const auto phase = static_cast<uint8_t>(v);
  self->params_.phase = phase > kMaxCrossConversionPhase ? kMaxCrossConversionPhase : phase;
}

namespace {
const ScriptMethodEntry kMethods[] = {{&CrossConversionCorrectionFilter::ScriptConfig, "Config", "0i"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gCrossConversionCorrectionDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gCrossConversionCorrectionDefinition,
                                          TraitsOf<CrossConversionCorrectionFilter>("Cross-Conversion Correction v1.4.2",
                                                        "Restore interlaced 720->1080 upscale. SSE optimized.", true, false, &kScript)),
                          true);
}  // namespace
