#include "filters/interlace/fieldshift/fieldshift_dialog.h"

namespace {
// Modes 1 to 4, in order.
constexpr int32_t kModeRadios[] = {FieldShiftDialog::kTopTop, FieldShiftDialog::kTopTop + 1,
                                   FieldShiftDialog::kTopTop + 2, FieldShiftDialog::kTopTop + 3};
constexpr int kModes = 4;
}  // namespace

void FieldShiftDialog::Show() {
  ShowCheck(kFileMode, Live().fileMode != 0);
  if (Live().fileMode) ShowText(kPath, Live().path);
  ShowRadio(kModeRadios, Live().mode - 1);  // a mode outside 1 to 4 checks none
}

void FieldShiftDialog::Read() {
  // A mode set by a script that names no pairing checks no radio: it stays.
  const int checked = ReadRadio(kModeRadios);
  if (checked >= 0) Live().mode = static_cast<uint8_t>(checked + 1);
  Live().fileMode = IsChecked(kFileMode) ? 1 : 0;
  if (Live().fileMode)
    ReadText(kPath, Live().path, sizeof Live().path);
  else
    Live().path[0] = 0;
}

void FieldShiftDialog::ApplyRules() {
  const bool file = IsChecked(kFileMode);
  Enable(kPath, file);
  Enable(kBrowse, file);
  for (int32_t id : kModeRadios) Enable(id, !file);
}

bool FieldShiftDialog::Command(int32_t id) {
  switch (id) {
    case kFileMode:
      Live().fileMode = IsChecked(kFileMode) ? 1 : 0;
      if (Live().fileMode) ReadText(kPath, Live().path, sizeof Live().path);
      return true;
    case kBrowse:
      BrowseTextFile(window_, Live().path, kPath);
      return true;
    case kPath:
      return true;  // the path is read when the box or OK asks for it
    default:
      return false;
  }
}

PreviewChange FieldShiftDialog::ChangeOf(int32_t id) {
  return id >= kTopTop && id < kTopTop + kModes ? PreviewChange::Redraw : PreviewChange::None;
}
