// Dialog 201: Deinterlace.
#include "platform/dialog.h"

namespace {
using ui::ControlKind;
const ui::ControlTemplate kControls[] = {
    {2006, ControlKind::GroupBox, "Deinterlace mode"},
    {2000, ControlKind::RadioButton, "Blend fields (Bilinear)"},
    {2005, ControlKind::RadioButton, "Blend fields (Trilinear)"},
    {2001, ControlKind::RadioButton, "Interpolate"},
    {2012, ControlKind::GroupBox, "Discard"},
    {2008, ControlKind::RadioButton, "Top field"},
    {2009, ControlKind::RadioButton, "Bottom field"},
    {2004, ControlKind::CheckBox, "File mode"},
    {2002, ControlKind::Edit, ""},
    {2003, ControlKind::PushButton, "Browse"},
    {2015, ControlKind::CheckBox, "Enable MT"},
    {2014, ControlKind::PushButton, "Show Preview", 0, true},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(201, "KEVRA - Deinterlace", kControls);
}  // namespace
