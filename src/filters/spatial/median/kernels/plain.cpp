#include "filters/spatial/median/kernels/forms.h"

namespace median {

const Kernels& Median_u8_plain() {
  static constexpr Kernels kPlain = {&forms::FilterBand<forms::Lane>,
                                     {&forms::SplitXrgbPlain, &forms::Split422Plain<0>, &forms::Split422Plain<1>},
                                     {&forms::MergeXrgbPlain, &forms::Merge422Plain<0>, &forms::Merge422Plain<1>}};
  return kPlain;
}

}  // namespace median
