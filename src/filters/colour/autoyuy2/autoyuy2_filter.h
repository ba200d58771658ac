#pragma once

#include "frame/filter_base.h"

class AutoYUY2Filter final : public FilterImpl<AutoYUY2Filter> {
 public:
  uint32_t NegotiateFormat() override;
  static constexpr const char* kScriptSignature = "0iiii";
  void ScriptConfig(const ScriptArguments& args);
};
