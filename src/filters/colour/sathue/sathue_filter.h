#pragma once

#include "frame/filter_base.h"

class SatHueBrightContrFilter final : public FilterImpl<SatHueBrightContrFilter> {
 public:
  uint32_t NegotiateFormat() override;
  static constexpr const char* kScriptSignature = "0iiiiiiiiii";
  void ScriptConfig(const ScriptArguments& args);
};
