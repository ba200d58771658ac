// What Deinterlace makes of a frame, written out per sample from the modes'
// definitions: the oracle of the filter and end-to-end tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace deint_model {

struct Plane {
  int32_t rowBytes, rows, sampleBytes;
  bool rgb;  // four samples a pixel, the fourth without colour
  std::vector<uint8_t> bytes;  // rows back to back

  uint32_t Get(int32_t r, int32_t i) const {
    const uint8_t* p = &bytes[static_cast<size_t>(r) * rowBytes + static_cast<size_t>(i) * sampleBytes];
    if (sampleBytes == 1) return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  void Put(int32_t r, int32_t i, uint32_t v) {
    uint8_t* p = &bytes[static_cast<size_t>(r) * rowBytes + static_cast<size_t>(i) * sampleBytes];
    if (sampleBytes == 1) {
      *p = static_cast<uint8_t>(v);
    } else {
      const uint16_t w = static_cast<uint16_t>(v);
      std::memcpy(p, &w, 2);
    }
  }
  int32_t Samples() const { return rowBytes / sampleBytes; }
};

// simd: the rounding of the SSE2, AVX and AVX2 members (every average rounds
// up, every sample counts); otherwise the plain members'.
inline Plane Apply(const Plane& s, int mode, bool simd) {
  Plane o = s;
  const int32_t hp = s.rows;
  const auto up = [](uint32_t a, uint32_t b) { return (a + b + 1) >> 1; };
  const auto fourth = [&](int32_t i) { return s.rgb && i % 4 == 3; };
  const auto avg = [&](uint32_t a, uint32_t b, int32_t i) -> uint32_t {
    if (simd) return up(a, b);
    return fourth(i) ? 0 : (a + b) >> 1;
  };
  const auto edge = [&](int32_t e, int32_t n, int32_t i) -> uint32_t {
    if (!simd && fourth(i)) return s.Get(e, i);
    return up(s.Get(e, i), s.Get(n, i));
  };
  const auto copyRow = [&](int32_t from, int32_t to) {
    std::memcpy(&o.bytes[static_cast<size_t>(to) * o.rowBytes], &o.bytes[static_cast<size_t>(from) * o.rowBytes],
                static_cast<size_t>(o.rowBytes));
  };
  for (int32_t i = 0; i < s.Samples(); ++i) {
    switch (mode) {
      case 1:
        for (int32_t r = 0; r < hp - 1; ++r) o.Put(r, i, avg(s.Get(r, i), s.Get(r + 1, i), i));
        break;
      case 2:
        o.Put(0, i, edge(0, 1, i));
        for (int32_t r = 1; r < hp - 1; ++r) {
          const uint32_t a = s.Get(r - 1, i), b = s.Get(r, i), c = s.Get(r + 1, i);
          o.Put(r, i, simd ? up(up(a, c), b) : fourth(i) ? b : (a + 2 * b + c + 2) >> 2);
        }
        o.Put(hp - 1, i, edge(hp - 1, hp - 2, i));
        break;
      case 3:
        for (int32_t r = 2; r <= hp - 2; r += 2) o.Put(r, i, avg(s.Get(r - 1, i), s.Get(r + 1, i), i));
        break;
      case 4:
        for (int32_t r = 1; r <= hp - 3; r += 2) o.Put(r, i, avg(s.Get(r - 1, i), s.Get(r + 1, i), i));
        break;
      default:
        break;
    }
  }
  if (mode == 1) copyRow(hp - 2, hp - 1);
  // A plane of two rows has one kept row for the discarded one.
  if (mode == 3) copyRow(hp >= 4 ? 2 : 1, 0);
  if (mode == 4) copyRow(hp >= 4 ? hp - 3 : 0, hp - 1);
  return o;
}

}  // namespace deint_model
