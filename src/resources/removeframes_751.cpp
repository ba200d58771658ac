// Dialog 751: RemoveFrames.
#include "filters/interlace/removeframes/removeframes_dialog.h"

namespace {
using ui::ControlKind;
using D = removeframes::RemoveFramesDialog;
// The three captions share the id -1, so code can reach only the edit fields and the two buttons
// by a distinct id. Each caption is listed just before the field it describes.
const ui::ControlTemplate kControls[] = {
    {-1, ControlKind::Label, "Offset"},
    {D::kOffset, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Frames removed"},
    {D::kRemoved, ControlKind::Edit, ""},
    {-1, ControlKind::Label, "Frames period"},
    {D::kPeriod, ControlKind::Edit, ""},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(D::kTemplate, "KEVRA - Remove Frames", kControls);
}  // namespace
