/*
 * Settings dialog for the field pairing: its overrides carry the mode between four radio buttons
 * and the parameters, disable those buttons in file mode, and report a redraw for changes to them.
 */
#pragma once

#include "filters/interlace/fieldshift/fieldshift_params.h"
#include "frame/filter_dialog.h"

namespace fieldshift {

class FieldShiftDialog final : public RangeFileDialog<FieldShiftParams, FieldShiftDialog> {
 public:
  // Dialog 501 and its controls; 5000 .. 5003: modes 1 .. 4.
  enum Id : int32_t {
    kTemplate = 501,
    kTopTop = 5000, kFileMode = 5004, kPath = 5005, kBrowse = 5006, kShowPreview = 5007, kModeGroup = 5008,
  };

  using RangeFileDialog::RangeFileDialog;

 private:
  void ShowOthers() override;
  void ReadOthers() override;
  void ApplyOtherRules(bool fileMode) override;
  PreviewChange ChangeOf(int32_t id) override;
};

}  // namespace fieldshift
