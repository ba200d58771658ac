// Dialog 551: ChromaShift.
#include "platform/dialog.h"

namespace {
using ui::ControlKind;
const ui::ControlTemplate kControls[] = {
    {5055, ControlKind::CheckBox, "Enable Cb Shift"},
    {5051, ControlKind::Edit, ""},
    {5056, ControlKind::Label, "Pixels"},
    {5054, ControlKind::GroupBox, "Shift"},
    {5052, ControlKind::RadioButton, "Left"},
    {5053, ControlKind::RadioButton, "Right"},
    {5061, ControlKind::CheckBox, "Enable Cr Shift"},
    {5057, ControlKind::Edit, ""},
    {5062, ControlKind::Label, "Pixels"},
    {5060, ControlKind::GroupBox, "Shift"},
    {5058, ControlKind::RadioButton, "Left"},
    {5059, ControlKind::RadioButton, "Right"},
    {5067, ControlKind::CheckBox, "Enable Cb Shift"},
    {5063, ControlKind::Edit, ""},
    {5068, ControlKind::Label, "Pixels"},
    {5066, ControlKind::GroupBox, "Shift"},
    {5064, ControlKind::RadioButton, "Up"},
    {5065, ControlKind::RadioButton, "Down"},
    {5073, ControlKind::CheckBox, "Enable Cr Shift"},
    {5069, ControlKind::Edit, ""},
    {5074, ControlKind::Label, "Pixels"},
    {5072, ControlKind::GroupBox, "Shift"},
    {5070, ControlKind::RadioButton, "Up"},
    {5071, ControlKind::RadioButton, "Down"},
    {5075, ControlKind::PushButton, "Show Preview", 0, true},
    {ui::IDOK, ControlKind::DefaultPushButton, "OK"},
    {ui::IDCANCEL, ControlKind::PushButton, "Cancel"},
};
const ui::TemplateFile kDialog(551, "KEVRA - Chroma Shift", kControls);
}  // namespace
