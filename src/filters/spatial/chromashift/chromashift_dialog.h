#pragma once

#include "filters/spatial/chromashift/chromashift_params.h"
#include "frame/filter_dialog.h"

namespace cshift {

class ChromaShiftDialog final : public SettingsDialog<ChromaShiftParams, ChromaShiftDialog> {
 public:
  // Dialog 551 and its controls: the first of each group (Cb and Cr across, Cb
  // and Cr up or down), then the preview button.
  enum Id : int32_t {
    kTemplate = 551,
    kCbHorizontal = 5051, kCrHorizontal = 5057, kCbVertical = 5063, kCrVertical = 5069,
    kShowPreview = 5075,
  };
  // A group's controls from its first: the amount, the Left (Up) and Right
  // (Down) buttons, their box, the enable box and the "Pixels" label.
  static constexpr int32_t kAmount = 0, kBack = 1, kForth = 2, kBox = 3, kEnable = 4, kLabel = 5;

  using SettingsDialog::SettingsDialog;

 private:
  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;
};

}  // namespace cshift
