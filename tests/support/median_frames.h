// What Median makes of a whole host frame: its planes taken out of the frame's
// bytes, each filtered by the definition (median_model.h) with the radius
// that fits it, and put back.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "khost/image.h"
#include "median_model.h"
#include "test_images.h"

namespace median_model {

// The settings of a Config call, by plane.
struct FrameSettings {
  int radius[3] = {1, 1, 1};
  int threshold[3] = {17, 11, 8};
  bool test = false;
  int window = 1;
  bool interlace = false;
  bool disable[3] = {false, false, false};
  bool mt = true;

  // Config(radius0..2, threshold0..2, test, window, interlace, disable0..2, MT).
  std::vector<int> ScriptArguments() const {
    return {radius[0],    radius[1],        radius[2],  threshold[0], threshold[1], threshold[2], test ? 1 : 0,
            window,       interlace ? 1 : 0, disable[0], disable[1],   disable[2],   mt ? 1 : 0};
  }
};

enum class Layout { Xrgb, Yuyv, Uyvy, Grey, Planar };

inline Layout LayoutOf(int32_t code) {
  switch (code) {
    case 8: return Layout::Xrgb;
    case 11: case 25: case 32: case 39: return Layout::Yuyv;
    case 10: case 22: case 31: case 38: return Layout::Uyvy;
    case 9: case 24: return Layout::Grey;
    default: return Layout::Planar;
  }
}

// The radius a plane of n x d samples is filtered with.
inline int WorkingRadius(int r, int32_t n, int32_t d) {
  if (r >= d / 2) r = d / 2 - 1;
  if (r >= n / 2) r = n / 2 - 1;
  return r < 0 ? 0 : r;
}

struct OwnPlane {
  int32_t width = 0, rows = 0;
  std::vector<uint8_t> v;
  uint8_t& At(int32_t x, int32_t y) { return v[static_cast<size_t>(y) * width + x]; }
  PlaneRef Ref() const { return {v.data(), width, width, rows}; }
};

// The frame's planes: R, G, B for XRGB; Y, U, V otherwise (Y alone for grey).
inline std::vector<OwnPlane> PlanesOf(const khost::Image& img) {
  const int32_t w = img.Layout().width, h = img.Layout().height;
  const Layout layout = LayoutOf(img.Layout().format);
  std::vector<OwnPlane> planes;
  const auto make = [&](int32_t pw, int32_t ph) {
    OwnPlane p;
    p.width = pw;
    p.rows = ph;
    p.v.resize(static_cast<size_t>(pw) * ph);
    planes.push_back(std::move(p));
  };
  switch (layout) {
    case Layout::Xrgb:
      for (int i = 0; i < 3; ++i) make(w, h);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
          for (int i = 0; i < 3; ++i) planes[i].At(x, y) = img.Row(0, y)[4 * x + 2 - i];
      break;
    case Layout::Yuyv:
    case Layout::Uyvy: {
      const int luma = layout == Layout::Yuyv ? 0 : 1, chroma = 1 - luma;
      make(w, h);
      make((w + 1) / 2, h);
      make((w + 1) / 2, h);
      for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = img.Row(0, y);
        for (int32_t x = 0; x < w; ++x) planes[0].At(x, y) = row[4 * (x / 2) + 2 * (x % 2) + luma];
        for (int32_t i = 0; i < (w + 1) / 2; ++i) {
          planes[1].At(i, y) = row[4 * i + chroma];
          planes[2].At(i, y) = row[4 * i + 2 + chroma];
        }
      }
      break;
    }
    case Layout::Grey:
    case Layout::Planar:
      for (int p = 0; p < (layout == Layout::Grey ? 1 : 3); ++p) {
        make(img.Shape(p).rowBytes, img.Shape(p).rows);
        for (int32_t y = 0; y < img.Shape(p).rows; ++y)
          std::memcpy(&planes[p].At(0, y), img.Row(p, y), static_cast<size_t>(img.Shape(p).rowBytes));
      }
      break;
  }
  return planes;
}

// The frame Median makes of `src`: the same bytes where it writes none (the
// luma byte of an odd-width pair's missing pixel), X as 0.
inline khost::Image Expected(const khost::Image& src, const FrameSettings& s) {
  std::vector<OwnPlane> planes = PlanesOf(src);
  for (size_t p = 0; p < planes.size(); ++p) {
    OwnPlane& plane = planes[p];
    const int r = WorkingRadius(s.radius[p], plane.width, plane.rows);
    if (s.disable[p] || r == 0) continue;
    const Settings one{s.window, r, s.threshold[p], s.test};
    plane.v = s.interlace ? FilteredFields(plane.Ref(), one) : Filtered(plane.Ref(), one);
  }
  khost::Image out = src.Clone();
  const int32_t w = src.Layout().width, h = src.Layout().height;
  const Layout layout = LayoutOf(src.Layout().format);
  switch (layout) {
    case Layout::Xrgb:
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          uint8_t* px = out.Row(0, y) + 4 * x;
          for (int i = 0; i < 3; ++i) px[2 - i] = planes[i].At(x, y);
          px[3] = 0;
        }
      break;
    case Layout::Yuyv:
    case Layout::Uyvy: {
      const int luma = layout == Layout::Yuyv ? 0 : 1, chroma = 1 - luma;
      for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = out.Row(0, y);
        for (int32_t x = 0; x < w; ++x) row[4 * (x / 2) + 2 * (x % 2) + luma] = planes[0].At(x, y);
        for (int32_t i = 0; i < (w + 1) / 2; ++i) {
          row[4 * i + chroma] = planes[1].At(i, y);
          row[4 * i + 2 + chroma] = planes[2].At(i, y);
        }
      }
      break;
    }
    case Layout::Grey:
    case Layout::Planar:
      for (size_t p = 0; p < planes.size(); ++p)
        for (int32_t y = 0; y < planes[p].rows; ++y)
          std::memcpy(out.Row(static_cast<int>(p), y), &planes[p].At(0, y), static_cast<size_t>(planes[p].width));
      break;
  }
  return out;
}

// Noise over a gradient, with a sprinkle of impulses: thresholds keep some
// samples and change others.
inline khost::Image NoisyFrame(int32_t width, int32_t height, int32_t format, uint64_t seed,
                               khost::LayoutOptions layout = {}) {
  khost::Image img = kevra_test::SeededImage(width, height, format, seed, layout);
  for (int p = 0; p < img.PlaneCount(); ++p)
    for (int32_t y = 0; y < img.Shape(p).rows; ++y)
      for (int32_t x = 0; x < img.Shape(p).rowBytes; ++x) {
        uint8_t& v = img.Row(p, y)[x];
        v = static_cast<uint8_t>(v < 16 ? 255 : v > 240 ? 0 : (x * 3 + y * 5) % 200 + v % 24);
      }
  return img;
}

}  // namespace median_model
