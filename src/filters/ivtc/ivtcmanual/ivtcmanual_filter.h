#pragma once

#include <array>
#include <cstdint>

#include "filters/interlace/rangefile/frame_range_file.h"
#include "filters/ivtc/ivtcmanual/ivtcmanual_params.h"
#include "filters/ivtc/manual_plan.h"
#include "frame/filter_base.h"

class IVTCManualFilter final : public FilterImpl<IVTCManualFilter> {
 public:
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  bool Configure(WindowHandle parent) override;
  void DescribeSettings(char* buffer, int32_t capacity) override;
  void WriteScriptCall(char* buffer, int32_t capacity) override;
  bool RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) override;
  static void ScriptConfig(void* interpreter, HostActivation* activation, const ScriptArgument* args, int32_t argc);

  IVTCManualParams& Params() { return params_; }

 private:
  // Plans the group that starts at this frame.
  void PlanGroup(int64_t groupStart);
  // Builds the output at this position of the planned group in place.
  void EmitFrame(int position);
  // The source frame at this distance from the current one (-2 to 2), or null
  // when the host did not deliver it.
  const HostFrame* Neighbour(int distance) const;
  int PlaneCount() const;

  ImageDescription image_;
  FrameRangeTable ranges_;
  ivtc::ManualPlanState planState_;
  std::array<ivtc::FieldSources, ivtc::kGroupFrames> plan_{};
  int64_t plannedGroup_ = 0;
  bool planned_ = false;
  bool started_ = false;
  IVTCManualParams params_{};
};
