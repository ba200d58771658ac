#pragma once

#include "filters/interlace/crossconversion/crossconversion_params.h"
#include "frame/filter_dialog.h"

class CrossConversionCorrectionDialog final : public SettingsDialog<CrossConversionCorrectionParams> {
 public:
  static constexpr int32_t kTemplate = 111;
  static constexpr int32_t kPhase = 1101;
  static constexpr int32_t kPhaseLabel = 1102;
  static constexpr int32_t kShowPreview = 1103;

  CrossConversionCorrectionDialog(CrossConversionCorrectionParams& live, HostPreview* preview)
      : SettingsDialog(kTemplate, live, preview, kShowPreview) {}

 private:
  void Show() override;
  void Read() override { ReadPhase(); }
  PreviewChange ChangeOf(int32_t id) override { return id == kPhase ? PreviewChange::Redraw : PreviewChange::None; }
  bool ReadPhase();
};
