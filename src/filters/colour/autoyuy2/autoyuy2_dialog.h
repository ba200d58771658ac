/*
 * Ties the dialog's controls to the settings bytes: Show fills the controls, Read stores them
 * back, and ChangeOf tells the preview whether to restart, redraw or do nothing.
 */
#pragma once

#include "filters/colour/autoyuy2/autoyuy2_params.h"
#include "frame/filter_dialog.h"

namespace autoyuy2 {

class AutoYUY2Dialog final : public SettingsDialog<AutoYUY2Params, AutoYUY2Dialog> {
 public:
  // Dialog 351 and its controls.
  enum Id : int32_t {
    kTemplate = 351,
    kYuy2 = 3051, kUyvy = 3052, kPlanar = 3053,
    kProgressive = 3054, kInterlaced = 3055, kAutomatic = 3056, kTest = 3057,
    kThreshold = 3058, kThresholdLabel = 3059, kModeGroup = 3060, kOutputGroup = 3061, kShowPreview = 3062,
    kMt = 3063,
  };

  using SettingsDialog::SettingsDialog;

 private:
  // The index is the stored code: kUyvy at 1 matches AutoYUY2Output::Uyvy, so the order matters.
  static constexpr int32_t kOutputs[] = {kYuy2, kUyvy, kPlanar};
  static constexpr int32_t kModes[] = {kProgressive, kInterlaced, kAutomatic, kTest};

  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;
};

}  // namespace autoyuy2
