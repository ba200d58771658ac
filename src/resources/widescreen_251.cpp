// Dialog 251: WideSreen.
#include "filters/spatial/widescreen/widescreen_dialog.h"

namespace {
using ui::ControlKind;
using D = widescreen::WideScreenDialog;
// Both captions share the id -1, so the fields are told apart by kTop and kBottom and not by the
// text beside them.
const ui::ControlTemplate kControls[] = {
    {-1, ControlKind::Label, "Top size"},
    {D::kTop, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Bottom size"},
    {D::kBottom, ControlKind::Edit, ""},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - Wide Screen Filter", kControls);
}  // namespace
