/*
 * Declares the Median filter class and the signature of its Config call.
 */
#pragma once

#include "frame/filter_base.h"

class MedianFilter final : public FilterImpl<MedianFilter> {
 public:
  uint32_t NegotiateFormat() override;
  static constexpr const char* kScriptSignature = "0iiiiiiiiiiiii";
  void ScriptConfig(const ScriptArguments& args);
};
