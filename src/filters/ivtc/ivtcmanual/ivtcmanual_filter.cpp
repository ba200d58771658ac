#include "filters/ivtc/ivtcmanual/ivtcmanual_filter.h"

#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace {

// RequestSourceFrames asks for f, f-2, f-1, f+1, f+2: the source index of each distance from f.
constexpr int kSourceOfDistance[] = {1, 2, 0, 3, 4};
constexpr int kReach = 2;

int64_t GroupStartOf(int64_t frame) {
  const int64_t r = frame % ivtc::kGroupFrames;
  return frame - (r < 0 ? r + ivtc::kGroupFrames : r);
}

}  // namespace

uint32_t IVTCManualFilter::NegotiateFormat() { return NegotiationFlags::Refuse; }

void IVTCManualFilter::Start() {}

int IVTCManualFilter::PlaneCount() const {
  switch (image_.sourceFamily) {
    case FormatFamily::Rgb:
    case FormatFamily::Yuyv:
    case FormatFamily::Uyvy:
    case FormatFamily::Grey:
      return 1;
    case FormatFamily::Planar444:
    case FormatFamily::Planar422:
    case FormatFamily::Planar420:
    case FormatFamily::Planar411:
    case FormatFamily::Planar410:
      return 3;
    default:
      return 0;
  }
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
  const FramePlaneView dst = ViewOf(*activation_->dst);
  const int planes = PlaneCount();
  // Field 0 is rows 0, 2, 4 ..., field 1 rows 1, 3, 5 ...; the output already
  // holds the current frame, so only a field from another frame is copied.
  const uint8_t fieldSource[2] = {sources.top, sources.bottom};
  for (int field = 0; field < 2; ++field) {
    if (fieldSource[field] == position) continue;
    const HostFrame* frame = Neighbour(fieldSource[field] - position);
    if (frame == nullptr) continue;
    // Each frame is stepped with its own pitches.
    const FramePlaneView src = ViewOf(*frame);
    for (int p = 0; p < planes; ++p) {
      CopyField(src.plane[p] + src.pitch[p] * field, dst.plane[p] + dst.pitch[p] * field, image_.source.rowBytes[p],
                image_.source.height[p] / 2, src.pitch[p], dst.pitch[p]);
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

void IVTCManualFilter::ScriptConfig(void*, HostActivation*, const ScriptArgument*, int32_t) {}

namespace {
const ScriptMethodEntry kMethods[] = {{&IVTCManualFilter::ScriptConfig, "Config", "0iis"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gIVTCManualDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gIVTCManualDefinition,
                                          TraitsOf<IVTCManualFilter>("IVTC Manual v3.2.2",
                                                        "IVTC Filter (Manual). [ASM] Optimised.", true, true, &kScript)),
                          true);
}  // namespace
