#pragma once

#include "filters/colour/colorspaceconvert/colorspaceconvert_params.h"
#include "frame/filter_dialog.h"

namespace csc {

class ColorSpaceConvertFilter;

// With a preview, every change of a matrix or range rebuilds the filter's
// tables in place before the redraw, so that the preview shows the edited settings.
class ColorSpaceConvertDialog final : public SettingsDialog<ColorSpaceConvertParams, ColorSpaceConvertDialog> {
 public:
  // Dialog 951 and its controls.
  enum Id : int32_t {
    kTemplate = 951,
    kInputFullRange = 9057, kShowPreview = 9058, kInputGroup = 9059, kOutputFullRange = 9065, kOutputGroup = 9066,
    kMt = 9067,
  };
  // The matrix radios, 9051 to 9056 and 9060 to 9064, in the order of the codes.
  static constexpr int32_t kInputRadios[] = {9051, 9052, 9053, 9054, 9055, 9056};
  static constexpr int32_t kOutputRadios[] = {9060, 9061, 9062, 9063, 9064};

  ColorSpaceConvertDialog(ColorSpaceConvertParams& live, HostPreview* preview, ColorSpaceConvertFilter& filter)
      : SettingsDialog(live, preview), filter_(filter) {}

 private:
  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;

  ColorSpaceConvertFilter& filter_;
};

}  // namespace csc
