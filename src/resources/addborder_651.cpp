// Dialog 651: AddBorder.
#include "filters/spatial/addborder/addborder_dialog.h"

namespace {
using ui::ControlKind;
using D = border::AddBorderDialog;
// Labels share the id -1, so only the edit boxes and buttons can be told apart by id. Each label
// stands directly before the edit box it names.
const ui::ControlTemplate kControls[] = {
    {-1, ControlKind::Label, "Top"},    {D::kTop, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Right"},  {D::kRight, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Left"},   {D::kLeft, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Bottom"}, {D::kBottom, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Red"},    {D::kRed, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Green"},  {D::kGreen, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Blue"},   {D::kBlue, ControlKind::Edit, ""},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
// Nothing else here uses this object: constructing it is what ties the id, title and controls
// together. The table must stay above it to be initialised first.
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - Add Border", kControls);
}  // namespace
