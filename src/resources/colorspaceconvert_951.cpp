// Dialog 951: ColorSpaceConvert.
#include "platform/dialog.h"

namespace {
using ui::ControlKind;
const ui::ControlTemplate kControls[] = {
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
    {9058, ControlKind::PushButton, "Show Preview", 0, true},
    {9067, ControlKind::CheckBox, "Enable MT"},
    {9057, ControlKind::CheckBox, "Full Range YCbCr"},
    {9059, ControlKind::GroupBox, "Input"},
    {9051, ControlKind::RadioButton, "BT.709"},
    {9052, ControlKind::RadioButton, "BT.601"},
    {9053, ControlKind::RadioButton, "SMPTE 204M"},
    {9054, ControlKind::RadioButton, "FCC"},
    {9055, ControlKind::RadioButton, "BT.2020"},
    {9056, ControlKind::RadioButton, "Auto"},
    {9065, ControlKind::CheckBox, "Full Range YCbCr"},
    {9066, ControlKind::GroupBox, "Output"},
    {9060, ControlKind::RadioButton, "BT.709"},
    {9061, ControlKind::RadioButton, "BT.601"},
    {9062, ControlKind::RadioButton, "SMPTE 204M"},
    {9063, ControlKind::RadioButton, "FCC"},
    {9064, ControlKind::RadioButton, "BT.2020"},
};
const ui::TemplateFile kDialog(951, "KEVRA - ColorSpaceConvert", kControls);
}  // namespace
