#include "filters/ivtc/ivtcmanual/ivtcmanual_filter.h"

#include <cstring>

#include "filters/ivtc/ivtcmanual/ivtcmanual_dialog.h"
#include "filters/ivtc/telecine_formats.h"
#include "filters/ivtc/telecine_ranges.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace ivtcmanual {
namespace {

// RequestSourceFrames asks for f, f-2, f-1, f+1, f+2: the source index of each distance from f.
constexpr int kSourceOfDistance[] = {1, 2, 0, 3, 4};
constexpr int kReach = 2;

int64_t GroupStartOf(int64_t frame) {
  const int64_t r = frame % ivtc::kGroupFrames;
  return frame - (r < 0 ? r + ivtc::kGroupFrames : r);
}

}  // namespace

uint32_t IVTCManualFilter::NegotiateFormat() {
  if (!AcceptSource(Formats::FieldFormats8())) return NegotiationFlags::Refuse;
  const bool progressive = params_.outputMode == IVTCManualOutput::Progressive;
  NegotiateToFormat(image_, ivtc::TelecineOutputFormat(activation_->src->layout->format, progressive));
  return NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
}

bool IVTCManualFilter::RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) {
  requester->RequestFrame(0, outputFrame, 0);
  for (int distance : {-2, -1, 1, 2}) requester->RequestFrame(0, outputFrame + distance, 0);
  return true;
}

void IVTCManualFilter::Start() {
  started_ = false;
  RequireHostVersion(HostVersion::FrameRequests);
  DescribeImages(image_, false);
  if (const char* error = FieldHeightError(image_.sourceFamily, image_.source.height[kPlaneY])) RaiseError(error);
  LoadRangeFile(params_.path, ivtc::kManualRangeDialect, ranges_);
  planState_ = {};
  planned_ = false;
  started_ = true;
}

void IVTCManualFilter::PlanGroup(int64_t groupStart) {
  const ivtc::ManualGroupPlan plan = ivtc::PlanManualGroup(ranges_, groupStart, params_.inversePolarity != 0,
                                                           ivtc::ManualPlanRules::Standalone, planState_);
  planState_ = plan.next;
  plan_ = ivtc::ManualOutputFrames(plan, params_.outputMode == IVTCManualOutput::Progressive);
  plannedGroup_ = groupStart;
  planned_ = true;
}

const HostFrame* IVTCManualFilter::Neighbour(int distance) const {
  if (distance < -kReach || distance > kReach) return nullptr;
  const HostActivation& act = *activation_;
  const int index = kSourceOfDistance[distance + kReach];
  if (act.sources == nullptr || index >= act.sourceCount) return nullptr;
  return act.sources[index];
}

void IVTCManualFilter::EmitFrame(int position) {
  const ivtc::FieldSources sources = plan_[static_cast<size_t>(position)];
  const FramePlaneView dst = ViewOf(*activation_->dst, image_.source);
  const int planes = RowOf(image_.sourceFamily).planes;
  // Field 0 is rows 0, 2, 4 ..., field 1 rows 1, 3, 5 ...; the output already
  // holds the current frame, so only a field from another frame is copied.
  const uint8_t fieldSource[2] = {sources.top, sources.bottom};
  for (int field = 0; field < 2; ++field) {
    if (fieldSource[field] == position) continue;
    const HostFrame* frame = Neighbour(fieldSource[field] - position);
    if (frame == nullptr) continue;
    // Each frame is stepped with its own pitches.
    const FramePlaneView src = ViewOf(*frame, image_.source);
    for (int p = 0; p < planes; ++p) {
      CopyField(src.plane[p] + src.pitch[p] * field, src.pitch[p], dst.plane[p] + dst.pitch[p] * field, dst.pitch[p],
                src.rowBytes[p], src.rows[p] / 2);
    }
  }
}

void IVTCManualFilter::Run() {
  if (!started_) return;
  const ImageSide& side = image_.source;
  if (side.width[kPlaneY] == 0 || side.height[kPlaneY] == 0) return;
  // The position comes from the frame number, and a group is planned when one
  // of its frames is first asked for: a seek, or a host that asks for frames
  // out of order, gets the frame its group's plan names.
  const int64_t frame = activation_->src->frameNumber;
  const int64_t groupStart = GroupStartOf(frame);
  if (!planned_ || groupStart != plannedGroup_) PlanGroup(groupStart);
  EmitFrame(static_cast<int>(frame - groupStart));
}

bool IVTCManualFilter::Configure(WindowHandle parent) { return RunDialog<IVTCManualDialog>(params_, parent); }

void IVTCManualFilter::DescribeSettings(char* buffer, int32_t capacity) {
  FormatString(buffer, capacity, "%s%s File : %.*s",
               params_.inversePolarity ? " Inverse polarity : On" : " Inverse polarity : Off",
               params_.outputMode == IVTCManualOutput::Progressive ? " Progressive" : " Telecine",
               static_cast<int>(strnlen(params_.path, sizeof params_.path)), params_.path);
}

}  // namespace ivtcmanual

KEVRA_DEFINE_FILTER(gIVTCManualDefinition, ivtcmanual::IVTCManualFilter, "IVTC Manual v3.2.2",
                    "IVTC Filter (Manual). [ASM] Optimised.", true, true,
                    ConfigScriptOf<ivtcmanual::IVTCManualFilter>())
