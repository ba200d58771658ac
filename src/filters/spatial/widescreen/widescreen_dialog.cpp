#include "filters/spatial/widescreen/widescreen_dialog.h"

namespace widescreen {

void WideScreenDialog::Show() {
  ShowNumber(kTop, Live().top);
  ShowNumber(kBottom, Live().bottom);
}

// The low 16 bits of what was typed.
void WideScreenDialog::Read() {
  ReadNumber(kTop, Live().top);
  ReadNumber(kBottom, Live().bottom);
}

}  // namespace widescreen
