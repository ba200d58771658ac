// Dialog 501: FieldShift.
#include "filters/interlace/fieldshift/fieldshift_dialog.h"

namespace {
using ui::ControlKind;
using D = fieldshift::FieldShiftDialog;
// Only the first shift button has a named id and the others count up from it, so "Top - Bottom" is
// kTopTop + 3. The four ids must stay consecutive and unused by other controls, and swapping two
// texts changes which shift an id stands for.
const ui::ControlTemplate kControls[] = {
    {D::kModeGroup, ControlKind::GroupBox, "Shift Mode"},
    {D::kTopTop, ControlKind::RadioButton, "Top - Top"},
    {D::kTopTop + 1, ControlKind::RadioButton, "Bottom - Bottom"},
    {D::kTopTop + 2, ControlKind::RadioButton, "Bottom - Top"},
    {D::kTopTop + 3, ControlKind::RadioButton, "Top - Bottom"},
    {D::kFileMode, ControlKind::CheckBox, "File Mode"},
    {D::kPath, ControlKind::Edit, ""},
    {D::kBrowse, ControlKind::PushButton, "Browse"},
    {D::kShowPreview, ControlKind::PushButton, "Show Preview", 0, true},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - Field Shift Filter", kControls);
}  // namespace
