/*
 * Moves the settings between the live parameters and the window's controls: Show fills the
 * controls, Read stores them back.
 */
#pragma once

#include "filters/ivtc/ivtcmanual/ivtcmanual_params.h"
#include "frame/filter_dialog.h"

namespace ivtcmanual {

class IVTCManualDialog final : public SettingsDialog<IVTCManualParams, IVTCManualDialog> {
 public:
  // Dialog 401 and its controls.
  enum Id : int32_t {
    kTemplate = 401,
    kInvertPolarity = 4000, kPath = 4001, kBrowse = 4002, kProgressive = 4003, kStableTelecine = 4004,
    kOutputGroup = 4005,
  };

  using SettingsDialog::SettingsDialog;

 private:
  void Show() override;
  // With neither mode radio checked, the stored output mode stays as it was.
  void Read() override;
  bool Command(int32_t id) override;
};

}  // namespace ivtcmanual
