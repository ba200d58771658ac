#include "filters/interlace/crossconversion/kernels/kernels.h"

// Planar luma has one SIMD form, whose integer weights round differently from
// the tables; it stays the only form of its level.
CorrectGroupKernel SelectCorrectGroup(const CpuCaps& caps) {
  return caps.sse2 ? &CorrectGroup_u8_sse2 : &CorrectGroup_u8_plain;
}

CorrectGroupKernel SelectCorrectPacked(const CpuCaps& caps) {
  return caps.avx2 ? &CorrectPacked_u8_avx2 : caps.sse2 ? &CorrectPacked_u8_sse2 : &CorrectGroup_u8_plain;
}
