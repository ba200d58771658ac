/*
 * Hands out the kernel sets of the 128-bit vector level, each as a reference to one shared
 * constant object.
 */
#include "filters/colour/rgbconvert/kernels/chroma_simd.h"
#include "filters/colour/rgbconvert/kernels/convert_simd.h"
#include "frame/kernels/vector128.h"

const rgbconv::ChromaKernels& rgbconv::Chroma_u8_sse2() { return chroma::kSimd<uint8_t, simd::V128>; }
const rgbconv::ChromaKernels& rgbconv::Chroma_u16_sse2() { return chroma::kSimd<uint16_t, simd::V128>; }

const rgbconv::ConvertKernels& rgbconv::Convert_sse2() {
  using F = convert::Forms<simd::Lanes32x4>;
  using F16 = convert::Forms16<simd::V128, simd::Pixels128, simd::Lanes32x4>;
  // The initialisers follow the field order of ConvertKernels. The three deep slots hold the plain
  // routines, so Start counts deep work as vector only with AVX2.
  static const ConvertKernels k = {F16::RgbTo444,    F16::Yuv444ToRgb, Convert_plain().rgbTo444Deep,
                                   Convert_plain().yuv444ToRgbDeep, F::RgbToYuy2,   Convert_plain().rgbToYuy2Deep};
  return k;
}
