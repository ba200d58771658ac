/*
 * Carries the median settings between the live parameters and the dialog's controls. Show and Read
 * are mirror images, and the three planes share one loop through the id tables. Command stores a
 * disable box at once, while ChangeOf tells how far a changed control sets the preview back.
 */
#include "filters/spatial/median/median_dialog.h"

namespace median {

void MedianDialog::Show() {
  const MedianParams& p = Live();
  for (int i = 0; i < 3; ++i) {
    ShowNumber(kRadius[i], static_cast<uint32_t>(p.radius[i]));
    ShowNumber(kThreshold[i], p.threshold[i]);
    ShowCheck(kDisable[i], p.disable[i] != 0);
  }
  ShowCheck(kTest, p.test != 0);
  ShowCheck(kInterlace, p.interlace != 0);
  ShowCheck(kMt, p.mt != 0);
  // A window the script set outside 1 to 3 checks no button.
  ShowRadio(kWindows, p.window - 1);
}

void MedianDialog::Read() {
  MedianParams& p = Live();
  for (int i = 0; i < 3; ++i) {
    uint32_t radius = 0;
    if (ReadNumber(kRadius[i], radius)) {
      // Clamped while still unsigned, so a huge entry becomes the maximum and not a negative
      // radius.
      p.radius[i] = static_cast<int32_t>(radius < kMedianDialogMinRadius   ? kMedianDialogMinRadius
                                         : radius > kMedianDialogMaxRadius ? kMedianDialogMaxRadius
                                                                           : radius);
    }
    uint32_t threshold = 0;
    // Limited before narrowing: 300 gives 255, where the bare cast would give 44.
    if (ReadNumber(kThreshold[i], threshold)) p.threshold[i] = static_cast<uint8_t>(threshold > 255 ? 255 : threshold);
    p.disable[i] = IsChecked(kDisable[i]) ? 1 : 0;
  }
  p.test = IsChecked(kTest) ? 1 : 0;
  p.interlace = IsChecked(kInterlace) ? 1 : 0;
  p.mt = IsChecked(kMt) ? 1 : 0;
  const int window = ReadRadio(kWindows);
  // A negative result keeps the stored window, so a script's value outside 1 to 3 is not
  // overwritten.
  if (window >= 0) p.window = static_cast<uint8_t>(window + 1);
}

void MedianDialog::ApplyRules() {
  for (int i = 0; i < 3; ++i) {
    const bool on = Live().disable[i] == 0;
    // The disable box itself is not in this list, so a plane that is off can be switched on again.
    for (int32_t id : {kRadius[i], kThreshold[i], kPlaneLabel[i]}) Enable(id, on);
  }
}

// A disable box changes its plane alone, preview or not.
bool MedianDialog::Command(int32_t id) {
  for (int i = 0; i < 3; ++i) {
    if (id == kDisable[i]) {
      Live().disable[i] = IsChecked(id) ? 1 : 0;
      return true;
    }
  }
  return false;
}

PreviewChange MedianDialog::ChangeOf(int32_t id) {
  for (int i = 0; i < 3; ++i) {
    if (id == kRadius[i]) return PreviewChange::Restart;
    if (id == kThreshold[i] || id == kDisable[i]) return PreviewChange::Redraw;
  }
  switch (id) {
    case kTest: return PreviewChange::Redraw;
    case kSquare:
    case kHorizontal:
    case kVertical:
    case kInterlace:
    case kMt: return PreviewChange::Restart;
    // Ids not named above, kShowPreview among them, leave the preview as it is.
    default: return PreviewChange::None;
  }
}

}  // namespace median
