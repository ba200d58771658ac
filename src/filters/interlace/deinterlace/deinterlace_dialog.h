/*
 * Declares the settings dialog of the deinterlace filter as a set of overrides on RangeFileDialog.
 * The overrides fill the controls, read them back, enable them and react to commands, and ChangeOf
 * tells how much of the preview a control invalidates.
 */
#pragma once

#include "filters/interlace/deinterlace/deinterlace_params.h"
#include "frame/filter_dialog.h"

namespace deint {

class DeinterlaceDialog final : public RangeFileDialog<DeinterlaceParams, DeinterlaceDialog> {
 public:
  // Dialog 201 and its controls.
  enum Id : int32_t {
    kTemplate = 201,
    kBilinear = 2000, kInterpolate = 2001, kPath = 2002, kBrowse = 2003, kFileMode = 2004, kTrilinear = 2005,
    kModeGroup = 2006, kTopField = 2008, kBottomField = 2009, kDiscardGroup = 2012, kShowPreview = 2014, kMt = 2015,
  };

  using RangeFileDialog::RangeFileDialog;

 private:
  void ShowOthers() override;
  void ReadOthers() override;
  void ApplyOtherRules(bool fileMode) override;
  bool OtherCommand(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;
};

}  // namespace deint
