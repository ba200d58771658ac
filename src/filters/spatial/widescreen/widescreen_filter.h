#pragma once

#include "frame/filter_base.h"

class WideScreenFilter final : public FilterImpl<WideScreenFilter> {
 public:
  uint32_t NegotiateFormat() override;
  static constexpr const char* kScriptSignature = "0ii";
  void ScriptConfig(const ScriptArguments& args);
};
