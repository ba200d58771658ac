#pragma once

#include "frame/filter_base.h"

class RGBConvertFilter final : public FilterImpl<RGBConvertFilter> {
 public:
  uint32_t NegotiateFormat() override;
  static constexpr const char* kScriptSignature = "0iiiii";
  void ScriptConfig(const ScriptArguments& args);
};
