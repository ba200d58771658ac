// What ColorSpaceConvert makes of a frame, sample by sample, from the stated
// rules: each output sample is the colour core's conversion of its input
// codes; shared chroma is interpolated for the luma samples (4:2:2: a pair's
// second sample takes the truncated means with the next pair, the row's last
// pair its own; 4:2:0: the chroma row blended 3:1 with the row above for even
// luma rows and the row below for odd ones, except past the frame's first and
// last chroma rows, then interpolated along the row the same way), and a
// row's lone last sample of odd width takes its column's chroma.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame/colour/color_matrix.h"
#include "khost/image.h"

namespace csc_model {

enum class Layout { Yuyv, Uyvy, Planar444, Planar422, Planar420 };

struct Frame {
  Layout layout;
  int width, height;
  int planes;
  std::array<std::vector<uint8_t>, 3> plane;
  std::array<int, 3> rowBytes{}, rows{};
  uint8_t& At(int p, int x, int y) { return plane[p][static_cast<size_t>(y) * rowBytes[p] + x]; }
  uint8_t At(int p, int x, int y) const { return plane[p][static_cast<size_t>(y) * rowBytes[p] + x]; }
};

inline Frame FromImage(const khost::Image& image, Layout layout) {
  Frame f{layout, image.Layout().width, image.Layout().height, image.PlaneCount(), {}, {}, {}};
  for (int p = 0; p < f.planes; ++p) {
    f.rowBytes[p] = image.Shape(p).rowBytes;
    f.rows[p] = image.Shape(p).rows;
    f.plane[p].resize(static_cast<size_t>(f.rowBytes[p]) * f.rows[p]);
    for (int y = 0; y < f.rows[p]; ++y)
      std::memcpy(&f.plane[p][static_cast<size_t>(y) * f.rowBytes[p]], image.Row(p, y),
                  static_cast<size_t>(f.rowBytes[p]));
  }
  return f;
}

inline std::array<uint8_t, 3> Convert(const colour::FixedPointConversion& t, int y, int cb, int cr) {
  std::array<uint8_t, 3> o{};
  colour::ConvertSample(t, static_cast<uint8_t>(y), static_cast<uint8_t>(cb), static_cast<uint8_t>(cr), o.data());
  return o;
}

inline Frame Apply(const Frame& in, const colour::FixedPointConversion& t) {
  Frame out = in;
  const int w = in.width, h = in.height, pairs = (w + 1) / 2;
  switch (in.layout) {
    case Layout::Planar444:
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const auto o = Convert(t, in.At(0, x, y), in.At(1, x, y), in.At(2, x, y));
          for (int p = 0; p < 3; ++p) out.At(p, x, y) = o[p];
        }
      break;
    case Layout::Yuyv:
    case Layout::Uyvy:
    case Layout::Planar422: {
      const bool planar = in.layout == Layout::Planar422;
      const int luma = in.layout == Layout::Uyvy ? 1 : 0, chroma = 1 - luma;
      // Byte positions of Y0, Y1, Cb and Cr of pair k (planar: in their own planes).
      const auto y0At = [&](int k) { return planar ? 2 * k : 4 * k + luma; };
      const auto y1At = [&](int k) { return planar ? 2 * k + 1 : 4 * k + 2 + luma; };
      const auto cAt = [&](int k, int c) { return planar ? k : 4 * k + chroma + 2 * c; };
      const int cp = planar ? 1 : 0;
      for (int y = 0; y < h; ++y)
        for (int k = 0; k < pairs; ++k) {
          const int cb = in.At(cp, cAt(k, 0), y), cr = in.At(planar ? 2 : 0, cAt(k, 1), y);
          const int y0 = in.At(0, y0At(k), y);
          const auto o = Convert(t, y0, cb, cr);
          out.At(0, y0At(k), y) = o[0];
          out.At(cp, cAt(k, 0), y) = o[1];
          out.At(planar ? 2 : 0, cAt(k, 1), y) = o[2];
          if (planar && 2 * k + 1 >= w) continue;
          int cb1 = cb, cr1 = cr;
          if (k + 1 < pairs) {
            cb1 = (cb + in.At(cp, cAt(k + 1, 0), y)) >> 1;
            cr1 = (cr + in.At(planar ? 2 : 0, cAt(k + 1, 1), y)) >> 1;
          }
          out.At(0, y1At(k), y) = Convert(t, in.At(0, y1At(k), y), cb1, cr1)[0];
        }
      break;
    }
    case Layout::Planar420: {
      const int cw = (w + 1) / 2, ch = (h + 1) / 2;
      const auto blended = [&](int p, int r, int i) {
        const int k = r / 2;
        int far = r % 2 == 0 ? k - 1 : k + 1;
        if (far < 0 || far >= ch) far = k;
        return (3 * in.At(p, i, k) + in.At(p, i, far) + 2) >> 2;
      };
      for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
          const int i = x / 2;
          int cb = blended(1, r, i), cr = blended(2, r, i);
          if (x % 2 == 1 && i + 1 < cw) {
            cb = (cb + blended(1, r, i + 1)) >> 1;
            cr = (cr + blended(2, r, i + 1)) >> 1;
          }
          out.At(0, x, r) = Convert(t, in.At(0, x, r), cb, cr)[0];
        }
      for (int k = 0; k < ch; ++k)
        for (int i = 0; i < cw; ++i) {
          const auto o = Convert(t, in.At(0, 2 * i, 2 * k), in.At(1, i, k), in.At(2, i, k));
          out.At(1, i, k) = o[1];
          out.At(2, i, k) = o[2];
        }
      break;
    }
  }
  return out;
}

// The first differing sample of two frames as "plane p (x, y): want a, got b", or empty.
inline std::string FirstDifference(const Frame& want, const Frame& got) {
  for (int p = 0; p < want.planes; ++p)
    for (int y = 0; y < want.rows[p]; ++y)
      for (int x = 0; x < want.rowBytes[p]; ++x)
        if (want.At(p, x, y) != got.At(p, x, y))
          return "plane " + std::to_string(p) + " (" + std::to_string(x) + ", " + std::to_string(y) + "): want " +
                 std::to_string(want.At(p, x, y)) + ", got " + std::to_string(got.At(p, x, y));
  return {};
}

}  // namespace csc_model
