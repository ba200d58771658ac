#include "filters/ivtc/ivtc/ivtc_kernel_table.h"

#include "filters/ivtc/ivtc/ivtc_jobs.h"

namespace ivtc {

namespace {

// An instruction set's members as the analysis takes them, and the codes of their passes.
struct MemberSet {
  bool present;
  bool vector;  // its comb, sum and SAD members need whole steps of pixels
  LevelKernels kernels;
  Planar420ToRgbFn streamed;
  ResampleHdFn resample;
  const MapFilterKernels* mapFilter;
  uint8_t yuyv, uyvy, comb, sum, sumHistogram, sad;
};

}  // namespace

KernelTable PickKernelTable(const CpuCaps& caps, int32_t width) {
  namespace J = IVTCJob;
  const bool avx2 = caps.avx && caps.avx2;
  LevelKernels isse = Kernels_isse();
  if (width % 2 != 0) isse.fieldSad = isse.fieldSadSingle;
  const MemberSet sets[] = {
      {caps.avx, true, avx2 ? Kernels_avx2() : Kernels_avx(),
       avx2 ? Planar420ToRgbStreamed_avx2() : Planar420ToRgbStreamed_avx(), ResampleHd_avx(), &MapFilter_avx(),
       J::YuyvToRgbAvx, J::UyvyToRgbAvx, J::CombAvx, J::SumAvx, J::SumHistogramAvx, J::SadAvx},
      {caps.sse2, true, Kernels_sse2(), Planar420ToRgbStreamed_sse2(), ResampleHd_sse2(), &MapFilter_sse2(),
       J::YuyvToRgbSse2, J::UyvyToRgbSse2, J::CombSse2, J::SumSse2, J::SumHistogramSse2, J::SadSse2},
      {caps.integerSse, false, isse, nullptr, nullptr, nullptr, J::YuyvToRgbPlain, J::UyvyToRgbPlain, J::CombIsse,
       J::SumIsse, J::SumHistogramIsse, width % 2 == 0 ? J::SadIssePairs : J::SadIsseSingle},
      {true, false, Kernels_plain(), Kernels_plain().planar420ToRgb, &ResampleHd, &MapFilter_plain(),
       J::YuyvToRgbPlain, J::UyvyToRgbPlain, J::CombPlain, J::SumPlain, J::SumHistogramPlain, J::SadPlain}};
  // The first set present that has the member and, for a vector set, whole steps of `step` pixels.
  const auto pick = [&](bool has(const MemberSet&), int32_t step) -> const MemberSet& {
    for (const MemberSet& s : sets)
      if (s.present && has(s) && (!s.vector || width % step == 0)) return s;
    return sets[3];
  };
  const MemberSet& packed = pick([](const MemberSet& s) { return s.kernels.yuyvToRgb != nullptr; }, 1);
  const MemberSet& comb = pick([](const MemberSet& s) { return s.kernels.combDifference != nullptr; }, 2);
  const MemberSet& sums = pick([](const MemberSet& s) { return s.kernels.mapSum != nullptr; }, 4);
  const MemberSet& sad = pick([](const MemberSet& s) { return s.kernels.fieldSad != nullptr; }, 4);

  KernelTable t{};
  t.width = width;
  t.yuyvToRgb = {packed.kernels.yuyvToRgb, packed.yuyv};
  t.uyvyToRgb = {packed.kernels.uyvyToRgb, packed.uyvy};
  t.planar420ToRgb = packed.kernels.planar420ToRgb;
  t.planar420ToRgbStreamed = packed.streamed;
  t.resampleHd = packed.resample;
  t.mapFilter = *packed.mapFilter;
  t.comb = {comb.kernels.combDifference, comb.comb};
  t.sum = {sums.kernels.mapSum, sums.sum};
  t.sumHistogram = {sums.kernels.mapSumHistogram, sums.sumHistogram};
  t.sad = {sad.kernels.fieldSad, sad.sad};
  return t;
}

}  // namespace ivtc
