/*
 * Fills test frames with repeatable bytes and finds the CPU levels tests can run. Random frames
 * draw from one generator across their planes, while coded frames derive each row's value from its
 * position. The level list is probed once and shared by later callers.
 */
#include "test_images.h"

#include <cstring>

#include "khost/host.h"

namespace kevra_test {

// The bound is inclusive: 255 takes the remainder by 256, so the low byte of each draw is kept.
void Rng::Fill(uint8_t* p, size_t n, uint32_t maxValue) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint8_t>(Next() % (maxValue + 1));
}

void Rng::Fill16(uint16_t* p, size_t n, uint32_t maxValue) {
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<uint16_t>(Next() % (maxValue + 1));
}

void FillSeeded(khost::Image& image, uint64_t seed) {
  // The generator runs on from plane to plane and skips padding, so a different pitch leaves the
  // samples unchanged.
  Rng rng(seed * 0x2545F4914F6CDD1Dull + 1);
  for (int p = 0; p < image.PlaneCount(); ++p)
    for (int32_t y = 0; y < image.Shape(p).rows; ++y)
      rng.Fill(image.Row(p, y), static_cast<size_t>(image.Shape(p).rowBytes));
}

khost::Image SeededImage(int32_t width, int32_t height, int32_t format, uint64_t seed, khost::LayoutOptions layout) {
  khost::Image image(width, height, format, layout);
  FillSeeded(image, seed);
  return image;
}

// Codes wrap at 256: frame 1, row 20, plane 2 gives 29 + 60 + 202 = 291, stored as 35.
khost::Image CodedImage(int32_t width, int32_t height, int32_t format, int frame, khost::LayoutOptions layout) {
  khost::Image image(width, height, format, layout);
  for (int p = 0; p < image.PlaneCount(); ++p)
    for (int32_t y = 0; y < image.Shape(p).rows; ++y)
      std::memset(image.Row(p, y), RowCode(frame, y, p), static_cast<size_t>(image.Shape(p).rowBytes));
  return image;
}

const std::vector<CpuLevelInfo>& CpuLevels() {
  static const std::vector<CpuLevelInfo> levels = [] {
    std::vector<CpuLevelInfo> found;
    // Ascending order here keeps plain first; the zero flags are replaced in the loop.
    const CpuLevelInfo all[] = {{"plain", CpuLevel::Plain, 0},
                                {"sse2", CpuLevel::Sse2, 0},
                                {"sse41", CpuLevel::Sse41, 0},
                                {"avx", CpuLevel::Avx, 0},
                                {"avx2", CpuLevel::Avx2, 0}};
    for (CpuLevelInfo l : all) {
      l.flags = khost::CpuFeaturesForLevel(l.name);
      // A level this processor lacks masks down to a lower one: not a level of its own.
      if (CpuCaps::FromFlags(l.flags, true).Best() == l.level) found.push_back(l);
    }
    return found;
  }();
  return levels;
}

std::vector<CpuLevelInfo> CpuLevelsUpTo(CpuLevel ceiling) {
  std::vector<CpuLevelInfo> levels;
  for (const CpuLevelInfo& l : CpuLevels())
    if (static_cast<uint8_t>(l.level) <= static_cast<uint8_t>(ceiling)) levels.push_back(l);
  return levels;
}

}  // namespace kevra_test
