// Dialog 301: IVTC.
#include "platform/dialog.h"

namespace {
using ui::ControlKind;
const ui::ControlTemplate kControls[] = {
    {-1, ControlKind::GroupBox, "Output"},
    {3000, ControlKind::RadioButton, "Progressive"},
    {3001, ControlKind::RadioButton, "Stable telecine (Offset 2)"},
    {3002, ControlKind::CheckBox, "Output filtering"},
    {3023, ControlKind::CheckBox, "Y Only"},
    {-1, ControlKind::GroupBox, "Thresholds"},
    {-1, ControlKind::Label, "Telecine"},
    {3003, ControlKind::Edit, ""},
    {3004, ControlKind::Label, "Output filter"},
    {3005, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Deinterlace"},
    {3014, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Lines removed (field)"},
    {3006, ControlKind::Edit, ""},
    {3007, ControlKind::CheckBox, "Invert polarity"},
    {3008, ControlKind::CheckBox, "Stable sequence mode"},
    {3013, ControlKind::CheckBox, "Blend anime mode"},
    {3015, ControlKind::CheckBox, "Disable zero mode"},
    {-1, ControlKind::GroupBox, "Deinterlace"},
    {3009, ControlKind::CheckBox, "Disable deinterlace"},
    {3010, ControlKind::RadioButton, "Smart", 3010},
    {3011, ControlKind::RadioButton, "Standard", 3010},
    {3018, ControlKind::RadioButton, "Bilinear", 3018},
    {3019, ControlKind::RadioButton, "Trilinear", 3018},
    {3016, ControlKind::CheckBox, "Disable motion map filtering"},
    {3017, ControlKind::CheckBox, "Manual Mode"},
    {3021, ControlKind::Edit, ""},
    {3022, ControlKind::PushButton, "Browse"},
    {3024, ControlKind::CheckBox, "Enable MT"},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(301, "KEVRA - IVTC Filter", kControls);
}  // namespace
