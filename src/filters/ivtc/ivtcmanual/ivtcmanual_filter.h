#pragma once

#include <array>
#include <cstdint>

#include "filters/ivtc/ivtcmanual/ivtcmanual_params.h"
#include "filters/ivtc/manual_plan.h"
#include "frame/filter_base.h"
#include "frame/frame_range_file.h"
#include "frame/script_arguments.h"

namespace ivtcmanual {

// Longest doubled path the script call carries; a doubled backslash may end one past it.
inline constexpr size_t kScriptPathLimit = 1398;

inline constexpr scriptargs::Argument<IVTCManualParams> kIVTCManualArguments[] = {
    scriptargs::Switch<&IVTCManualParams::inversePolarity>("inverse polarity"),
    scriptargs::Integer<&IVTCManualParams::outputMode>("output mode").After(","),
    scriptargs::Text<&IVTCManualParams::path>("range file", kScriptPathLimit),
};

class IVTCManualFilter final : public FilterImpl<IVTCManualFilter> {
 public:
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  bool RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) override;
  KEVRA_FILTER_SETTINGS(kIVTCManualArguments);

  IVTCManualParams& Params() { return params_; }

 private:
  // Plans the group that starts at this frame.
  void PlanGroup(int64_t groupStart);
  // Builds the output at this position of the planned group in place.
  void EmitFrame(int position);
  // The source frame at this distance from the current one (-2 to 2), or null
  // when the host did not deliver it.
  const HostFrame* Neighbour(int distance) const;

  ImageDescription image_;
  FrameRangeTable ranges_;
  ivtc::ManualPlanState planState_;
  std::array<ivtc::FieldSources, ivtc::kGroupFrames> plan_{};
  int64_t plannedGroup_ = 0;
  bool planned_ = false;
  bool started_ = false;
  IVTCManualParams params_{};
};

}  // namespace ivtcmanual
