// Dialog 201: Deinterlace.
#include "filters/interlace/deinterlace/deinterlace_dialog.h"

namespace {
using ui::ControlKind;
using D = deint::DeinterlaceDialog;
// No radio row carries a fourth value that ties buttons together, so the row order is the only
// grouping shown here: three mode buttons after the first group box, two field buttons after the
// second.
const ui::ControlTemplate kControls[] = {
    {D::kModeGroup, ControlKind::GroupBox, "Deinterlace mode"},
    {D::kBilinear, ControlKind::RadioButton, "Blend fields (Bilinear)"},
    {D::kTrilinear, ControlKind::RadioButton, "Blend fields (Trilinear)"},
    {D::kInterpolate, ControlKind::RadioButton, "Interpolate"},
    {D::kDiscardGroup, ControlKind::GroupBox, "Discard"},
    {D::kTopField, ControlKind::RadioButton, "Top field"},
    {D::kBottomField, ControlKind::RadioButton, "Bottom field"},
    {D::kFileMode, ControlKind::CheckBox, "File mode"},
    {D::kPath, ControlKind::Edit, ""},
    {D::kBrowse, ControlKind::PushButton, "Browse"},
    {D::kMt, ControlKind::CheckBox, "Enable MT"},
    {D::kShowPreview, ControlKind::PushButton, "Show Preview", 0, true},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
// The array's length is deduced from its rows, so a control can be added without changing a count
// here.
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - Deinterlace", kControls);
}  // namespace
