// Frames of seeded noise in every plane, for the filter tests.
#pragma once

#include <cstdint>

#include "khost/image.h"

namespace kevra_test {

inline khost::Image NoiseImage(int32_t w, int32_t h, int32_t code, uint32_t seed) {
  khost::Image image(w, h, code);
  uint32_t x = seed * 2654435761u + 1;
  for (int p = 0; p < image.PlaneCount(); ++p)
    for (int32_t r = 0; r < image.Shape(p).rows; ++r)
      for (int32_t i = 0; i < image.Shape(p).rowBytes; ++i) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        image.Row(p, r)[i] = static_cast<uint8_t>(x >> 24);
      }
  return image;
}

}  // namespace kevra_test
