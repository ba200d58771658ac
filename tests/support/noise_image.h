// Frames of seeded noise for the filter tests: every row byte of every plane.
#pragma once

#include <cstdint>

#include "khost/image.h"

namespace kevra_test {

inline khost::Image NoiseImage(int format, int width, int height, uint32_t seed, khost::LayoutOptions layout = {}) {
  khost::Image img(width, height, format, layout);
  uint32_t s = seed * 2654435761u + 7;
  for (int p = 0; p < img.PlaneCount(); ++p)
    for (int y = 0; y < img.Shape(p).rows; ++y)
      for (int x = 0; x < img.Shape(p).rowBytes; ++x) {
        s = s * 1664525u + 1013904223u;
        img.Row(p, y)[x] = static_cast<uint8_t>(s >> 24);
      }
  return img;
}

}  // namespace kevra_test
