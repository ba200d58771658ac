// Dialog 401: IVTC Manual.
#include "platform/dialog.h"

namespace {
using ui::ControlKind;
const ui::ControlTemplate kControls[] = {
    {4001, ControlKind::Edit, ""},
    {4002, ControlKind::PushButton, "Browse"},
    {4000, ControlKind::CheckBox, "Invert polarity"},
    {4005, ControlKind::GroupBox, "Output"},
    {4003, ControlKind::RadioButton, "Progressive"},
    {4004, ControlKind::RadioButton, "Stable telecine (offset=2)"},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(401, "KEVRA - IVTC Manual", kControls);
}  // namespace
