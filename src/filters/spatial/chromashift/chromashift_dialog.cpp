#include "filters/spatial/chromashift/chromashift_dialog.h"

namespace cshift {
namespace {

using P = ChromaShiftParams;
using D = ChromaShiftDialog;

struct Group {
  int32_t first;
  uint16_t P::*amount;
  uint8_t P::*back;  // left or up
  uint8_t P::*enabled;
};

constexpr Group kGroups[] = {
    {D::kCbHorizontal, &P::cbHorizontal, &P::cbLeft, &P::enableCbHorizontal},
    {D::kCrHorizontal, &P::crHorizontal, &P::crLeft, &P::enableCrHorizontal},
    {D::kCbVertical, &P::cbVertical, &P::cbUp, &P::enableCbVertical},
    {D::kCrVertical, &P::crVertical, &P::crUp, &P::enableCrVertical},
};

// The range includes the label, the last part: ids 5051 to 5056 belong to the first group. The
// preview button, 5075, lies past the last group and gives null.
const Group* GroupOf(int32_t id) {
  for (const Group& g : kGroups)
    if (id >= g.first && id <= g.first + D::kLabel) return &g;
  return nullptr;
}

}  // namespace

void ChromaShiftDialog::Show() {
  for (const Group& g : kGroups) {
    ShowCheck(g.first + kEnable, Live().*g.enabled != 0);
    const int32_t buttons[] = {g.first + kBack, g.first + kForth};
    // Button 0 is back and button 1 is forth, so any nonzero direction byte selects back.
    ShowRadio(buttons, Live().*g.back != 0 ? 0 : 1);
    ShowNumber(g.first + kAmount, Live().*g.amount);
  }
}

// A group's direction and amount are read only while it is enabled.
void ChromaShiftDialog::Read() {
  for (const Group& g : kGroups) {
    Live().*g.enabled = IsChecked(g.first + kEnable) ? 1 : 0;
    if (Live().*g.enabled == 0) continue;
    Live().*g.back = IsChecked(g.first + kBack) ? 1 : 0;
    ReadNumber(g.first + kAmount, Live().*g.amount);
  }
}

void ChromaShiftDialog::ApplyRules() {
  for (const Group& g : kGroups) {
    const bool on = IsChecked(g.first + kEnable);
    for (int32_t part : {kAmount, kBack, kForth, kBox, kLabel}) Enable(g.first + part, on);
  }
}

// An enable box stores itself alone; the amounts and buttons are read with
// the rest (with a preview); any other control asks for nothing.
bool ChromaShiftDialog::Command(int32_t id) {
  const Group* g = GroupOf(id);
  if (g == nullptr) return true;
  const int32_t part = id - g->first;
  if (part == kEnable) {
    Live().*g->enabled = IsChecked(id) ? 1 : 0;
    return true;
  }
  return part != kAmount && part != kBack && part != kForth;
}

// The enable box, the amount and both direction buttons alter the picture and ask for a redraw;
// ids outside the groups do not.
PreviewChange ChromaShiftDialog::ChangeOf(int32_t id) {
  const Group* g = GroupOf(id);
  if (g == nullptr) return PreviewChange::None;
  const int32_t part = id - g->first;
  return part == kBox || part == kLabel ? PreviewChange::None : PreviewChange::Redraw;
}

}  // namespace cshift
