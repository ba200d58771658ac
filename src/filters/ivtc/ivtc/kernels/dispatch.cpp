#include "filters/ivtc/ivtc/kernels/kernels.h"

namespace ivtc {

// A byte a pixel and at least four more, in whole words.
int64_t CombMapStride(int32_t width) { return ((width + 3) & ~3) + 4; }

}  // namespace ivtc
