// Planar rows in 32-byte vectors; packed rows have no AVX2 kernels and run the AVX ones.
#include "frame/kernels/upsample420/walks.h"
#include "frame/kernels/vector256.h"

namespace upsample420 {
namespace {
constexpr UpsampleKernels k256 = walks::LevelKernels<walks::VectorBlend<simd::V256>, false>();
}  // namespace

const UpsampleKernels& Upsample_avx2() { return k256; }

}  // namespace upsample420
