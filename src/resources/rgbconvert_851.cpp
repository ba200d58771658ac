// Dialog 851: RGBConvert.
#include "filters/colour/rgbconvert/rgbconvert_dialog.h"

namespace {
using ui::ControlKind;
using D = rgbconv::RGBConvertDialog;
// Two runs of ids are counted up from a named first button: BT.2020 is kBt709 + 4 and YV12 is
// kYv24 + 3. No other control may use an id inside either run, and the order of the texts has to
// agree with any code that turns an id back into an offset from the first button.
const ui::ControlTemplate kControls[] = {
    {D::kMatrixGroup, ControlKind::GroupBox, "Color Matrix"},
    {D::kBt709, ControlKind::RadioButton, "BT.709"},
    {D::kBt709 + 1, ControlKind::RadioButton, "BT.601"},
    {D::kBt709 + 2, ControlKind::RadioButton, "SMPTE 204M"},
    {D::kBt709 + 3, ControlKind::RadioButton, "FCC"},
    {D::kBt709 + 4, ControlKind::RadioButton, "BT.2020"},
    {D::kOutputGroup, ControlKind::GroupBox, "Output"},
    {D::kYv24, ControlKind::RadioButton, "YV24"},
    {D::kYv24 + 1, ControlKind::RadioButton, "YV16"},
    {D::kYv24 + 2, ControlKind::RadioButton, "YUY2"},
    {D::kYv24 + 3, ControlKind::RadioButton, "YV12"},
    {D::kFullRange, ControlKind::CheckBox, "Full Range YCbCr"},
    {D::kAutoDetect, ControlKind::CheckBox, "Autodetect"},
    {D::kMt, ControlKind::CheckBox, "Enable MT"},
    {D::kShowPreview, ControlKind::PushButton, "Show Preview", 0, true},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - RGBConvert", kControls);
}  // namespace
