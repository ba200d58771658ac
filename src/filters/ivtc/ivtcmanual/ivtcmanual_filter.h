#pragma once

#include "frame/filter_base.h"

class IVTCManualFilter final : public FilterImpl<IVTCManualFilter> {
 public:
  uint32_t NegotiateFormat() override;
  static void ScriptConfig(void* interpreter, HostActivation* activation, const ScriptArgument* args, int32_t argc);
};
