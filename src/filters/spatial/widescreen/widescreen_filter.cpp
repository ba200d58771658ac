#include "filters/spatial/widescreen/widescreen_filter.h"

#include <algorithm>
#include <cstring>

#include "filters/spatial/widescreen/widescreen_dialog.h"
#include "frame/entries.h"

bool WideScreenFilter::Init() {
  caps_ = CpuCaps::FromFlags(CpuFeatures() & CpuFeatureFlags::Avx2, false);
  return true;
}

uint32_t WideScreenFilter::NegotiateFormat() {
  if (HostApiVersion() < HostVersion::Minimum) return NegotiationFlags::Refuse;
  if (activation_->src->layout->format != PixelFormat::Rgb32) return NegotiationFlags::Refuse;
  NegotiateSameLayout(image_);
  uint32_t flags = NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
  if (HostApiVersion() >= HostVersion::FrameRequests) flags |= NegotiationFlags::StatelessTransform;
  return flags;
}

void WideScreenFilter::Start() {
  started_ = false;
  RequireHostVersion(HostVersion::Minimum);
  // Negated: the stored pitch steps from a row to the one above it.
  DescribeImages(image_, true);
  started_ = true;
}

void WideScreenFilter::Run() {
  if (!started_) return;
  ImageSide& d = image_.destination;
  const int32_t w = d.width[kPlaneY], h = d.height[kPlaneY];
  if (w == 0 || h == 0) return;
  for (int p = 0; p < 4; ++p) {
    image_.source.planes[p] = activation_->src->planes->data[p];
    d.planes[p] = activation_->dst->planes->data[p];
  }
  // Bands larger than the frame end at its edge; where they overlap, the top band wins.
  const int32_t bottom = std::min<int32_t>(params_.bottom, h), top = std::min<int32_t>(params_.top, h);
  // Row r lies r steps of the negated pitch from row 0 the other way: the walk
  // goes from the last row towards the first.
  const int64_t up = d.pitch[kPlaneY];
  auto* const row0 = static_cast<uint8_t*>(d.planes[kPlaneY]);
  const auto rowAt = [&](int32_t r) { return row0 - up * r; };
  const widescreen::KeepBrightFn keep = widescreen::SelectKeepBright(caps_);
  for (int32_t r = h - 1; r >= h - bottom; --r) keep(rowAt(r), rowAt(r), w);
  for (int32_t r = top - 1; r >= 0; --r) std::memset(rowAt(r), 0, static_cast<size_t>(w) * 4);
}

bool WideScreenFilter::Configure(WindowHandle parent) {
  WideScreenDialog dialog(params_, activation_->preview);
  return dialog.ShowModal(parent);
}

void WideScreenFilter::DescribeSettings(char* buffer, int32_t capacity) {
  FormatString(buffer, capacity, " Top size : %d Bottom size : %d", params_.top, params_.bottom);
}

void WideScreenFilter::WriteScriptCall(char* buffer, int32_t capacity) {
  FormatString(buffer, capacity, "Config(%d, %d)", params_.top, params_.bottom);
}

void WideScreenFilter::ScriptConfig(void*, HostActivation* activation, const ScriptArgument* args, int32_t argc) {
  auto* self = ScriptTarget<WideScreenFilter>(activation);
  if (self == nullptr) return;
  const ScriptArguments a(args, argc, "0ii");
  a.Store(0, self->params_.top);
  a.Store(1, self->params_.bottom);
}

namespace {
const ScriptMethodEntry kMethods[] = {{&WideScreenFilter::ScriptConfig, "Config", "0ii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gWideScreenDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gWideScreenDefinition,
                                          TraitsOf<WideScreenFilter>("WideSreen v2.4.2",
                                                        "Black WideScreen and left subtitles.[ASM] Optimised.", true, false, &kScript)),
                          true);
}  // namespace
