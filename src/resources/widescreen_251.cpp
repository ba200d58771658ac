// Dialog 251: WideSreen.
#include "platform/dialog.h"

namespace {
using ui::ControlKind;
const ui::ControlTemplate kControls[] = {
    {-1, ControlKind::Label, "Top size"},
    {2050, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Bottom size"},
    {2052, ControlKind::Edit, ""},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(251, "KEVRA - Wide Screen Filter", kControls);
}  // namespace
