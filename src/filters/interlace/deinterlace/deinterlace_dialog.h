#pragma once

#include "filters/interlace/deinterlace/deinterlace_params.h"
#include "frame/filter_dialog.h"

class DeinterlaceDialog final : public RangeFileDialog<DeinterlaceParams> {
 public:
  static constexpr int32_t kTemplate = 201;
  static constexpr int32_t kBilinear = 2000;
  static constexpr int32_t kInterpolate = 2001;
  static constexpr int32_t kPath = 2002;
  static constexpr int32_t kBrowse = 2003;
  static constexpr int32_t kFileMode = 2004;
  static constexpr int32_t kTrilinear = 2005;
  static constexpr int32_t kModeGroup = 2006;
  static constexpr int32_t kTopField = 2008;
  static constexpr int32_t kBottomField = 2009;
  static constexpr int32_t kDiscardGroup = 2012;
  static constexpr int32_t kPreview = 2014;
  static constexpr int32_t kMt = 2015;

  DeinterlaceDialog(DeinterlaceParams& live, HostPreview* preview)
      : RangeFileDialog(kTemplate, live, preview, kPreview, {kFileMode, kPath, kBrowse}) {}

 private:
  void ShowOthers() override;
  void ReadOthers() override;
  void ApplyOtherRules(bool fileMode) override;
  bool OtherCommand(int32_t id) override;
  PreviewChange ChangeOf(int32_t id) override;
};
