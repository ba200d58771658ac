// Dialog 601: Median.
#include "platform/dialog.h"

namespace {
using ui::ControlKind;
const ui::ControlTemplate kControls[] = {
    {-1, ControlKind::Label, "Filter Size"},
    {-1, ControlKind::Label, "Threshold"},
    {6014, ControlKind::Label, "Red / Y"},
    {6000, ControlKind::Edit, ""},
    {6001, ControlKind::Edit, ""},
    {6011, ControlKind::CheckBox, "Disable"},
    {6015, ControlKind::Label, "Green / Cb"},
    {6002, ControlKind::Edit, ""},
    {6003, ControlKind::Edit, ""},
    {6012, ControlKind::CheckBox, "Disable"},
    {6016, ControlKind::Label, "Blue / Cr"},
    {6004, ControlKind::Edit, ""},
    {6005, ControlKind::Edit, ""},
    {6013, ControlKind::CheckBox, "Disable"},
    {6006, ControlKind::CheckBox, "Setting/Test mode"},
    {6010, ControlKind::CheckBox, "Interlace mode"},
    {-1, ControlKind::GroupBox, "Filter mode"},
    {6007, ControlKind::RadioButton, "Square"},
    {6008, ControlKind::RadioButton, "Horizontal"},
    {6009, ControlKind::RadioButton, "Vertical"},
    {6018, ControlKind::CheckBox, "Enable MT"},
    {6017, ControlKind::PushButton, "Show Preview", 0, true},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(601, "KEVRA - Median Filter", kControls);
}  // namespace
