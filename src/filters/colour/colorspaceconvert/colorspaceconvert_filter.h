#pragma once

#include "frame/filter_base.h"

class ColorSpaceConvertFilter final : public FilterImpl<ColorSpaceConvertFilter> {
 public:
  uint32_t NegotiateFormat() override;
  static void ScriptConfig(void* interpreter, HostActivation* activation, const ScriptArgument* args, int32_t argc);
};
