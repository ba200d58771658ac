// Dialog 751: RemoveFrames.
#include "platform/dialog.h"

namespace {
using ui::ControlKind;
const ui::ControlTemplate kControls[] = {
    {-1, ControlKind::Label, "Offset"},
    {7051, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Frames removed"},
    {7053, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Frames period"},
    {7055, ControlKind::Edit, ""},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(751, "KEVRA - Remove Frames", kControls);
}  // namespace
