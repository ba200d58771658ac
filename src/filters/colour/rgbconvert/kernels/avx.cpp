/*
 * Instantiates the shared chroma steps with the 16-byte vector for 8-bit and 16-bit samples.
 */
#include "filters/colour/rgbconvert/kernels/chroma_simd.h"
#include "frame/kernels/vector128.h"

const rgbconv::ChromaKernels& rgbconv::Chroma_u8_avx() { return chroma::kSimd<uint8_t, simd::V128>; }
const rgbconv::ChromaKernels& rgbconv::Chroma_u16_avx() { return chroma::kSimd<uint16_t, simd::V128>; }
