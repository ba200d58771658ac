// Dialog 111: Cross-Conversion Correction.
#include "filters/interlace/crossconversion/crossconversion_dialog.h"

namespace {
using ui::ControlKind;
using D = ccc::CrossConversionCorrectionDialog;
// The phase label has an id of its own, so code can address it separately from the edit field,
// whose text starts out empty.
const ui::ControlTemplate kControls[] = {
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
    {D::kShowPreview, ControlKind::PushButton, "Show Preview", 0, true},
    {D::kPhase, ControlKind::Edit, ""},
    {D::kPhaseLabel, ControlKind::Label, "Phase"},
};
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - Cross-Conversion Correction", kControls);
}  // namespace
