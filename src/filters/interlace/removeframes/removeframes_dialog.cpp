#include "filters/interlace/removeframes/removeframes_dialog.h"

namespace removeframes {

// Unsigned, as the edits hold them: a negative setting from a script shows as its
// unsigned value, and one typed above the signed range is refused by Start.
void RemoveFramesDialog::Show() {
  ShowNumber(kOffset, static_cast<uint32_t>(Live().offset));
  ShowNumber(kRemoved, static_cast<uint32_t>(Live().removed));
  ShowNumber(kPeriod, static_cast<uint32_t>(Live().period));
}

void RemoveFramesDialog::Read() {
  ReadNumber(kOffset, Live().offset);
  ReadNumber(kRemoved, Live().removed);
  ReadNumber(kPeriod, Live().period);
}

}  // namespace removeframes
