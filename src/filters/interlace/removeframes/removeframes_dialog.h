/*
 * Links three number controls to the filter's settings: Show fills them from the live parameters,
 * and Read stores the controls' values back there.
 */
#pragma once

#include "filters/interlace/removeframes/removeframes_params.h"
#include "frame/filter_dialog.h"

namespace removeframes {

class RemoveFramesDialog final : public SettingsDialog<RemoveFramesParams, RemoveFramesDialog> {
 public:
  // Dialog 751 and its controls.
  enum Id : int32_t {
    kTemplate = 751,
    kOffset = 7051, kRemoved = 7053, kPeriod = 7055,
  };

  using SettingsDialog::SettingsDialog;

 private:
  void Show() override;
  void Read() override;
};

}  // namespace removeframes
