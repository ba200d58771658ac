#pragma once

#include "frame/filter_base.h"

class ColorSpaceConvertFilter final : public FilterImpl<ColorSpaceConvertFilter> {
 public:
  uint32_t NegotiateFormat() override;
  static constexpr const char* kScriptSignature = "0iiiii";
  void ScriptConfig(const ScriptArguments& args);
};
