#include "filters/interlace/fieldshift/fieldshift_dialog.h"

namespace {
constexpr int kModes = 4;
}

void FieldShiftDialog::Show() {
  ShowCheck(kFileMode, Live().fileMode != 0);
  if (Live().fileMode) ShowText(kPath, Live().path);
  if (Live().mode >= 1 && Live().mode <= kModes) ShowCheck(kTopTop + Live().mode - 1, true);
}

void FieldShiftDialog::Read() {
  // A mode set by a script that names no pairing checks no radio: it stays.
  for (int m = 1; m <= kModes; ++m)
    if (IsChecked(kTopTop + m - 1)) Live().mode = static_cast<uint8_t>(m);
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
  for (int m = 0; m < kModes; ++m) Enable(kTopTop + m, !file);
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
