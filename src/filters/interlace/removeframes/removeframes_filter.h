/*
 * Drops a run of frames from each period of a clip. Format negotiation adjusts the rate and any
 * known length, while frame mapping skips the dropped positions.
 */
#pragma once

#include "filters/interlace/removeframes/removeframes_params.h"
#include "frame/filter_base.h"
#include "frame/script_arguments.h"

namespace removeframes {

inline constexpr scriptargs::Argument<RemoveFramesParams> kRemoveFramesArguments[] = {
    scriptargs::Integer<&RemoveFramesParams::offset>("offset"),
    scriptargs::Integer<&RemoveFramesParams::removed>("removed"),
    scriptargs::Integer<&RemoveFramesParams::period>("period").After(" , "),
};

class RemoveFramesFilter final : public FilterImpl<RemoveFramesFilter> {
 public:
  uint32_t NegotiateFormat() override;
  void Start() override;
  // With offset 3, removed 1 and period 5, four frames are kept per period: outputs 0 to 4 map to
  // sources 0, 1, 2, 4, 5.
  int64_t MapSourceFrame(int64_t outputFrame) override;
  bool RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) override;
  KEVRA_FILTER_SETTINGS(kRemoveFramesArguments);

  RemoveFramesParams params_;

 private:
  // Whether the settings describe a drop pattern the filter can apply.
  bool Processable() const;
};

}  // namespace removeframes
