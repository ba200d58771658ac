#include "filters/spatial/addborder/addborder_dialog.h"

namespace border {

// Unsigned, as the edits hold them: a border typed above the signed range
// reaches the record as a negative one, which the negotiation refuses.
void AddBorderDialog::Show() {
  ShowNumber(kTop, static_cast<uint32_t>(Live().top));
  ShowNumber(kRight, static_cast<uint32_t>(Live().right));
  ShowNumber(kLeft, static_cast<uint32_t>(Live().left));
  ShowNumber(kBottom, static_cast<uint32_t>(Live().bottom));
  ShowNumber(kRed, Live().red);
  ShowNumber(kGreen, Live().green);
  ShowNumber(kBlue, Live().blue);
}

// Colours keep the low byte of what was typed.
void AddBorderDialog::Read() {
  ReadNumber(kTop, Live().top);
  ReadNumber(kRight, Live().right);
  ReadNumber(kLeft, Live().left);
  ReadNumber(kBottom, Live().bottom);
  ReadNumber(kRed, Live().red);
  ReadNumber(kGreen, Live().green);
  ReadNumber(kBlue, Live().blue);
}

}  // namespace border
