// Dialog 551: ChromaShift.
#include "filters/spatial/chromashift/chromashift_dialog.h"

namespace {
using ui::ControlKind;
using D = cshift::ChromaShiftDialog;

// One group of controls, from its first id: enable box, amount, label, box and its two buttons.
#define KEVRA_SHIFT_GROUP(first, enable, back, forth)                      \
  {first + D::kEnable, ControlKind::CheckBox, enable},                     \
      {first + D::kAmount, ControlKind::Edit, ""},                         \
      {first + D::kLabel, ControlKind::Label, "Pixels"},                   \
      {first + D::kBox, ControlKind::GroupBox, "Shift"},                   \
      {first + D::kBack, ControlKind::RadioButton, back},                  \
      {first + D::kForth, ControlKind::RadioButton, forth}

// Each macro line expands to six rows whose ids are the group's first id plus a fixed offset, so
// four groups and three buttons make 27 rows. The first ids must lie far enough apart that no
// offset reaches into another group. Captions repeat between the horizontal and vertical groups,
// which leaves the id as the way to tell such controls apart.
const ui::ControlTemplate kControls[] = {
    KEVRA_SHIFT_GROUP(D::kCbHorizontal, "Enable Cb Shift", "Left", "Right"),
    KEVRA_SHIFT_GROUP(D::kCrHorizontal, "Enable Cr Shift", "Left", "Right"),
    KEVRA_SHIFT_GROUP(D::kCbVertical, "Enable Cb Shift", "Up", "Down"),
    KEVRA_SHIFT_GROUP(D::kCrVertical, "Enable Cr Shift", "Up", "Down"),
    {D::kShowPreview, ControlKind::PushButton, "Show Preview", 0, true},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
#undef KEVRA_SHIFT_GROUP

const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - Chroma Shift", kControls);
}  // namespace
