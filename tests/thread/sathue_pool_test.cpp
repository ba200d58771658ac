// Sat/Hue/Bright/Contr over the worker pools gives the one-band output, byte
// for byte: every layout and each kind of pass, odd heights among them.
#include <gtest/gtest.h>

#include <vector>

#include "filters/colour/sathue/sathue_filter.h"
#include "frame/entries.h"
#include "pool_support.h"

extern FilterDefinitionBlock gSatHueBrightContrDefinition;

namespace {

using SatHuePooled = pooltest::PooledAgainstSingle;
using S = std::vector<khost::ScriptValue>;

// sat, hue, bright, contrast, black and white, full range, range mode, matrix, then MT and automatic.
S With(const S& settings, int mt) {
  S s = settings;
  s.insert(s.end(), {mt, 0});
  return s;
}

TEST_F(SatHuePooled, BandsGiveTheOneBandOutput) {
  const struct {
    int32_t format;
    S settings;
  } cases[] = {
      {8, {30, 0, 10, 20, 0, 0, 1, 1}},  {8, {0, 0, -5, 30, 1, 0, 1, 1}},  {10, {30, 0, 10, 20, 0, 0, 1, 1}},
      {11, {0, 0, 10, 0, 1, 0, 1, 1}},   {9, {0, 0, 10, 20, 0, 0, 1, 1}},  {15, {30, 0, 10, 20, 0, 0, 1, 1}},
      {15, {0, 45, 10, 0, 0, 0, 1, 1}},  {17, {-20, 0, 0, 0, 0, 1, 1, 1}}, {16, {0, -90, 0, 0, 0, 0, 1, 1}},
      {13, {0, 0, 5, 0, 1, 0, 1, 1}},    {47, {40, 0, 0, 0, 0, 0, 1, 1}},
  };
  for (int threads : {3, 12}) {
    pooltest::PrivateInstance pooled(threads, &gSatHueBrightContrDefinition.record);
    for (const auto& c : cases) {
      for (int32_t h : {100, 483}) {
        if (h % 2 && c.format >= 45) continue;  // interlaced 4:2:0 needs whole field pairs
        const uint32_t seed = static_cast<uint32_t>(c.format + h);
        EXPECT_EQ("", Compare(pooled, With(c.settings, 1), With(c.settings, 0), c.format, 37, h, seed))
            << "format " << c.format << " h " << h << " threads " << threads;
        EXPECT_GE(pooled.Filter<sathue::SatHueBrightContrFilter>().Bands(), 2) << c.format << " h " << h;
      }
    }
  }
}

}  // namespace
