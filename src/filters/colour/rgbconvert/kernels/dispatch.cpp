/*
 * Chooses kernel sets from the processor's capability flags: the conversions come whole from one
 * level, while the chroma set starts plain and has members replaced as the flags allow.
 */
#include "filters/colour/rgbconvert/kernels/kernels.h"

namespace rgbconv {
namespace {

ChromaKernels SelectChroma(const CpuCaps& caps, bool deep) {
  const auto pick = [deep](const ChromaKernels& u8, const ChromaKernels& u16) -> const ChromaKernels& {
    return deep ? u16 : u8;
  };
  ChromaKernels k = pick(Chroma_u8_plain(), Chroma_u16_plain());
  const bool sse = caps.sse2 || caps.sse41;
  if (caps.avx) {
    k = pick(Chroma_u8_avx(), Chroma_u16_avx());
  } else if (sse) {
    const ChromaKernels& s = pick(Chroma_u8_sse2(), Chroma_u16_sse2());
    k.up422To444 = s.up422To444;
    k.up420To422 = s.up420To422;
    k.down422To420 = s.down422To420;
    // With SSE2 alone the 16-bit step stays plain, which floors: the pair 1, 2 gives 1 where the
    // vector form gives 2.
    if (!deep || caps.sse41) k.down444To422 = s.down444To422;
  }
  // Runs after the choice above, which can assign the whole set and would undo these two members.
  if (caps.avx2) {
    const ChromaKernels& v = pick(Chroma_u8_avx2(), Chroma_u16_avx2());
    k.up420To422 = v.up420To422;
    k.down422To420 = v.down422To420;
  }
  return k;
}

ConvertKernels SelectConvert(const CpuCaps& caps) {
  switch (caps.Best(CpuLevel::Avx2)) {
    case CpuLevel::Avx2: return Convert_avx2();
    case CpuLevel::Avx: return Convert_avx();
    case CpuLevel::Sse41: return Convert_sse41();
    case CpuLevel::Sse2: return Convert_sse2();
    case CpuLevel::Plain: break;
  }
  return Convert_plain();
}

}  // namespace

Kernels Select(const CpuCaps& caps, bool deep) { return {SelectConvert(caps), SelectChroma(caps, deep)}; }

}  // namespace rgbconv
