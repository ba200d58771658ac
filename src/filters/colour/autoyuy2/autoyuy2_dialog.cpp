#include "filters/colour/autoyuy2/autoyuy2_dialog.h"

namespace autoyuy2 {

void AutoYUY2Dialog::Show() {
  const AutoYUY2Params& p = Live();
  ShowCheck(kMt, p.mt != 0);
  ShowRadio(kOutputs, p.outputFormat);
  ShowRadio(kModes, p.convertMode);
  ShowNumber(kThreshold, p.threshold);
}

void AutoYUY2Dialog::Read() {
  AutoYUY2Params& p = Live();
  if (const int output = ReadRadio(kOutputs); output >= 0) p.outputFormat = static_cast<uint8_t>(output);
  if (const int mode = ReadRadio(kModes); mode >= 0) p.convertMode = static_cast<uint8_t>(mode);
  p.mt = IsChecked(kMt) ? 1 : 0;
  ReadNumber(kThreshold, p.threshold);  // the low 8 bits
}

// The threshold serves the automatic and test modes only.
void AutoYUY2Dialog::ApplyRules() {
  const bool threshold = IsChecked(kAutomatic) || IsChecked(kTest);
  Enable(kThreshold, threshold);
  Enable(kThresholdLabel, threshold);
}

bool AutoYUY2Dialog::Command(int32_t id) { return ChangeOf(id) == PreviewChange::None; }

// Output and mode need a new negotiation and Start; the threshold reaches the next frame.
PreviewChange AutoYUY2Dialog::ChangeOf(int32_t id) {
  switch (id) {
    case kYuy2:
    case kUyvy:
    case kPlanar:
    case kProgressive:
    case kInterlaced:
    case kAutomatic:
    case kTest:
    case kMt: return PreviewChange::Restart;
    case kThreshold: return PreviewChange::Redraw;
    default: return PreviewChange::None;
  }
}

}  // namespace autoyuy2
