#pragma once

#include "filters/ivtc/ivtc/ivtc_params.h"
#include "frame/filter_dialog.h"

// Dialog 301: the settings are read back at OK only, and the dialog never asks
// the preview for a redraw.
class IVTCDialog final : public SettingsDialog<IVTCParams> {
 public:
  static constexpr int32_t kTemplate = 301;
  static constexpr int32_t kProgressive = 3000;
  static constexpr int32_t kStableTelecine = 3001;
  static constexpr int32_t kOutputFiltering = 3002;
  static constexpr int32_t kTelecineThreshold = 3003;
  static constexpr int32_t kOutputFilterLabel = 3004;
  static constexpr int32_t kOutputFilterThreshold = 3005;
  static constexpr int32_t kLinesRemoved = 3006;
  static constexpr int32_t kInvertPolarity = 3007;
  static constexpr int32_t kStableSequence = 3008;
  static constexpr int32_t kDisableDeinterlace = 3009;
  static constexpr int32_t kSmart = 3010;
  static constexpr int32_t kStandard = 3011;
  static constexpr int32_t kBlendAnime = 3013;
  static constexpr int32_t kDeinterlaceThreshold = 3014;
  static constexpr int32_t kDisableZeroMode = 3015;
  static constexpr int32_t kDisableMapFiltering = 3016;
  static constexpr int32_t kManualMode = 3017;
  static constexpr int32_t kBilinear = 3018;
  static constexpr int32_t kTrilinear = 3019;
  static constexpr int32_t kPath = 3021;
  static constexpr int32_t kBrowse = 3022;
  static constexpr int32_t kYOnly = 3023;
  static constexpr int32_t kMt = 3024;

  IVTCDialog(IVTCParams& live, HostPreview* preview) : SettingsDialog(kTemplate, live, preview) {}

 private:
  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
};
