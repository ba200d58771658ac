#include "filters/ivtc/ivtcmanual/ivtcmanual_dialog.h"

namespace ivtcmanual {
namespace {
// Output modes 1 and 2, in order.
constexpr int32_t kModeRadios[] = {IVTCManualDialog::kProgressive, IVTCManualDialog::kStableTelecine};
}  // namespace

void IVTCManualDialog::Show() {
  ShowCheck(kInvertPolarity, Live().inversePolarity != 0);
  ShowText(kPath, Live().path);
  ShowRadio(kModeRadios, Live().outputMode - 1);  // a mode other than 1 and 2 checks neither
}

void IVTCManualDialog::Read() {
  Live().inversePolarity = IsChecked(kInvertPolarity) ? 1 : 0;
  ReadText(kPath, Live().path, sizeof Live().path);
  const int checked = ReadRadio(kModeRadios);
  if (checked >= 0) Live().outputMode = static_cast<uint8_t>(checked + 1);
}

bool IVTCManualDialog::Command(int32_t id) {
  switch (id) {
    case kBrowse:
      BrowseTextFile(window_, Live().path, kPath);
      return true;
    case kPath:
      return true;  // the path is read at OK
    default:
      return false;
  }
}

}  // namespace ivtcmanual
