// The job codes IVTC's band passes run under on the pool: a worker gets one
// from its slot, and the code says which pass of the running round it opens.
#pragma once

#include <cstdint>

// The job codes of IVTC's band passes (0: nothing; codes no pass issues do nothing).
namespace IVTCJob {
inline constexpr uint8_t Planar420ToRgb = 1;  // with the members Start picked
inline constexpr uint8_t YuyvToRgbSse2 = 4, YuyvToRgbPlain = 5, YuyvToRgbAvx = 56;
inline constexpr uint8_t UyvyToRgbSse2 = 8, UyvyToRgbPlain = 9, UyvyToRgbAvx = 57;
inline constexpr uint8_t ResampleHd = 10;
inline constexpr uint8_t CombIsse = 28, CombPlain = 29, CombSse2 = 54, CombAvx = 62;
inline constexpr uint8_t KeepPoints = 30, GrowPoints = 31;
inline constexpr uint8_t SumIsse = 32, SumPlain = 33, SumSse2 = 53, SumAvx = 61;
inline constexpr uint8_t SumHistogramIsse = 37, SumHistogramPlain = 38, SumHistogramSse2 = 52, SumHistogramAvx = 60;
inline constexpr uint8_t SadIssePairs = 34, SadIsseSingle = 35, SadPlain = 36, SadSse2 = 55, SadAvx = 63;
inline constexpr uint8_t Last = 63;
}  // namespace IVTCJob

// The job codes of the field blends and of smart deinterlacing.
namespace IVTCJob {
inline constexpr uint8_t TrilinearRgb32Plain = 11, TrilinearSse2 = 12, TrilinearMmx = 13, TrilinearAvx = 58;
inline constexpr uint8_t TrilinearYuyvPlain = 14, TrilinearYuyvLuma = 15, TrilinearUyvyPlain = 16,
                         TrilinearUyvyLuma = 17, TrilinearPlanePlain = 18;
inline constexpr uint8_t BilinearRgb32Plain = 19, BilinearIsseNarrow = 20, BilinearIsseWide = 21,
                         BilinearSse2 = 22, BilinearAvx = 59;
inline constexpr uint8_t BilinearYuyvPlain = 23, BilinearYuyvLuma = 24, BilinearUyvyPlain = 25,
                         BilinearUyvyLuma = 26, BilinearPlanePlain = 27;
inline constexpr uint8_t CombMapRgb32 = 39, CombMapYuyv = 40, CombMapUyvy = 41, CombMapPlane = 42;
inline constexpr uint8_t BlendCombBilinearIsse = 43, BlendCombTrilinearIsse = 44, BlendCombBilinearPlain = 45,
                         BlendCombTrilinearPlain = 46;
inline constexpr uint8_t ApplyMapRgb32 = 47, ApplyMapYuyv = 48, ApplyMapUyvy = 49, ApplyMapLuma = 50,
                         ApplyMapChroma = 51;
}  // namespace IVTCJob
