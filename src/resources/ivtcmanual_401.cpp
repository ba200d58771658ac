// Dialog 401: IVTC Manual.
#include "filters/ivtc/ivtcmanual/ivtcmanual_dialog.h"

namespace {
using ui::ControlKind;
using D = ivtcmanual::IVTCManualDialog;
// The two output buttons have separately named ids, so nothing in this table depends on their
// values being consecutive. The path field's template text is empty, so a path appears only once
// something sets it or the user types one.
const ui::ControlTemplate kControls[] = {
    {D::kPath, ControlKind::Edit, ""},
    {D::kBrowse, ControlKind::PushButton, "Browse"},
    {D::kInvertPolarity, ControlKind::CheckBox, "Invert polarity"},
    {D::kOutputGroup, ControlKind::GroupBox, "Output"},
    {D::kProgressive, ControlKind::RadioButton, "Progressive"},
    {D::kStableTelecine, ControlKind::RadioButton, "Stable telecine (offset=2)"},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - IVTC Manual", kControls);
}  // namespace
