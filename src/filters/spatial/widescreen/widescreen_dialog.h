#pragma once

#include "filters/spatial/widescreen/widescreen_params.h"
#include "frame/filter_dialog.h"

class WideScreenDialog final : public SettingsDialog<WideScreenParams> {
 public:
  static constexpr int32_t kTemplate = 251;
  static constexpr int32_t kTop = 2050;
  static constexpr int32_t kBottom = 2052;

  WideScreenDialog(WideScreenParams& live, HostPreview* preview) : SettingsDialog(kTemplate, live, preview) {}

 private:
  void Show() override;
  void Read() override;
};
