#include "filters/spatial/median/kernels/forms.h"
#include "frame/kernels/vector256.h"

namespace median {

// Split and merge are memory-bound: the AVX level's 16-byte forms serve here too.
const Kernels& Median_u8_avx2() {
  static const Kernels kAvx2 = [] {
    Kernels k = Median_u8_avx();
    k.band = &forms::FilterBand<forms::Bytes<simd::V256>>;
    return k;
  }();
  return kAvx2;
}

}  // namespace median
