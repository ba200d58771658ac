#pragma once

#include "filters/colour/autoyuy2/autoyuy2_params.h"
#include "frame/filter_dialog.h"

class AutoYUY2Dialog final : public SettingsDialog<AutoYUY2Params> {
 public:
  static constexpr int32_t kTemplate = 351;
  static constexpr int32_t kYuy2 = 3051;
  static constexpr int32_t kUyvy = 3052;
  static constexpr int32_t kPlanar = 3053;
  static constexpr int32_t kProgressive = 3054;
  static constexpr int32_t kInterlaced = 3055;
  static constexpr int32_t kAutomatic = 3056;
  static constexpr int32_t kTest = 3057;
  static constexpr int32_t kThreshold = 3058;
  static constexpr int32_t kThresholdLabel = 3059;
  static constexpr int32_t kModeGroup = 3060;
  static constexpr int32_t kOutputGroup = 3061;
  static constexpr int32_t kPreview = 3062;
  static constexpr int32_t kMt = 3063;

  AutoYUY2Dialog(AutoYUY2Params& live, HostPreview* preview) : SettingsDialog(kTemplate, live, preview, kPreview) {}

 private:
  static constexpr int32_t kOutputs[] = {kYuy2, kUyvy, kPlanar};
  static constexpr int32_t kModes[] = {kProgressive, kInterlaced, kAutomatic, kTest};

  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;
};
