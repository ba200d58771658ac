#pragma once

#include "frame/filter_base.h"

class IVTCFilter final : public FilterImpl<IVTCFilter> {
 public:
  uint32_t NegotiateFormat() override;
  static constexpr const char* kScriptSignature = "0iiiiiiiiiiiiiiiis";
  void ScriptConfig(const ScriptArguments& args);
};
