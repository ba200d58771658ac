// Dialog 601: Median.
#include "filters/spatial/median/median_dialog.h"

namespace {
using ui::ControlKind;
using D = median::MedianDialog;
// Each channel has the same four controls: label, radius, threshold and disable box. The three
// boxes all read "Disable", so the id is what ties one to its channel. Channel labels have their
// own ids and can be addressed singly, unlike the two column headings and the group box, which
// share -1. Each label names an RGB and a YCbCr component, because one row of controls serves
// either kind of picture.
const ui::ControlTemplate kControls[] = {
    {-1, ControlKind::Label, "Filter Size"},
    {-1, ControlKind::Label, "Threshold"},
    {D::kLabelY, ControlKind::Label, "Red / Y"},
    {D::kRadiusY, ControlKind::Edit, ""},
    {D::kThresholdY, ControlKind::Edit, ""},
    {D::kDisableY, ControlKind::CheckBox, "Disable"},
    {D::kLabelCb, ControlKind::Label, "Green / Cb"},
    {D::kRadiusCb, ControlKind::Edit, ""},
    {D::kThresholdCb, ControlKind::Edit, ""},
    {D::kDisableCb, ControlKind::CheckBox, "Disable"},
    {D::kLabelCr, ControlKind::Label, "Blue / Cr"},
    {D::kRadiusCr, ControlKind::Edit, ""},
    {D::kThresholdCr, ControlKind::Edit, ""},
    {D::kDisableCr, ControlKind::CheckBox, "Disable"},
    {D::kTest, ControlKind::CheckBox, "Setting/Test mode"},
    {D::kInterlace, ControlKind::CheckBox, "Interlace mode"},
    {-1, ControlKind::GroupBox, "Filter mode"},
    {D::kSquare, ControlKind::RadioButton, "Square"},
    {D::kHorizontal, ControlKind::RadioButton, "Horizontal"},
    {D::kVertical, ControlKind::RadioButton, "Vertical"},
    {D::kMt, ControlKind::CheckBox, "Enable MT"},
    {D::kShowPreview, ControlKind::PushButton, "Show Preview", 0, true},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - Median Filter", kControls);
}  // namespace
