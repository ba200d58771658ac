// Dialog 501: FieldShift.
#include "platform/dialog.h"

namespace {
using ui::ControlKind;
const ui::ControlTemplate kControls[] = {
    {5008, ControlKind::GroupBox, "Shift Mode"},
    {5000, ControlKind::RadioButton, "Top - Top"},
    {5001, ControlKind::RadioButton, "Bottom - Bottom"},
    {5002, ControlKind::RadioButton, "Bottom - Top"},
    {5003, ControlKind::RadioButton, "Top - Bottom"},
    {5004, ControlKind::CheckBox, "File Mode"},
    {5005, ControlKind::Edit, ""},
    {5006, ControlKind::PushButton, "Browse"},
    {5007, ControlKind::PushButton, "Show Preview", 0, true},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(501, "KEVRA - Field Shift Filter", kControls);
}  // namespace
