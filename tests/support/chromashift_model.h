// ChromaShift's moves worked out sample by sample, for the tests to hold the
// filter's planes against.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "frame/image_description.h"
#include "frame/pixel_format.h"

namespace kevra_test {

// The colour of an XRGB frame's side as a filter describes it, from the format alone.
inline ImageSide XrgbSide() {
  constexpr HostPixelFormat kXrgb = 8;
  ImageSide side;
  side.matrix = GetFormatMatrix(kXrgb);
  side.fullRange = DescribePixelFormat(kXrgb).fullRange ? 1 : 0;
  side.bitDepth = 8;
  DescribeSampling(side);
  return side;
}

// A plane as rows of samples.
using SamplePlane = std::vector<std::vector<uint8_t>>;

// Sample (x, y) takes (x - dx, y - dy), or the fill from beyond the edge; a
// move of the whole width (height) or more leaves that direction alone.
// Samples from `width` on (a packed row's spare luma) stay as they are.
inline SamplePlane Moved(const SamplePlane& in, int width, int dx, int dy, uint8_t fill) {
  const int rows = static_cast<int>(in.size());
  if (std::abs(dx) >= width) dx = 0;
  if (std::abs(dy) >= rows) dy = 0;
  SamplePlane out = in;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < width; ++x) {
      const int sx = x - dx, sy = y - dy;
      out[y][x] = sx >= 0 && sx < width && sy >= 0 && sy < rows ? in[sy][sx] : fill;
    }
  return out;
}

}  // namespace kevra_test
