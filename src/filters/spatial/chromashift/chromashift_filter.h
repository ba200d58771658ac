#pragma once

#include "frame/filter_base.h"

class ChromaShiftFilter final : public FilterImpl<ChromaShiftFilter> {
 public:
  uint32_t NegotiateFormat() override;
  static constexpr const char* kScriptSignature = "0iiiiiiiiiiii";
  void ScriptConfig(const ScriptArguments& args);
};
