// What Median makes of one plane, sample by sample from its definition: the
// window around each sample sorted, the middle value taken, the threshold
// applied. The oracle of the kernel, filter, thread and end-to-end tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace median_model {

// window: 1 square, 2 horizontal, 3 vertical; any other value copies.
struct Settings {
  int window = 1;
  int radius = 1;
  int threshold = 0;
  bool test = false;
};

// Rows of `width` samples at `pitch` bytes (negative: bottom-up), row 0 at `row0`.
struct PlaneRef {
  const uint8_t* row0;
  int64_t pitch;
  int32_t width, rows;
  uint8_t At(int32_t x, int32_t y) const { return row0[y * pitch + x]; }
};

// The filtered value of sample (x, y); `window` is room for the window's samples.
inline uint8_t FilteredSample(const PlaneRef& p, int32_t x, int32_t y, const Settings& s,
                              std::vector<uint8_t>& window) {
  const uint8_t centre = p.At(x, y);
  if (s.window < 1 || s.window > 3 || s.radius <= 0) return centre;
  const int32_t r = s.radius;
  const bool vertical = s.window != 2, sideways = s.window != 3;
  if (vertical && (y < r || y >= p.rows - r)) return centre;
  if (sideways && (x < r || x >= p.width - r)) return centre;
  window.clear();
  for (int32_t dy = vertical ? -r : 0; dy <= (vertical ? r : 0); ++dy)
    for (int32_t dx = sideways ? -r : 0; dx <= (sideways ? r : 0); ++dx) window.push_back(p.At(x + dx, y + dy));
  const auto middle = window.begin() + static_cast<std::ptrdiff_t>(window.size() / 2);
  std::nth_element(window.begin(), middle, window.end());
  const int m = *middle;
  if (std::abs(m - centre) <= s.threshold) return centre;
  return s.test ? uint8_t{255} : static_cast<uint8_t>(m);
}

// The whole plane, row after row, tightly packed.
inline std::vector<uint8_t> Filtered(const PlaneRef& p, const Settings& s) {
  std::vector<uint8_t> out(static_cast<size_t>(p.width) * static_cast<size_t>(p.rows)), window;
  for (int32_t y = 0; y < p.rows; ++y)
    for (int32_t x = 0; x < p.width; ++x)
      out[static_cast<size_t>(y) * p.width + x] = FilteredSample(p, x, y, s, window);
  return out;
}

// A field of a plane: every other row from `parity` on.
inline PlaneRef Field(const PlaneRef& p, int parity) {
  return {p.row0 + parity * p.pitch, 2 * p.pitch, p.width, (p.rows + 1 - parity) / 2};
}

// The plane filtered as two fields, each as a plane of its own.
inline std::vector<uint8_t> FilteredFields(const PlaneRef& p, const Settings& s) {
  std::vector<uint8_t> out(static_cast<size_t>(p.width) * static_cast<size_t>(p.rows)), window;
  for (int parity = 0; parity < 2; ++parity) {
    const PlaneRef f = Field(p, parity);
    for (int32_t y = 0; y < f.rows; ++y)
      for (int32_t x = 0; x < f.width; ++x)
        out[static_cast<size_t>(2 * y + parity) * p.width + x] = FilteredSample(f, x, y, s, window);
  }
  return out;
}

}  // namespace median_model
