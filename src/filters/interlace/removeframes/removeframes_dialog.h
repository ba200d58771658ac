#pragma once

#include "filters/interlace/removeframes/removeframes_params.h"
#include "frame/filter_dialog.h"

class RemoveFramesDialog final : public SettingsDialog<RemoveFramesParams> {
 public:
  static constexpr int32_t kTemplate = 751;
  static constexpr int32_t kOffset = 7051;
  static constexpr int32_t kRemoved = 7053;
  static constexpr int32_t kPeriod = 7055;

  RemoveFramesDialog(RemoveFramesParams& live, HostPreview* preview) : SettingsDialog(kTemplate, live, preview) {}

 private:
  void Show() override;
  void Read() override;
};
