#pragma once

#include "filters/colour/colorspaceconvert/colorspaceconvert_params.h"
#include "frame/filter_dialog.h"

class ColorSpaceConvertFilter;

// With a preview, every change of a matrix or range rebuilds the filter's
// tables in place before the redraw, so that the preview shows the edited settings.
class ColorSpaceConvertDialog final : public SettingsDialog<ColorSpaceConvertParams> {
 public:
  static constexpr int32_t kTemplate = 951;
  static constexpr int32_t kInputRadios[] = {9051, 9052, 9053, 9054, 9055, 9056};
  static constexpr int32_t kInputFullRange = 9057;
  static constexpr int32_t kPreview = 9058;
  static constexpr int32_t kOutputRadios[] = {9060, 9061, 9062, 9063, 9064};
  static constexpr int32_t kOutputFullRange = 9065;
  static constexpr int32_t kMt = 9067;

  ColorSpaceConvertDialog(ColorSpaceConvertParams& live, HostPreview* preview, ColorSpaceConvertFilter& filter)
      : SettingsDialog(kTemplate, live, preview, kPreview), filter_(filter) {}

 private:
  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;

  ColorSpaceConvertFilter& filter_;
};
