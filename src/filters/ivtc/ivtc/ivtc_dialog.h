#pragma once

#include "filters/ivtc/ivtc/ivtc_params.h"
#include "frame/filter_dialog.h"

namespace ivtc {

// The settings are read back at OK only, and the dialog never asks the preview
// for a redraw.
class IVTCDialog final : public SettingsDialog<IVTCParams, IVTCDialog> {
 public:
  // Dialog 301 and its controls.
  enum Id : int32_t {
    kTemplate = 301,
    kProgressive = 3000, kStableTelecine = 3001, kOutputFiltering = 3002, kTelecineThreshold = 3003,
    kOutputFilterLabel = 3004, kOutputFilterThreshold = 3005, kLinesRemoved = 3006, kInvertPolarity = 3007,
    kStableSequence = 3008, kDisableDeinterlace = 3009, kSmart = 3010, kStandard = 3011, kBlendAnime = 3013,
    kDeinterlaceThreshold = 3014, kDisableZeroMode = 3015, kDisableMapFiltering = 3016, kManualMode = 3017,
    kBilinear = 3018, kTrilinear = 3019, kPath = 3021, kBrowse = 3022, kYOnly = 3023, kMt = 3024,
  };

  using SettingsDialog::SettingsDialog;

 private:
  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
};

}  // namespace ivtc
