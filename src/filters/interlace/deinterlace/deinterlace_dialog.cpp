/*
 * Moves the deinterlace settings between the live parameters and the dialog's controls. Mode
 * buttons store their mode at once in OtherCommand, while the threading box and the field buttons
 * are read back by ReadOthers. The discarded field is held twice, in discardedField and in the
 * choice of DropTop or DropBottom, and ReadOthers brings the mode into line with the buttons.
 */
#include "filters/interlace/deinterlace/deinterlace_dialog.h"

namespace deint {
namespace {
bool Interpolates(uint8_t mode) { return mode == DeinterlaceMode::DropTop || mode == DeinterlaceMode::DropBottom; }
}  // namespace

void DeinterlaceDialog::ShowOthers() {
  const DeinterlaceParams& p = Live();
  ShowCheck(kMt, p.mt != 0);
  ShowCheck(kBilinear, p.mode == DeinterlaceMode::Bilinear);
  ShowCheck(kTrilinear, p.mode == DeinterlaceMode::Trilinear);
  ShowCheck(kInterpolate, Interpolates(p.mode));
  // An interpolating mode names its discarded field itself (a script sets the
  // mode alone); showing the stored field instead would turn 3 into 4 at OK.
  const bool bottom = Interpolates(p.mode) ? p.mode == DeinterlaceMode::DropBottom : p.discardedField != 0;
  ShowCheck(kTopField, !bottom);
  ShowCheck(kBottomField, bottom);
}

void DeinterlaceDialog::ReadOthers() {
  DeinterlaceParams& p = Live();
  p.mt = IsChecked(kMt) ? 1 : 0;
  p.discardedField = IsChecked(kBottomField) ? 1 : 0;
  // Only an interpolating mode follows the field buttons; Bilinear and Trilinear keep their mode
  // whatever field is ticked.
  if (p.mode == DeinterlaceMode::DropTop && p.discardedField == 1) p.mode = DeinterlaceMode::DropBottom;
  else if (p.mode == DeinterlaceMode::DropBottom && p.discardedField == 0) p.mode = DeinterlaceMode::DropTop;
}

// A range file brings its own modes, so file mode greys out every control here; otherwise the
// field buttons need an interpolating mode.
void DeinterlaceDialog::ApplyOtherRules(bool file) {
  const bool field = !file && Interpolates(Live().mode);
  for (int32_t id : {kModeGroup, kBilinear, kTrilinear, kInterpolate, kMt}) Enable(id, !file);
  for (int32_t id : {kDiscardGroup, kTopField, kBottomField}) Enable(id, field);
}

bool DeinterlaceDialog::OtherCommand(int32_t id) {
  DeinterlaceParams& p = Live();
  switch (id) {
    case kBilinear: p.mode = DeinterlaceMode::Bilinear; return false;
    case kTrilinear: p.mode = DeinterlaceMode::Trilinear; return false;
    // Provisional: ReadOthers turns this into DropBottom if the bottom field is ticked.
    case kInterpolate: p.mode = DeinterlaceMode::DropTop; return false;
    case kTopField:
    case kBottomField:
    case kMt: return false;
    default:
      return true;  // nothing else changes the settings
  }
}

// Mode and threading feed the filter's format negotiation or its band planning at Start, hence a
// restart. Swapping the field changes neither, and Run reads the mode on each frame.
PreviewChange DeinterlaceDialog::ChangeOf(int32_t id) {
  switch (id) {
    case kBilinear:
    case kTrilinear:
    case kInterpolate:
    case kMt: return PreviewChange::Restart;
    case kTopField:
    case kBottomField: return PreviewChange::Redraw;
    default: return PreviewChange::None;
  }
}

}  // namespace deint
