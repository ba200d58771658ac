#pragma once

#include "filters/ivtc/ivtcmanual/ivtcmanual_params.h"
#include "frame/filter_dialog.h"

class IVTCManualDialog final : public SettingsDialog<IVTCManualParams> {
 public:
  static constexpr int32_t kTemplate = 401;
  static constexpr int32_t kInvertPolarity = 4000;
  static constexpr int32_t kPath = 4001;
  static constexpr int32_t kBrowse = 4002;
  static constexpr int32_t kProgressive = 4003;
  static constexpr int32_t kStableTelecine = 4004;
  static constexpr int32_t kOutputGroup = 4005;

  IVTCManualDialog(IVTCManualParams& live, HostPreview* preview) : SettingsDialog(kTemplate, live, preview) {}

 private:
  void Show() override;
  void Read() override;
  bool Command(int32_t id) override;
};
