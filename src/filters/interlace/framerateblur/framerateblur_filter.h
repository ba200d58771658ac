/*
 * Declares the filter that blends repeated frames with their successor; Init and Start must both
 * have run before Run can choose a kernel and read the image size.
 */
#pragma once

#include "frame/cpu.h"
#include "frame/filter_base.h"
#include "frame/image_description.h"

namespace frb {

class CorrectFrameRateBlurFilter final : public FilterImpl<CorrectFrameRateBlurFilter> {
 public:
  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  bool RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) override;

  ImageDescription description_;
  CpuCaps caps_;
  bool started_ = false;  // Run needs the description Start makes
};

}  // namespace frb
