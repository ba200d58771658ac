/*
 * Picks the AVX2 row kernel where the CPU levels allow, otherwise the plain one.
 */
#include "filters/spatial/widescreen/kernels/kernels.h"

namespace widescreen {

KeepBrightFn Select(const CpuCaps& caps) {
  return caps.Best(CpuLevel::Avx2) == CpuLevel::Avx2 ? &KeepBright_u8_avx2 : &KeepBright_u8_plain;
}

}  // namespace widescreen
