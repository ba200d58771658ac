#include "filters/ivtc/ivtc/ivtc_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "filters/ivtc/ivtc/ivtc_dialog.h"
#include "filters/ivtc/telecine_formats.h"
#include "filters/ivtc/telecine_ranges.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace {

// The longest escaped path the script call carries (a doubled backslash may pass it by one).
constexpr size_t kEscapedPathLimit = 1398;

int64_t RoundUp64(int64_t n) { return (n + 63) & ~int64_t{63}; }

}  // namespace

IVTCFilter::IVTCFilter() : tables_(ivtc::BuildYuvToRgbTables()) { ivtc::BuildChromaWeightTables(chromaWeights_); }

IVTCFilter::IVTCFilter(const IVTCFilter& other)
    : PooledFilter<IVTCFilter>(other), params_(other.params_), caps_(other.caps_),
      tables_(ivtc::BuildYuvToRgbTables()) {
  ivtc::BuildChromaWeightTables(chromaWeights_);
}

IVTCFilter::~IVTCFilter() = default;

bool IVTCFilter::Init() {
  caps_ = CpuCaps::FromFlags(CpuFeatures(), functions_->MmxEnabled(functions_));
  return true;
}

uint32_t IVTCFilter::NegotiateFormat() {
  if (!AcceptSource(ivtc::IvtcFormats())) return NegotiationFlags::Refuse;
  NegotiateToFormat(desc_, ivtc::TelecineOutputFormat(activation_->src->layout->format,
                                                params_.outputMode == IVTCOutputMode::Progressive));
  // Deinterlacing and output filtering write frames the host must not take as its source.
  separateOutput_ = params_.outputFiltering != 0 || params_.disableDeinterlace == 0;
  const uint32_t flags = NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
  return separateOutput_ ? flags | NegotiationFlags::SeparateOutput : flags;
}

// The frames the analysis window needs, in the order Run reads them: at the
// first frame the first eight; later the frame itself, the two before it, the
// two after it, and the two that enter the look-ahead (the ones between are
// already analysed). Frames before the clip or past its end are asked for as
// they are; the host answers for them.
bool IVTCFilter::RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) {
  if (outputFrame == 0) {
    for (int64_t f = 0; f < 8; ++f) requester->RequestFrame(0, f, 0);
    return true;
  }
  for (int64_t offset : {0, -2, -1, 1, 2, 6, 7}) requester->RequestFrame(0, outputFrame + offset, 0);
  return true;
}

void IVTCFilter::FreeBuffers() {
  general_.reset();
  pairDiff_.reset();
  for (auto& b : maps_) b.reset();
  for (auto& b : output_) b.reset();
  for (auto& b : masked_) b.reset();
  for (auto& b : images_) b.reset();
  for (auto& b : hdImages_) b.reset();
  hdPlanes_.reset();
  hdMaps_.reset();
  planarScratch_.reset();
  bandHistograms_.reset();
  std::memset(outputPlanes_, 0, sizeof outputPlanes_);
  std::memset(hdPlane_, 0, sizeof hdPlane_);
  for (IVTCHistoryEntry& e : history_) e.image = e.hdImage = nullptr;
}

void IVTCFilter::AllocateBuffers() {
  const ImageSide& s = desc_.source;
  const int32_t w = s.width[kPlaneY], h = s.height[kPlaneY];
  const FormatFamily family = desc_.sourceFamily;
  const bool planar = family == FormatFamily::Planar420;
  rgbPitch_ = RoundUp64(int64_t{4} * w);
  mapStride_ = ivtc::CombMapStride(w);
  // The HD mode's 720x480 measurements go through the same buffers as the
  // frame's own, which a frame narrower or shorter than that leaves too small.
  const int64_t hdRows = hdMode_ ? ivtc::kHdHeight : 0;
  const int64_t generalBytes = std::max(h * rgbPitch_, hdRows * kHdRgbPitch);
  const int64_t mapBytes = std::max(h * mapStride_, hdRows * ivtc::CombMapStride(ivtc::kHdWidth));
  bool ok = true;
  const auto take = [&ok](AlignedBytes& b, int64_t bytes) {
    b = AllocateAligned(bytes);
    ok &= b != nullptr;
  };

  take(general_, generalBytes);
  take(maps_[0], mapBytes);
  take(maps_[1], mapBytes);
  // The pair measurement's own buffers are for the measured image alone.
  take(pairDiff_, hdMode_ ? hdRows * kHdRgbPitch : h * rgbPitch_);
  for (int k : {2, 3}) take(maps_[k], hdMode_ ? hdRows * ivtc::CombMapStride(ivtc::kHdWidth) : h * mapStride_);
  const int planes = planar ? 3 : 1;
  int64_t outputBytes = 0;
  for (int p = 0; p < planes; ++p) {
    outputPitch_[p] = s.alignedRowBytes[p];
    outputBytes += s.alignedPlaneSize[p];
  }
  for (int k = 0; k <= kBlendImage; ++k) {
    take(output_[k], outputBytes);
    uint8_t* at = output_[k].get();
    for (int p = 0; p < planes && at != nullptr; ++p) {
      outputPlanes_[k][p] = at;
      at += s.alignedPlaneSize[p];
    }
  }
  for (auto& m : masked_) take(m, hdMode_ ? kHdRgbPitch * ivtc::kHdHeight : h * rgbPitch_);
  if (family != FormatFamily::Rgb)
    for (int k = 0; k < kHistory; ++k) {
      take(images_[k], h * rgbPitch_);
      history_[k].image = images_[k].get();
    }
  if (planar) {
    // One byte a chroma pair of the widest image a band converts.
    planarScratchStride_ =
        static_cast<int32_t>(RoundUp64(std::max(s.width[kPlaneU], hdMode_ ? ivtc::kHdWidth / 2 : 0)));
    take(planarScratch_, int64_t{ivtc::kPlanar420ScratchRows} * planarScratchStride_ * threadsUsed_);
  }
  if (hdMode_) {
    hdMaps_ = std::make_unique<ivtc::HdIndexMaps>(
        ivtc::BuildHdIndexMaps(w, h, s.width[kPlaneU], s.height[kPlaneU]));
    const int64_t lumaBytes = kHdLumaPitch * ivtc::kHdHeight, chromaBytes = kHdChromaPitch * ivtc::kHdHeight / 2;
    take(hdPlanes_, lumaBytes + 2 * chromaBytes);
    if (hdPlanes_) {
      hdPlane_[0] = hdPlanes_.get();
      hdPlane_[1] = hdPlane_[0] + lumaBytes;
      hdPlane_[2] = hdPlane_[1] + chromaBytes;
    }
    for (int k = 0; k < kHistory; ++k) {
      take(hdImages_[k], kHdRgbPitch * ivtc::kHdHeight);
      history_[k].hdImage = hdImages_[k].get();
    }
  }
  bandHistograms_.reset(new (std::nothrow) uint32_t[size_t{256} * threadsUsed_]);
  ok &= bandHistograms_ != nullptr;
  if (!ok) {
    FreeBuffers();
    RaiseOutOfMemory();
  }
}

void IVTCFilter::ResetState() {
  for (int k = 0; k < kHistory; ++k) {
    ClearEntry(k);
    manualImages_[k] = params_.manualMode ? history_[k].image : nullptr;
  }
  ResetRings();
  ResetPlans();
  manualPlan_ = IVTCManualPlanState{};
  manualGroup_ = -1;
  inManualRange_ = false;
  lastFrame_ = -1;
  historyLive_ = false;
}

void IVTCFilter::Start() {
  RequireHostVersion(HostVersion::FrameRequests);
  CheckPoolStatus();
  CheckPoolUserId();
  started_ = false;
  FreeBuffers();

  DescribeImages(desc_, true);
  const ImageSide& s = desc_.source;
  const int32_t w = s.width[kPlaneY], h = s.height[kPlaneY];
  const FormatFamily family = desc_.sourceFamily;
  if (const char* error = FieldHeightError(family, h)) RaiseError(error);
  if (h < 8 || w < 4) RaiseError("Size must be at least 4x8!");
  // Large 4:2:0 frames are measured on 720x480 copies, their lines removed in
  // proportion: those too must leave rows to measure.
  const bool hd = family == FormatFamily::Planar420 && (h >= 600 || w >= 800);
  const int32_t removed = params_.linesRemoved;
  const int32_t hdRemoved = static_cast<int32_t>(std::floor(double{ivtc::kHdHeight} * removed / h + 0.5));
  if (removed * 4 + 2 >= h || (hd && hdRemoved * 4 + 2 >= ivtc::kHdHeight))
    RaiseError("More line removed than image size!");

  ranges_.count = 0;
  hdMode_ = hd;
  linesRemoved_ = static_cast<uint8_t>(hd ? hdRemoved : removed);
  if (params_.manualMode) LoadRangeFile(params_.path, ivtc::kIvtcManualModeRangeDialect, ranges_);

  CheckPoolCpuInfo();
  threadsUsed_ = PoolThreadsToUse(params_.mt != 0, h, desc_.destination.height[kPlaneY]);
  const int32_t measuredWidth = hd ? ivtc::kHdWidth : w;
  kernels_ = ivtc::PickKernelTable(caps_, measuredWidth);
  plainKernels_ = ivtc::PickKernelTable(CpuCaps{}, measuredWidth);
  analysisBands_ = PlanBands(threadsUsed_, threadsUsed_, (hd ? ivtc::kHdHeight : h) / 2, kAnalysisBandRows).count;
  AllocateBuffers();
  ResetState();
  CheckPoolAllocation(threadsUsed_);
  started_ = true;
}

void IVTCFilter::End() {
  FreeBuffers();
  started_ = false;
}

bool IVTCFilter::Configure(WindowHandle parent) { return RunDialog<IVTCDialog>(params_, parent); }

void IVTCFilter::DescribeSettings(char* buffer, int32_t capacity) {
  const IVTCParams& p = params_;
  char part[1100];
  std::string text;
  std::snprintf(part, sizeof part, p.outputMode == IVTCOutputMode::Progressive ? " Progressive [%d]" : " Telecine [%d]",
                p.telecineThreshold);
  text += part;
  std::snprintf(part, sizeof part, " Out [%d]", p.outputFilterThreshold);
  text += part;
  text += p.outputFiltering ? " (On)" : " (Off)";
  if (p.linesRemoved > 0) {
    std::snprintf(part, sizeof part, " Removed : %d", p.linesRemoved);
    text += part;
  }
  if (p.invertPolarity) text += " Inv. Pol.";
  if (p.manualMode) {
    text += " Manual mode : ";
    text.append(p.path, strnlen(p.path, sizeof p.path));
  }
  FormatString(buffer, capacity, "%s", text.c_str());
}

void IVTCFilter::WriteScriptCall(char* buffer, int32_t capacity) {
  const IVTCParams& p = params_;
  const std::string path = EscapeScriptPath(p.path, sizeof p.path, kEscapedPathLimit);
  FormatString(buffer, capacity,
               "Config(%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, \"%s\")", p.outputMode,
               p.telecineThreshold, p.outputFiltering + 2 * p.yOnly, p.outputFilterThreshold, p.deinterlaceThreshold,
               p.invertPolarity, p.linesRemoved, p.deinterlaceMode, p.disableDeinterlace, p.blendAnime, p.trilinear,
               p.disableZeroMode, p.disableMapFiltering, p.stableSequence, p.manualMode, p.mt, path.c_str());
}

void IVTCFilter::ScriptConfig(const ScriptArguments& a) {
  IVTCParams& p = params_;
  a.Store(0, p.outputMode);
  a.Store(1, p.telecineThreshold);
  if (int32_t packed = 0; a.Int(2, packed)) {
    p.outputFiltering = packed & 1;
    p.yOnly = (packed >> 1) & 1;
  }
  a.Store(3, p.outputFilterThreshold);
  a.Store(4, p.deinterlaceThreshold);
  a.StoreSwitch(5, p.invertPolarity);
  a.Store(6, p.linesRemoved);
  a.Store(7, p.deinterlaceMode);
  // Arguments 9 to 16: switches, in the order of the script call.
  constexpr uint8_t IVTCParams::*kSwitches[] = {&IVTCParams::disableDeinterlace,  &IVTCParams::blendAnime,
                                                &IVTCParams::trilinear,           &IVTCParams::disableZeroMode,
                                                &IVTCParams::disableMapFiltering, &IVTCParams::stableSequence,
                                                &IVTCParams::manualMode,          &IVTCParams::mt};
  for (int i = 0; i < 8; ++i) a.StoreSwitch(8 + i, p.*kSwitches[i]);
  a.Text(16, p.path, sizeof p.path);
}

KEVRA_DEFINE_FILTER(gIVTCDefinition, IVTCFilter, "IVTC v6.6.3", "IVTC Filter. [SSE2][AVX] Optimised.", true, true,
                    ConfigScriptOf<IVTCFilter>())
