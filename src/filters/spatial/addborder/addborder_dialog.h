#pragma once

#include "filters/spatial/addborder/addborder_params.h"
#include "frame/filter_dialog.h"

class AddBorderDialog final : public SettingsDialog<AddBorderParams> {
 public:
  static constexpr int32_t kTemplate = 651;
  static constexpr int32_t kTop = 6051;
  static constexpr int32_t kRight = 6052;
  static constexpr int32_t kLeft = 6053;
  static constexpr int32_t kBottom = 6054;
  static constexpr int32_t kRed = 6055;
  static constexpr int32_t kGreen = 6056;
  static constexpr int32_t kBlue = 6057;

  AddBorderDialog(AddBorderParams& live, HostPreview* preview) : SettingsDialog(kTemplate, live, preview) {}

 private:
  void Show() override;
  void Read() override;
};
