#include "filters/interlace/crossconversion/crossconversion_dialog.h"

namespace ccc {

void CrossConversionCorrectionDialog::Show() { ShowNumber(kPhase, Live().phase); }

// The low byte of what was typed, then limited to the last phase: 261 gives 5, 256 gives 0.
bool CrossConversionCorrectionDialog::ReadPhase() {
  ReadNumber(kPhase, Live().phase);
  if (Live().phase > kMaxCrossConversionPhase) Live().phase = kMaxCrossConversionPhase;
  return true;
}

}  // namespace ccc
