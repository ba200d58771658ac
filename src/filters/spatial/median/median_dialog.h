#pragma once

#include "filters/spatial/median/median_params.h"
#include "frame/filter_dialog.h"

class MedianDialog final : public SettingsDialog<MedianParams> {
 public:
  static constexpr int32_t kTemplate = 601;
  static constexpr int32_t kRadius[3] = {6000, 6002, 6004};
  static constexpr int32_t kThreshold[3] = {6001, 6003, 6005};
  static constexpr int32_t kTest = 6006;
  static constexpr int32_t kWindows[3] = {6007, 6008, 6009};  // square, horizontal, vertical
  static constexpr int32_t kInterlace = 6010;
  static constexpr int32_t kDisable[3] = {6011, 6012, 6013};
  static constexpr int32_t kPlaneLabel[3] = {6014, 6015, 6016};
  static constexpr int32_t kPreview = 6017;
  static constexpr int32_t kMt = 6018;

  MedianDialog(MedianParams& live, HostPreview* preview) : SettingsDialog(kTemplate, live, preview, kPreview) {}

 private:
  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;
};
