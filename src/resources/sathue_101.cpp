// Dialog 101: Sat/Hue/Bright/Contr.
#include "filters/colour/sathue/sathue_dialog.h"

namespace {
using ui::ControlKind;
using D = sathue::SatHueBrightContrDialog;
// Two texts need care when edited. "\xB0" is a single byte, the degree sign in Latin-1 and
// Windows-1252, and it stands last because a hex escape swallows every hex digit that follows it.
// A doubled ampersand is the Windows way to show one "&"; a single one would underline the next
// character as a shortcut key. The matrix and range buttons each have a named id, so they need not
// be consecutive.
const ui::ControlTemplate kControls[] = {
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
    {D::kShowPreview, ControlKind::PushButton, "Show Preview", 0, true},
    {D::kSaturationLabel, ControlKind::Label, "Saturation (+/-)%"},
    {D::kSaturation, ControlKind::Edit, ""},
    {D::kHueLabel, ControlKind::Label, "Hue (+/-) \xB0"},
    {D::kHue, ControlKind::Edit, ""},
    {D::kBrightnessLabel, ControlKind::Label, "Brightness (+/-)"},
    {D::kBrightness, ControlKind::Edit, ""},
    {D::kContrastLabel, ControlKind::Label, "Contrast (+/-)%"},
    {D::kContrast, ControlKind::Edit, ""},
    {D::kMt, ControlKind::CheckBox, "Enable MT"},
    {D::kBlackWhite, ControlKind::CheckBox, "Black && White Mode"},
    {D::kFullRange, ControlKind::CheckBox, "Full range mode"},
    {D::kAutomatic, ControlKind::CheckBox, "Automatic mode"},
    {D::kRangeGroup, ControlKind::GroupBox, "0 to 255 Mode"},
    {D::kRangeInput, ControlKind::RadioButton, "Input"},
    {D::kRangeOutput, ControlKind::RadioButton, "Output"},
    {D::kRangeBoth, ControlKind::RadioButton, "Input && Output"},
    {D::kMatrixGroup, ControlKind::GroupBox, "Color Space"},
    {D::kBt709, ControlKind::RadioButton, "BT.709"},
    {D::kBt601, ControlKind::RadioButton, "BT.601"},
    {D::kSmpte240M, ControlKind::RadioButton, "SMPTE 204M"},
    {D::kFcc, ControlKind::RadioButton, "FCC"},
    {D::kBt2020, ControlKind::RadioButton, "BT.2020"},
};
// Each doubled backslash is one backslash in the title.
const ui::TemplateFile kDialog(D::kTemplate, "Saturation\\Hue\\Brightness\\Contrast", kControls);
}  // namespace
