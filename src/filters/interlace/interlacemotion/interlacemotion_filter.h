#pragma once

#include "frame/filter_base.h"

class InterlaceMotionFilter final : public FilterImpl<InterlaceMotionFilter> {
 public:
  uint32_t NegotiateFormat() override;

};
