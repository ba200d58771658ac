#include "filters/spatial/widescreen/widescreen_filter.h"

#include <algorithm>
#include <cstring>

#include "filters/spatial/widescreen/widescreen_dialog.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace widescreen {
namespace {

const FormatSet& Accepted() {
  static const FormatSet set = FormatSet().Add(PixelFormat::Rgb32);
  return set;
}

}  // namespace

bool WideScreenFilter::Init() {
  caps_ = CpuCaps::FromFlags(CpuFeatures(), false);
  return true;
}

uint32_t WideScreenFilter::NegotiateFormat() {
  if (!AcceptSource(Accepted())) return NegotiationFlags::Refuse;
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
  const ImageSide& d = image_.destination;
  const int32_t w = d.width[kPlaneY], h = d.height[kPlaneY];
  if (w == 0 || h == 0) return;
  // Bands larger than the frame end at its edge; where they overlap, the top band wins.
  const int32_t bottom = std::min<int32_t>(params_.bottom, h), top = std::min<int32_t>(params_.top, h);
  // Row r lies r steps of the negated pitch from row 0 the other way: the walk
  // goes from the last row towards the first.
  const int64_t up = d.pitch[kPlaneY];
  uint8_t* const row0 = ViewOf(*activation_->dst, d).plane[0];
  const auto rowAt = [&](int32_t r) { return row0 - up * r; };
  if (bottom > 0)
    widescreen::Select(caps_)(rowAt(h - 1), up, rowAt(h - 1), up, {}, w, bottom);
  for (int32_t r = top - 1; r >= 0; --r) std::memset(rowAt(r), 0, static_cast<size_t>(w) * 4);
}

bool WideScreenFilter::Configure(WindowHandle parent) { return RunDialog<WideScreenDialog>(params_, parent); }

void WideScreenFilter::DescribeSettings(char* buffer, int32_t capacity) {
  FormatString(buffer, capacity, " Top size : %d Bottom size : %d", params_.top, params_.bottom);
}

}  // namespace widescreen

KEVRA_DEFINE_FILTER(gWideScreenDefinition, widescreen::WideScreenFilter, "WideSreen v2.4.2",
                    "Black WideScreen and left subtitles.[ASM] Optimised.", true, false,
                    ConfigScriptOf<widescreen::WideScreenFilter>())
