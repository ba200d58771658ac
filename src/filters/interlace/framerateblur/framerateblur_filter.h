#pragma once

#include "frame/filter_base.h"

class CorrectFrameRateBlurFilter final : public FilterImpl<CorrectFrameRateBlurFilter> {
 public:
  uint32_t NegotiateFormat() override;

};
