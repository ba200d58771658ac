#pragma once

#include "filters/spatial/chromashift/chromashift_params.h"
#include "frame/filter_dialog.h"

class ChromaShiftDialog final : public SettingsDialog<ChromaShiftParams> {
 public:
  static constexpr int32_t kTemplate = 551;
  // The first control of each group: Cb and Cr across, Cb and Cr up or down.
  static constexpr int32_t kCbHorizontal = 5051;
  static constexpr int32_t kCrHorizontal = 5057;
  static constexpr int32_t kCbVertical = 5063;
  static constexpr int32_t kCrVertical = 5069;
  // A group's controls from its first: the amount, the Left (Up) and Right
  // (Down) buttons, their box, the enable box and the "Pixels" label.
  static constexpr int32_t kAmount = 0, kBack = 1, kForth = 2, kBox = 3, kEnable = 4, kLabel = 5;
  static constexpr int32_t kShowPreview = 5075;

  ChromaShiftDialog(ChromaShiftParams& live, HostPreview* preview)
      : SettingsDialog(kTemplate, live, preview, kShowPreview) {}

 private:
  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;
};
