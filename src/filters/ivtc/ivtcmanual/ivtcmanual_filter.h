#pragma once

#include "frame/filter_base.h"

class IVTCManualFilter final : public FilterImpl<IVTCManualFilter> {
 public:
  uint32_t NegotiateFormat() override;
  static constexpr const char* kScriptSignature = "0iis";
  void ScriptConfig(const ScriptArguments& args);
};
