/*
 * Declares the settings dialog, which edits the live parameters directly and has the filter
 * rebuild its tables for the preview. The base class drives it through the private overrides. The
 * filter is held by pointer, so a forward declaration is enough here.
 */
#pragma once

#include "filters/colour/sathue/sathue_params.h"
#include "frame/filter_dialog.h"

namespace sathue {

class SatHueBrightContrFilter;

class SatHueBrightContrDialog final : public SettingsDialog<SatHueBrightContrParams, SatHueBrightContrDialog> {
 public:
  // Dialog 101 and its controls.
  enum Id : int32_t {
    kTemplate = 101,
    kSaturation = 1000, kBrightness = 1001, kContrast = 1002, kBrightnessLabel = 1003, kContrastLabel = 1004,
    kBlackWhite = 1005, kFullRange = 1006, kHue = 1007, kHueLabel = 1008, kSaturationLabel = 1009,
    kShowPreview = 1010, kRangeGroup = 1011, kRangeInput = 1012, kRangeOutput = 1013, kRangeBoth = 1014,
    kBt709 = 1015, kBt601 = 1016, kSmpte240M = 1017, kFcc = 1018, kBt2020 = 1019, kAutomatic = 1020,
    kMatrixGroup = 1021, kMt = 1022,
  };

  // The filter's tables are rebuilt before every redraw the dialog asks for.
  SatHueBrightContrDialog(SatHueBrightContrParams& live, HostPreview* preview, SatHueBrightContrFilter* filter)
      : SettingsDialog(live, preview), filter_(filter) {}

 private:
  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;
  void ShowSigned(int32_t id, int32_t value) const;
  bool ReadSigned(int32_t id, int32_t& value) const;

  // Not owned. ChangeOf calls through it unchecked, so it must be non-null and outlive the dialog.
  SatHueBrightContrFilter* const filter_;
};

}  // namespace sathue
