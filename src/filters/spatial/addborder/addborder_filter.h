#pragma once

#include "frame/filter_base.h"

class AddBorderFilter final : public FilterImpl<AddBorderFilter> {
 public:
  uint32_t NegotiateFormat() override;
  static constexpr const char* kScriptSignature = "0iiiiiii";
  void ScriptConfig(const ScriptArguments& args);
};
