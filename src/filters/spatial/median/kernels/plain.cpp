/*
 * Fills the plain level's kernel table from the shared forms, instantiated on Lane.
 */
#include "filters/spatial/median/kernels/forms.h"

namespace median {

const Kernels& Median_u8_plain() {
  static constexpr Kernels kPlain = {&forms::FilterBand<forms::Lane>, &forms::SplitXrgbPlain, &forms::MergeXrgbPlain};
  return kPlain;
}

}  // namespace median
