#pragma once

#include "frame/filter_base.h"

class AutoYUY2Filter final : public FilterImpl<AutoYUY2Filter> {
 public:
  uint32_t NegotiateFormat() override;
  static void ScriptConfig(void* interpreter, HostActivation* activation, const ScriptArgument* args, int32_t argc);
};
