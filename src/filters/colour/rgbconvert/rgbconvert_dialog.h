/*
 * Connects the settings window to the live RGBConvertParams: Show copies them into the controls,
 * Read copies them back, and ChangeOf either has the filter rebuild its tables for a redraw or
 * asks for a restart.
 */
#pragma once

#include "filters/colour/rgbconvert/rgbconvert_params.h"
#include "frame/filter_dialog.h"

namespace rgbconv {

class RGBConvertFilter;

class RGBConvertDialog final : public SettingsDialog<RGBConvertParams> {
 public:
  // Dialog 851 and its controls; 8051 .. 8055: matrices 0 .. 4; 8061 .. 8064: outputs 0 .. 3.
  enum Id : int32_t {
    kTemplate = 851,
    kBt709 = 8051, kFullRange = 8056, kShowPreview = 8057, kMatrixGroup = 8058, kAutoDetect = 8059,
    kOutputGroup = 8060, kYv24 = 8061, kMt = 8065,
  };

  RGBConvertDialog(RGBConvertParams& live, HostPreview* preview, RGBConvertFilter& filter)
      : SettingsDialog(kTemplate, live, preview, kShowPreview), filter_(filter) {}

 private:
  void Show() override;
  void Read() override;
  PreviewChange ChangeOf(int32_t id) override;

  // Held by reference, so the filter must outlive the dialog.
  RGBConvertFilter& filter_;
};

}  // namespace rgbconv
