#pragma once

#include "filters/interlace/fieldshift/fieldshift_params.h"
#include "frame/filter_dialog.h"

class FieldShiftDialog final : public RangeFileDialog<FieldShiftParams> {
 public:
  static constexpr int32_t kTemplate = 501;
  static constexpr int32_t kTopTop = 5000;  // 5000 .. 5003: modes 1 .. 4
  static constexpr int32_t kFileMode = 5004;
  static constexpr int32_t kPath = 5005;
  static constexpr int32_t kBrowse = 5006;
  static constexpr int32_t kShowPreview = 5007;
  static constexpr int32_t kModeGroup = 5008;

  FieldShiftDialog(FieldShiftParams& live, HostPreview* preview)
      : RangeFileDialog(kTemplate, live, preview, kShowPreview, {kFileMode, kPath, kBrowse}) {}

 private:
  void ShowOthers() override;
  void ReadOthers() override;
  void ApplyOtherRules(bool fileMode) override;
  PreviewChange ChangeOf(int32_t id) override;
};
