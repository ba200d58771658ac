#pragma once

#include "filters/interlace/removeframes/removeframes_params.h"
#include "frame/filter_dialog.h"

class RemoveFramesDialog final : public SettingsDialog<RemoveFramesParams> {
 public:
  // Dialog 751 and its controls.
  enum Id : int32_t {
    kTemplate = 751,
    kOffset = 7051, kRemoved = 7053, kPeriod = 7055,
  };

  RemoveFramesDialog(RemoveFramesParams& live, HostPreview* preview) : SettingsDialog(kTemplate, live, preview) {}

 private:
  void Show() override;
  void Read() override;
};
