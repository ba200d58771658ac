/*
 * Chooses the band kernel for a frame by trying the CPU levels from AVX2 downwards and ending at
 * the plain code.
 */
#include "filters/colour/autoyuy2/kernels/kernels.h"

namespace ay2 {
namespace {

struct Choice {
  BandKernel kernel;
  bool simd;
};

Choice Choose(const CpuCaps& caps, Output output, Mode mode, bool deep) {
  // A null kernel falls through to the next level: packed YUYV with AVX2 and AVX present gets the
  // AVX one.
  if (caps.avx2)
    if (BandKernel k = Kernel_avx2(output, mode, deep)) return {k, true};
  if (caps.avx)
    if (BandKernel k = Kernel_avx(output, mode, deep)) return {k, true};
  if (caps.sse2)
    if (BandKernel k = Kernel_sse2(output, mode, deep)) return {k, true};
  return {Kernel_plain(output, mode, deep), false};
}

}  // namespace

BandKernel SelectKernel(const CpuCaps& caps, Output output, Mode mode, bool deep) {
  return Choose(caps, output, mode, deep).kernel;
}

bool SelectsSimd(const CpuCaps& caps, Output output, Mode mode, bool deep) {
  return Choose(caps, output, mode, deep).simd;
}

}  // namespace ay2
