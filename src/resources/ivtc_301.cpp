// Dialog 301: IVTC.
#include "filters/ivtc/ivtc/ivtc_dialog.h"

namespace {
using ui::ControlKind;
using D = ivtc::IVTCDialog;
// The id -1 marks captions that code has no need to find one by one; six rows share it, so it
// cannot pick out a single control. "Output filter" does have its own id and can be addressed
// alone. In the last group box the fourth value splits four radio buttons into two pairs, each
// named after its first button: Smart and Standard carry kSmart, Bilinear and Trilinear carry
// kBilinear. A button added to either pair needs that pair's value.
const ui::ControlTemplate kControls[] = {
    {-1, ControlKind::GroupBox, "Output"},
    {D::kProgressive, ControlKind::RadioButton, "Progressive"},
    {D::kStableTelecine, ControlKind::RadioButton, "Stable telecine (Offset 2)"},
    {D::kOutputFiltering, ControlKind::CheckBox, "Output filtering"},
    {D::kYOnly, ControlKind::CheckBox, "Y Only"},
    {-1, ControlKind::GroupBox, "Thresholds"},
    {-1, ControlKind::Label, "Telecine"},
    {D::kTelecineThreshold, ControlKind::Edit, ""},
    {D::kOutputFilterLabel, ControlKind::Label, "Output filter"},
    {D::kOutputFilterThreshold, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Deinterlace"},
    {D::kDeinterlaceThreshold, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Lines removed (field)"},
    {D::kLinesRemoved, ControlKind::Edit, ""},
    {D::kInvertPolarity, ControlKind::CheckBox, "Invert polarity"},
    {D::kStableSequence, ControlKind::CheckBox, "Stable sequence mode"},
    {D::kBlendAnime, ControlKind::CheckBox, "Blend anime mode"},
    {D::kDisableZeroMode, ControlKind::CheckBox, "Disable zero mode"},
    {-1, ControlKind::GroupBox, "Deinterlace"},
    {D::kDisableDeinterlace, ControlKind::CheckBox, "Disable deinterlace"},
    {D::kSmart, ControlKind::RadioButton, "Smart", D::kSmart},
    {D::kStandard, ControlKind::RadioButton, "Standard", D::kSmart},
    {D::kBilinear, ControlKind::RadioButton, "Bilinear", D::kBilinear},
    {D::kTrilinear, ControlKind::RadioButton, "Trilinear", D::kBilinear},
    {D::kDisableMapFiltering, ControlKind::CheckBox, "Disable motion map filtering"},
    {D::kManualMode, ControlKind::CheckBox, "Manual Mode"},
    {D::kPath, ControlKind::Edit, ""},
    {D::kBrowse, ControlKind::PushButton, "Browse"},
    {D::kMt, ControlKind::CheckBox, "Enable MT"},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
// The text "Deinterlace" belongs to both a label and a group box above, so it does not identify a
// control.
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - IVTC Filter", kControls);
}  // namespace
