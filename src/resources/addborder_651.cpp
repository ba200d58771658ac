// Dialog 651: AddBorder.
#include "platform/dialog.h"

namespace {
using ui::ControlKind;
const ui::ControlTemplate kControls[] = {
    {-1, ControlKind::Label, "Top"},    {6051, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Right"},  {6052, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Left"},   {6053, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Bottom"}, {6054, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Red"},    {6055, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Green"},  {6056, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Blue"},   {6057, ControlKind::Edit, ""},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(651, "KEVRA - Add Border", kControls);
}  // namespace
