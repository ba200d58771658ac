/*
 * Picks kernels by CPU level; the XRGB pair also depends on which arithmetic the conversion tables
 * allow.
 */
#include "filters/spatial/chromashift/kernels/kernels.h"

namespace cshift {
namespace {

PackedKernels SelectPacked(const CpuCaps& caps) {
  const packed422::SplitMerge both = packed422::SelectSplitMerge(caps);
  switch (caps.Best(CpuLevel::Avx2)) {
    case CpuLevel::Avx2:
      return {both.split, both.merge, &MovePackedAcross_u8_avx2};
    case CpuLevel::Avx:
    case CpuLevel::Sse41:
    case CpuLevel::Sse2:
      return {both.split, both.merge, &MovePackedAcross_u8_sse2};
    case CpuLevel::Plain:
      break;
  }
  // Split and merge are still set here, but the across mover is null, so test it before calling.
  return {both.split, both.merge, nullptr};
}

XrgbKernels SelectXrgb(const CpuCaps& caps, const ConversionTables& tables) {
  if (tables.form16Exact) {
    switch (caps.Best(CpuLevel::Avx2)) {
      case CpuLevel::Avx2:
        // The AVX2 unpacker multiplies by R's and G's factors as signed bytes, so tables that rule
        // this out drop to the SSE2 pair.
        if (tables.bytePairs) return {&UnpackXrgb16_u8_avx2, &PackXrgb16_u8_avx2};
        [[fallthrough]];
      case CpuLevel::Avx:
      case CpuLevel::Sse41:
      case CpuLevel::Sse2:
        return {&UnpackXrgb16_u8_sse2, &PackXrgb16_u8_sse2};
      case CpuLevel::Plain:
        break;
    }
  }
  // Reached even on an AVX2 CPU when the tables' 16-bit forms are not exact.
  return {&UnpackXrgb_u8_plain, &PackXrgb_u8_plain};
}

}  // namespace

Kernels Select(const CpuCaps& caps, const ConversionTables& tables) {
  return {SelectPacked(caps), SelectXrgb(caps, tables)};
}

}  // namespace cshift
