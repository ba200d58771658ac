// Dialog 351: AutoYUY2.
#include "filters/colour/autoyuy2/autoyuy2_dialog.h"

namespace {
using ui::ControlKind;
using D = autoyuy2::AutoYUY2Dialog;
// The threshold's label has an id of its own, unlike a -1 label, so it can be addressed separately
// from its edit box. The radio buttons form two choices, three output formats and four modes, each
// listed after its group box. Show Preview alone sets the last two fields; the other rows keep
// their defaults.
const ui::ControlTemplate kControls[] = {
    {D::kOutputGroup, ControlKind::GroupBox, "Output format"},
    {D::kYuy2, ControlKind::RadioButton, "YUY2"},
    {D::kUyvy, ControlKind::RadioButton, "UYVY"},
    {D::kPlanar, ControlKind::RadioButton, "Planar 4:2:2"},
    {D::kModeGroup, ControlKind::GroupBox, "Convert mode"},
    {D::kProgressive, ControlKind::RadioButton, "Progressive"},
    {D::kInterlaced, ControlKind::RadioButton, "Interlaced"},
    {D::kAutomatic, ControlKind::RadioButton, "Automatic"},
    {D::kTest, ControlKind::RadioButton, "Test"},
    {D::kMt, ControlKind::CheckBox, "Enable MT"},
    {D::kThreshold, ControlKind::Edit, ""},
    {D::kThresholdLabel, ControlKind::Label, "Threshold"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {D::kShowPreview, ControlKind::PushButton, "Show Preview", 0, true},
};
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - AutoYUY2", kControls);
}  // namespace
