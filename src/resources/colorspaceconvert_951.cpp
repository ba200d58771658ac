// Dialog 951: ColorSpaceConvert.
#include "filters/colour/colorspaceconvert/colorspaceconvert_dialog.h"

namespace {
using ui::ControlKind;
using D = csc::ColorSpaceConvertDialog;
// Both sides reuse the same texts, such as "BT.709" and "Full Range YCbCr", so only the id tells
// an input control from an output one. Indexes 0 to 4 stand for the same matrix in kInputRadios
// and kOutputRadios (4 is BT.2020 in both), while index 5, "Auto", exists for the input alone.
// Reordering one side by itself would break that match.
const ui::ControlTemplate kControls[] = {
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
    {D::kShowPreview, ControlKind::PushButton, "Show Preview", 0, true},
    {D::kMt, ControlKind::CheckBox, "Enable MT"},
    {D::kInputFullRange, ControlKind::CheckBox, "Full Range YCbCr"},
    {D::kInputGroup, ControlKind::GroupBox, "Input"},
    {D::kInputRadios[0], ControlKind::RadioButton, "BT.709"},
    {D::kInputRadios[1], ControlKind::RadioButton, "BT.601"},
    {D::kInputRadios[2], ControlKind::RadioButton, "SMPTE 204M"},
    {D::kInputRadios[3], ControlKind::RadioButton, "FCC"},
    {D::kInputRadios[4], ControlKind::RadioButton, "BT.2020"},
    {D::kInputRadios[5], ControlKind::RadioButton, "Auto"},
    {D::kOutputFullRange, ControlKind::CheckBox, "Full Range YCbCr"},
    {D::kOutputGroup, ControlKind::GroupBox, "Output"},
    {D::kOutputRadios[0], ControlKind::RadioButton, "BT.709"},
    {D::kOutputRadios[1], ControlKind::RadioButton, "BT.601"},
    {D::kOutputRadios[2], ControlKind::RadioButton, "SMPTE 204M"},
    {D::kOutputRadios[3], ControlKind::RadioButton, "FCC"},
    {D::kOutputRadios[4], ControlKind::RadioButton, "BT.2020"},
};
// Has to come after kControls, which its constructor takes as an argument.
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - ColorSpaceConvert", kControls);
}  // namespace
