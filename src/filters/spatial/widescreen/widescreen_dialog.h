/*
 * Ties the two band heights to number controls: Show writes the live settings into them and Read
 * takes them back.
 */
#pragma once

#include "filters/spatial/widescreen/widescreen_params.h"
#include "frame/filter_dialog.h"

namespace widescreen {

class WideScreenDialog final : public SettingsDialog<WideScreenParams, WideScreenDialog> {
 public:
  // Dialog 251 and its controls.
  enum Id : int32_t {
    kTemplate = 251,
    kTop = 2050, kBottom = 2052,
  };

  using SettingsDialog::SettingsDialog;

 private:
  void Show() override;
  void Read() override;
};

}  // namespace widescreen
