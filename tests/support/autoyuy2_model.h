// AutoYUY2's four up-sampling rules written out sample by sample, for the tests:
// one 4:2:0 chroma plane of K rows in, one of 2K rows out.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace ay2_model {

struct Plane {
  int32_t width = 0, rows = 0;
  std::vector<uint32_t> v;
  Plane() = default;
  Plane(int32_t w, int32_t r) : width(w), rows(r), v(static_cast<size_t>(w) * r) {}
  uint32_t& At(int32_t r, int32_t x) { return v[static_cast<size_t>(r) * width + x]; }
  uint32_t At(int32_t r, int32_t x) const { return v[static_cast<size_t>(r) * width + x]; }
};

inline uint32_t ThreeOne(uint32_t a, uint32_t b) { return (3 * a + b + 2) / 4; }
inline uint32_t FiveThree(uint32_t a, uint32_t b) { return (5 * a + 3 * b + 4) / 8; }
inline uint32_t SevenOne(uint32_t a, uint32_t b) { return (7 * a + b + 4) / 8; }

enum Mode { kProgressive = 0, kInterlaced = 1, kAutomatic = 2, kTest = 3 };

// Progressive output row i at x: the nearest source row weighs 3, the next one 1.
inline uint32_t Progressive(const Plane& c, int32_t i, int32_t x) {
  const int32_t K = c.rows, m = i / 2;
  const int32_t other = i % 2 == 0 ? (m == 0 ? 0 : m - 1) : (m == K - 1 ? K - 1 : m + 1);
  return ThreeOne(c.At(m, x), c.At(other, x));
}

// Interlaced output row i at x, from the two nearest rows of its own field;
// rows -2, -1, K and K+1 stand for rows 0, 1, K-2 and K-1.
inline uint32_t Interlaced(const Plane& c, int32_t i, int32_t x) {
  const int32_t K = c.rows, g = i / 4;
  const auto row = [&](int32_t j) {
    if (j == -2) j = 0;
    if (j == -1) j = 1;
    if (j == K) j = K - 2;
    if (j == K + 1) j = K - 1;
    return c.At(j, x);
  };
  switch (i % 4) {
    case 0: return SevenOne(row(2 * g), row(2 * g - 2));
    case 1: return FiveThree(row(2 * g + 1), row(2 * g - 1));
    case 2: return FiveThree(row(2 * g), row(2 * g + 2));
    default: return SevenOne(row(2 * g + 1), row(2 * g + 3));
  }
}

// Source sample c(j)[x] is combed when it is a strict local extremum of its
// column, at least `threshold` away from both neighbours.
inline bool Combed(const Plane& c, int32_t j, int32_t x, uint32_t threshold) {
  if (j < 1 || j > c.rows - 2) return false;
  const int64_t above = c.At(j - 1, x), here = c.At(j, x), below = c.At(j + 1, x);
  const bool minimum = here < above && here < below;
  const bool maximum = here > above && here > below;
  return (minimum || maximum) && std::llabs(above - here) >= threshold && std::llabs(below - here) >= threshold;
}

// threshold8 and the mark 239 are for 8-bit samples and scale by bitDepth - 8.
inline Plane Upsample(const Plane& c, int mode, uint32_t threshold8 = 4, int bitDepth = 8) {
  const int32_t H = 2 * c.rows;
  const int shift = bitDepth - 8;
  const uint32_t threshold = threshold8 << shift, mark = 239u << shift;
  Plane o(c.width, H);
  for (int32_t i = 0; i < H; ++i) {
    for (int32_t x = 0; x < c.width; ++x) {
      uint32_t v;
      if (mode == kProgressive) {
        v = Progressive(c, i, x);
      } else if (mode == kInterlaced || i < 4 || i >= H - 4) {
        v = Interlaced(c, i, x);
      } else {
        // The two source rows the progressive formula reads at this row.
        const int32_t m = i / 2, other = i % 2 == 0 ? m - 1 : m + 1;
        const bool combed = Combed(c, m, x, threshold) || Combed(c, other, x, threshold);
        v = !combed ? Progressive(c, i, x) : mode == kTest ? mark : Interlaced(c, i, x);
      }
      o.At(i, x) = v;
    }
  }
  return o;
}

// Packs luma rows (width samples) with 4:2:2 chroma rows into YUYV or UYVY; a
// last pair without its second pixel repeats the first.
inline std::vector<uint8_t> PackRow(const uint8_t* y, int32_t width, const Plane& cb, const Plane& cr, int32_t row,
                                    bool uyvy) {
  std::vector<uint8_t> out;
  for (int32_t p = 0; 2 * p < width; ++p) {
    const uint8_t y0 = y[2 * p], y1 = 2 * p + 1 < width ? y[2 * p + 1] : y[2 * p];
    const uint8_t u = static_cast<uint8_t>(cb.At(row, p)), v = static_cast<uint8_t>(cr.At(row, p));
    if (uyvy) out.insert(out.end(), {u, y0, v, y1});
    else out.insert(out.end(), {y0, u, y1, v});
  }
  return out;
}

}  // namespace ay2_model
