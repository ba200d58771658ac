/*
 * Carries border sizes and colour between the live settings record and the dialog's number edits,
 * one edit per field.
 */
#pragma once

#include "filters/spatial/addborder/addborder_params.h"
#include "frame/filter_dialog.h"

namespace border {

class AddBorderDialog final : public SettingsDialog<AddBorderParams, AddBorderDialog> {
 public:
  // Dialog 651 and its controls.
  enum Id : int32_t {
    kTemplate = 651,
    // Right comes before left here, unlike in AddBorderParams, so controls pair with fields by
    // name, not by order.
    kTop = 6051, kRight = 6052, kLeft = 6053, kBottom = 6054,
    kRed = 6055, kGreen = 6056, kBlue = 6057,
  };

  using SettingsDialog::SettingsDialog;

 private:
  void Show() override;
  void Read() override;
};

}  // namespace border
