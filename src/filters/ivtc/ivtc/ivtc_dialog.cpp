#include "filters/ivtc/ivtc/ivtc_dialog.h"

namespace ivtc {

namespace {

// The check boxes and the switch each shows.
struct Box {
  int32_t id;
  uint8_t IVTCParams::*field;
};
constexpr Box kBoxes[] = {
    {IVTCDialog::kMt, &IVTCParams::mt},
    {IVTCDialog::kOutputFiltering, &IVTCParams::outputFiltering},
    {IVTCDialog::kYOnly, &IVTCParams::yOnly},
    {IVTCDialog::kInvertPolarity, &IVTCParams::invertPolarity},
    {IVTCDialog::kStableSequence, &IVTCParams::stableSequence},
    {IVTCDialog::kDisableDeinterlace, &IVTCParams::disableDeinterlace},
    {IVTCDialog::kBlendAnime, &IVTCParams::blendAnime},
    {IVTCDialog::kDisableZeroMode, &IVTCParams::disableZeroMode},
    {IVTCDialog::kDisableMapFiltering, &IVTCParams::disableMapFiltering},
};

// The edits and the threshold each holds.
struct Number {
  int32_t id;
  uint8_t IVTCParams::*field;
};
constexpr Number kNumbers[] = {
    {IVTCDialog::kTelecineThreshold, &IVTCParams::telecineThreshold},
    {IVTCDialog::kOutputFilterThreshold, &IVTCParams::outputFilterThreshold},
    {IVTCDialog::kDeinterlaceThreshold, &IVTCParams::deinterlaceThreshold},
    {IVTCDialog::kLinesRemoved, &IVTCParams::linesRemoved},
};

}  // namespace

// Manual mode and its file: the range-file trio over the manual switch.
constexpr RangeFileControls kManualFile{IVTCDialog::kManualMode, IVTCDialog::kPath, IVTCDialog::kBrowse};

void IVTCDialog::Show() {
  const IVTCParams& p = Live();
  for (const Box& b : kBoxes) ShowCheck(b.id, p.*b.field != 0);
  ShowRangeFile(kManualFile, p.manualMode, p.path);
  // A mode the dialog does not offer checks neither of its buttons.
  ShowCheck(kProgressive, p.outputMode == IVTCOutputMode::Progressive);
  ShowCheck(kStableTelecine, p.outputMode == IVTCOutputMode::StableTelecine);
  ShowCheck(kSmart, p.deinterlaceMode == IVTCDeinterlaceMode::Smart);
  ShowCheck(kStandard, p.deinterlaceMode == IVTCDeinterlaceMode::Standard);
  ShowCheck(kBilinear, p.trilinear == 0);
  ShowCheck(kTrilinear, p.trilinear != 0);
  for (const Number& n : kNumbers) ShowNumber(n.id, p.*n.field);
}

void IVTCDialog::Read() {
  IVTCParams& p = Live();
  // An edit whose text is no number keeps its setting; a number keeps its low 8 bits.
  for (const Number& n : kNumbers) ReadNumber(n.id, p.*n.field);
  for (const Box& b : kBoxes) p.*b.field = IsChecked(b.id) ? 1 : 0;
  if (IsChecked(kProgressive)) p.outputMode = IVTCOutputMode::Progressive;
  else if (IsChecked(kStableTelecine)) p.outputMode = IVTCOutputMode::StableTelecine;
  if (IsChecked(kSmart)) p.deinterlaceMode = IVTCDeinterlaceMode::Smart;
  else if (IsChecked(kStandard)) p.deinterlaceMode = IVTCDeinterlaceMode::Standard;
  p.trilinear = IsChecked(kTrilinear) ? 1 : 0;
  // Out of manual mode the file name stays as it was.
  if (p.manualMode) ReadText(kPath, p.path, sizeof p.path);
}

void IVTCDialog::ApplyRules() {
  EnableRangeFile(kManualFile);
  Enable(kYOnly, Live().outputFiltering != 0);
}

bool IVTCDialog::Command(int32_t id) {
  IVTCParams& p = Live();
  if (id == kOutputFiltering) {
    p.outputFiltering = IsChecked(kOutputFiltering) ? 1 : 0;
    return true;
  }
  return RangeFileCommand(kManualFile, id, p.manualMode, p.path);
}

}  // namespace ivtc
