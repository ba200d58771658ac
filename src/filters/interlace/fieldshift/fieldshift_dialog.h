#pragma once

#include "filters/interlace/fieldshift/fieldshift_params.h"
#include "frame/filter_dialog.h"

class FieldShiftDialog final : public SettingsDialog<FieldShiftParams> {
 public:
  static constexpr int32_t kTemplate = 501;
  static constexpr int32_t kTopTop = 5000;  // 5000 .. 5003: modes 1 .. 4
  static constexpr int32_t kFileMode = 5004;
  static constexpr int32_t kPath = 5005;
  static constexpr int32_t kBrowse = 5006;
  static constexpr int32_t kShowPreview = 5007;
  static constexpr int32_t kModeGroup = 5008;
  static constexpr RangeFileControls kRangeFile{kFileMode, kPath, kBrowse};

  FieldShiftDialog(FieldShiftParams& live, HostPreview* preview)
      : SettingsDialog(kTemplate, live, preview, kShowPreview) {}

 private:
  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;
};
