/*
 * Carries settings between the dialog's controls and the live parameters, disables controls that
 * have no effect, and tells the preview how much to redo. Show and Read mirror each other field by
 * field, so a new setting needs both, and its control id also belongs in the switches of Command
 * and ChangeOf.
 */
#include "filters/colour/sathue/sathue_dialog.h"

#include "filters/colour/sathue/sathue_filter.h"

namespace sathue {
namespace {
using D = SatHueBrightContrDialog;
// A button's position here is the stored value: kRangeOutput is rangeMode 1, kBt601 is matrix 1.
// Reordering either list would change the meaning of existing parameter values.
constexpr int32_t kRanges[] = {D::kRangeInput, D::kRangeOutput, D::kRangeBoth};
constexpr int32_t kMatrices[] = {D::kBt709, D::kBt601, D::kSmpte240M, D::kFcc, D::kBt2020};
}  // namespace

void SatHueBrightContrDialog::ShowSigned(int32_t id, int32_t value) const {
  ui::SetDlgItemInt(window_, id, static_cast<uint32_t>(value), true);
}

// Leaves value untouched when the field holds no valid number, such as an empty box or a lone
// minus sign.
bool SatHueBrightContrDialog::ReadSigned(int32_t id, int32_t& value) const {
  bool translated = false;
  const auto v = static_cast<int32_t>(ui::GetDlgItemInt(window_, id, &translated, true));
  if (translated) value = v;
  return translated;
}

void SatHueBrightContrDialog::Show() {
  const SatHueBrightContrParams& p = Live();
  ShowRadio(kMatrices, p.matrix);
  ShowCheck(kMt, p.mt != 0);
  ShowCheck(kBlackWhite, p.blackWhite != 0);
  ShowCheck(kFullRange, p.fullRange != 0);
  ShowCheck(kAutomatic, p.automatic != 0);
  ShowSigned(kSaturation, p.saturation);
  ShowSigned(kHue, p.hue);
  ShowSigned(kBrightness, p.brightness);
  ShowSigned(kContrast, p.contrast);
  ShowRadio(kRanges, p.rangeMode);
}

void SatHueBrightContrDialog::Read() {
  SatHueBrightContrParams& p = Live();
  // With no button checked the previous choice stays.
  if (const int m = ReadRadio(kMatrices); m >= 0) p.matrix = static_cast<uint8_t>(m);
  if (const int r = ReadRadio(kRanges); r >= 0) p.rangeMode = static_cast<uint8_t>(r);
  p.mt = IsChecked(kMt) ? 1 : 0;
  p.blackWhite = IsChecked(kBlackWhite) ? 1 : 0;
  p.fullRange = IsChecked(kFullRange) ? 1 : 0;
  p.automatic = IsChecked(kAutomatic) ? 1 : 0;
  int32_t v;
  if (ReadSigned(kSaturation, v)) p.saturation = BoundPercent(v);
  if (ReadSigned(kHue, v)) p.hue = BoundHue(v);
  if (ReadSigned(kBrightness, v)) p.brightness = BoundBrightness(v);
  if (ReadSigned(kContrast, v)) p.contrast = BoundPercent(v);
}

// Black and white makes saturation and hue pointless. The range direction counts only for a full
// range chosen by hand, since automatic takes both from the source.
void SatHueBrightContrDialog::ApplyRules() {
  const SatHueBrightContrParams& p = Live();
  for (int32_t id : {kSaturationLabel, kSaturation, kHueLabel, kHue}) Enable(id, !p.blackWhite);
  const bool range = p.fullRange && !p.automatic;
  for (int32_t id : {kRangeGroup, kRangeInput, kRangeOutput, kRangeBoth}) Enable(id, range);
  Enable(kFullRange, !p.automatic);
}

bool SatHueBrightContrDialog::Command(int32_t id) {
  switch (id) {
    case kBlackWhite:
      Live().blackWhite = IsChecked(kBlackWhite) ? 1 : 0;
      return true;
    case kFullRange:
    case kAutomatic:
      Read();  // the enabling follows them, also without a preview
      return true;
    case kSaturation: case kBrightness: case kContrast: case kHue:
    case kRangeInput: case kRangeOutput: case kRangeBoth:
    case kBt709: case kBt601: case kSmpte240M: case kFcc: case kBt2020:
    case kMt:
      return false;  // read with a preview only
    default:
      return true;
  }
}

// The filter reuses its tables from frame to frame, so a redraw without the rebuild would show the
// old settings. The threading switch changes no pixel values but needs new bands, which are
// planned at the start, hence the restart.
PreviewChange SatHueBrightContrDialog::ChangeOf(int32_t id) {
  switch (id) {
    case kMt:
      return PreviewChange::Restart;
    case kSaturation: case kBrightness: case kContrast: case kHue:
    case kRangeInput: case kRangeOutput: case kRangeBoth:
    case kBt709: case kBt601: case kSmpte240M: case kFcc: case kBt2020:
    case kBlackWhite: case kFullRange: case kAutomatic:
      filter_->RebuildTables();
      return PreviewChange::Redraw;
    default:
      return PreviewChange::None;
  }
}

}  // namespace sathue
