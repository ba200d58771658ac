#include "filters/interlace/fieldshift/fieldshift_dialog.h"

namespace fieldshift {
namespace {
// Modes 1 to 4, in order.
constexpr int32_t kModeRadios[] = {FieldShiftDialog::kTopTop, FieldShiftDialog::kTopTop + 1,
                                   FieldShiftDialog::kTopTop + 2, FieldShiftDialog::kTopTop + 3};
constexpr int kModes = 4;
}  // namespace

void FieldShiftDialog::ShowOthers() {
  ShowRadio(kModeRadios, Live().mode - 1);  // a mode outside 1 to 4 checks none
}

void FieldShiftDialog::ReadOthers() {
  // A mode set by a script that names no pairing checks no radio: it stays.
  const int checked = ReadRadio(kModeRadios);
  if (checked >= 0) Live().mode = static_cast<uint8_t>(checked + 1);
}

void FieldShiftDialog::ApplyOtherRules(bool fileMode) {
  for (int32_t id : kModeRadios) Enable(id, !fileMode);
}

PreviewChange FieldShiftDialog::ChangeOf(int32_t id) {
  return id >= kTopTop && id < kTopTop + kModes ? PreviewChange::Redraw : PreviewChange::None;
}

}  // namespace fieldshift
