/*
 * Ties a one-number settings dialog to the live parameters: Show writes the phase into its
 * control, Read takes it back within limits, and of the controls only the phase asks for a redrawn
 * preview.
 */
#pragma once

#include "filters/interlace/crossconversion/crossconversion_params.h"
#include "frame/filter_dialog.h"

namespace ccc {

class CrossConversionCorrectionDialog final
    : public SettingsDialog<CrossConversionCorrectionParams, CrossConversionCorrectionDialog> {
 public:
  // Dialog 111 and its controls.
  enum Id : int32_t {
    kTemplate = 111,
    kPhase = 1101, kPhaseLabel = 1102, kShowPreview = 1103,
  };

  using SettingsDialog::SettingsDialog;

 private:
  void Show() override;
  void Read() override { ReadPhase(); }
  PreviewChange ChangeOf(int32_t id) override { return id == kPhase ? PreviewChange::Redraw : PreviewChange::None; }
  bool ReadPhase();
};

}  // namespace ccc
