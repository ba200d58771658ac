// Dialog 111: Cross-Conversion Correction.
#include "platform/dialog.h"

namespace {
using ui::ControlKind;
const ui::ControlTemplate kControls[] = {
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
    {1103, ControlKind::PushButton, "Show Preview", 0, true},
    {1101, ControlKind::Edit, ""},
    {1102, ControlKind::Label, "Phase"},
};
const ui::TemplateFile kDialog(111, "KEVRA - Cross-Conversion Correction", kControls);
}  // namespace
