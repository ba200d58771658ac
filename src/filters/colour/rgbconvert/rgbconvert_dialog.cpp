#include "filters/colour/rgbconvert/rgbconvert_dialog.h"

#include "filters/colour/rgbconvert/rgbconvert_filter.h"

namespace rgbconv {
namespace {
using D = RGBConvertDialog;
constexpr int32_t kMatrixRadios[] = {D::kBt709, D::kBt709 + 1, D::kBt709 + 2, D::kBt709 + 3, D::kBt709 + 4};
constexpr int32_t kOutputRadios[] = {D::kYv24, D::kYv24 + 1, D::kYv24 + 2, D::kYv24 + 3};
}  // namespace

void RGBConvertDialog::Show() {
  ShowRadio(kMatrixRadios, Live().matrix);  // a code outside the radios checks none
  ShowRadio(kOutputRadios, Live().output);
  ShowCheck(kMt, Live().mt != 0);
  ShowCheck(kFullRange, Live().fullRange != 0);
  ShowCheck(kAutoDetect, Live().autoDetect != 0);
}

void RGBConvertDialog::Read() {
  const int matrix = ReadRadio(kMatrixRadios);
  if (matrix >= 0) Live().matrix = static_cast<uint8_t>(matrix);
  const int output = ReadRadio(kOutputRadios);
  if (output >= 0) Live().output = static_cast<uint8_t>(output);
  Live().mt = IsChecked(kMt) ? 1 : 0;
  Live().fullRange = IsChecked(kFullRange) ? 1 : 0;
  Live().autoDetect = IsChecked(kAutoDetect) ? 1 : 0;
}

PreviewChange RGBConvertDialog::ChangeOf(int32_t id) {
  // Matrix, range and detection change only the tables: the running filter
  // takes them at once. Output and multithreading change the chain.
  if ((id >= kBt709 && id <= kFullRange) || id == kAutoDetect) {
    filter_.BuildTables();
    return PreviewChange::Redraw;
  }
  if (id >= kYv24 && id <= kMt) return PreviewChange::Restart;
  return PreviewChange::None;
}

}  // namespace rgbconv
