#include "filters/colour/rgbconvert/kernels/chroma_simd.h"
#include "frame/kernels/vector256.h"

const rgbconv::ChromaKernels& rgbconv::Chroma_u8_avx2() { return chroma::kSimd<uint8_t, simd::V256>; }
const rgbconv::ChromaKernels& rgbconv::Chroma_u16_avx2() { return chroma::kSimd<uint16_t, simd::V256>; }
