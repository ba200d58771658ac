/*
 * Moves the matrix, range and threading settings between the dialog's controls and the live
 * parameters, and decides what an edit means for a preview. Command stores a matrix or range edit
 * and rebuilds the filter's tables, while ChangeOf names the refresh the edit needs.
 */
#include "filters/colour/colorspaceconvert/colorspaceconvert_dialog.h"

#include "filters/colour/colorspaceconvert/colorspaceconvert_filter.h"

namespace csc {
namespace {
template <size_t N>
bool IsIn(const int32_t (&ids)[N], int32_t id) {
  for (int32_t i : ids)
    if (i == id) return true;
  return false;
}

// The controls of a matrix or a range.
bool IsSetting(int32_t id) {
  return IsIn(ColorSpaceConvertDialog::kInputRadios, id) || IsIn(ColorSpaceConvertDialog::kOutputRadios, id) ||
         id == ColorSpaceConvertDialog::kInputFullRange || id == ColorSpaceConvertDialog::kOutputFullRange;
}
}  // namespace

void ColorSpaceConvertDialog::Show() {
  const ColorSpaceConvertParams& p = Live();
  ShowCheck(kMt, p.mt != 0);
  ShowRadio(kInputRadios, p.inputMatrix);
  ShowRadio(kOutputRadios, p.outputMatrix);
  ShowCheck(kInputFullRange, p.inputFullRange != 0);
  ShowCheck(kOutputFullRange, p.outputFullRange != 0);
}

// A button's position in its array is the code stored: the sixth input radio gives 5, kAutoMatrix.
void ColorSpaceConvertDialog::Read() {
  ColorSpaceConvertParams& p = Live();
  // No checked button keeps the code.
  if (const int in = ReadRadio(kInputRadios); in >= 0) p.inputMatrix = static_cast<uint8_t>(in);
  if (const int out = ReadRadio(kOutputRadios); out >= 0) p.outputMatrix = static_cast<uint8_t>(out);
  p.mt = IsChecked(kMt) ? 1 : 0;
  p.inputFullRange = IsChecked(kInputFullRange) ? 1 : 0;
  p.outputFullRange = IsChecked(kOutputFullRange) ? 1 : 0;
}

// An automatic input takes its range from the source.
void ColorSpaceConvertDialog::ApplyRules() { Enable(kInputFullRange, Live().inputMatrix != kAutoMatrix); }

bool ColorSpaceConvertDialog::Command(int32_t id) {
  if (id == kMt) return false;
  if (IsSetting(id) && preview_ != nullptr) {
    // Read comes first, since BuildTables works from the parameters it fills.
    Read();
    filter_.BuildTables();
  }
  return true;
}

// MT decides the band count, which the filter plans in Start, so a redraw alone would keep the old
// count.
PreviewChange ColorSpaceConvertDialog::ChangeOf(int32_t id) {
  if (id == kMt) return PreviewChange::Restart;
  if (IsSetting(id)) return PreviewChange::Redraw;
  return PreviewChange::None;
}

}  // namespace csc
