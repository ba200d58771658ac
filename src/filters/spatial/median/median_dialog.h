/*
 * Declares the median settings dialog as a set of control ids, tables that turn a plane or window
 * number into an id, and the overrides that the base class calls.
 */
#pragma once

#include "filters/spatial/median/median_params.h"
#include "frame/filter_dialog.h"

namespace median {

class MedianDialog final : public SettingsDialog<MedianParams, MedianDialog> {
 public:
  // Dialog 601 and its controls.
  enum Id : int32_t {
    kTemplate = 601,
    // Radius and threshold ids alternate from plane to plane, so code looping over planes goes
    // through the tables below.
    kRadiusY = 6000, kThresholdY = 6001, kRadiusCb = 6002, kThresholdCb = 6003, kRadiusCr = 6004,
    kThresholdCr = 6005, kTest = 6006, kSquare = 6007, kHorizontal = 6008, kVertical = 6009, kInterlace = 6010,
    kDisableY = 6011, kDisableCb = 6012, kDisableCr = 6013, kLabelY = 6014, kLabelCb = 6015, kLabelCr = 6016,
    kShowPreview = 6017, kMt = 6018,
  };
  // By plane, and the window radio buttons by window - 1.
  static constexpr int32_t kRadius[3] = {kRadiusY, kRadiusCb, kRadiusCr};
  static constexpr int32_t kThreshold[3] = {kThresholdY, kThresholdCb, kThresholdCr};
  static constexpr int32_t kDisable[3] = {kDisableY, kDisableCb, kDisableCr};
  static constexpr int32_t kPlaneLabel[3] = {kLabelY, kLabelCb, kLabelCr};
  // The order must follow the Window values: window 3 is index 2, kVertical.
  static constexpr int32_t kWindows[3] = {kSquare, kHorizontal, kVertical};

  using SettingsDialog::SettingsDialog;

 private:
  void Show() override;
  void Read() override;
  void ApplyRules() override;
  bool Command(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;
};

}  // namespace median
