#pragma once

#include "filters/interlace/fieldshift/fieldshift_params.h"
#include "frame/filter_base.h"
#include "frame/frame_range_file.h"

namespace fieldshift {

class FieldShiftFilter final : public FilterImpl<FieldShiftFilter> {
 public:
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  bool RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) override;
  KEVRA_FILTER_SETTINGS("0iis");

  FieldShiftParams& Params() { return params_; }

 private:
  // The pairing for a frame, 0 when it has none.
  uint8_t ModeFor(int64_t frame) const;

  ImageDescription image_;
  FrameRangeTable table_;
  bool started_ = false;
  FieldShiftParams params_{};
};

}  // namespace fieldshift
