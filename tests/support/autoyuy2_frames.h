// AutoYUY2's whole frames by the rules of autoyuy2_model.h: a 4:2:0 host image
// in, the 4:2:2 destination it should give compared with the one a run gave.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "autoyuy2_model.h"
#include "khost/image.h"

namespace ay2_model {

// Checks a run's 4:2:2 output against the model and names the first difference. FrameMismatch
// lifts both source chroma planes into 32-bit model planes through ChromaOf, upsamples them to
// twice their rows, then walks the output from the top row down. Packed rows are compared whole as
// bytes; planar rows compare luma first, then chroma sample by sample, so the text can name plane,
// row and sample.
inline bool DeepCode(int32_t code) { return code == 59 || code == 60; }

inline Plane ChromaOf(const khost::Image& source, int plane) {
  const bool deep = DeepCode(source.Layout().format);
  const khost::PlaneShape& shape = source.Shape(plane);
  // Shapes measure rows in bytes, so a deep row of 64 bytes holds 32 samples.
  Plane c(shape.rowBytes / (deep ? 2 : 1), shape.rows);
  for (int32_t r = 0; r < c.rows; ++r) {
    const uint8_t* row = source.Row(plane, r);
    for (int32_t x = 0; x < c.width; ++x) {
      if (deep) {
        uint16_t v;
        // Copied as bytes because a uint8_t pointer carries no promise of 16-bit alignment.
        std::memcpy(&v, row + 2 * x, 2);
        c.At(r, x) = v;
      } else {
        c.At(r, x) = row[x];
      }
    }
  }
  return c;
}

// Where `out` differs from the model's destination for `source`; empty when it does not.
inline std::string FrameMismatch(const khost::Image& source, const khost::Image& out, int mode, uint32_t threshold,
                                 int bitDepth) {
  const int32_t code = out.Layout().format;
  const int32_t width = source.Layout().width, height = source.Layout().height;
  if (out.Layout().width != width || out.Layout().height != height) return "size";
  const Plane cb = Upsample(ChromaOf(source, 1), mode, threshold, bitDepth);
  const Plane cr = Upsample(ChromaOf(source, 2), mode, threshold, bitDepth);
  const bool packed = out.PlaneCount() == 1;
  // These codes put Cb first in each pair; any other one-plane code is compared as YUYV.
  const bool uyvy = code == 10 || code == 22 || code == 31 || code == 38;
  const bool deep = DeepCode(code);
  for (int32_t i = 0; i < height; ++i) {
    const std::string at = " row " + std::to_string(i);
    if (packed) {
      const std::vector<uint8_t> want = PackRow(source.Row(0, i), width, cb, cr, i, uyvy);
      // Settled before the memcmp, which could otherwise read past a shorter output row; a width
      // of 5 packs into 3 pairs, 12 bytes.
      if (static_cast<int32_t>(want.size()) != out.Shape(0).rowBytes) return "packed row size";
      if (std::memcmp(want.data(), out.Row(0, i), want.size()) != 0) return "packed" + at;
      continue;
    }
    // Luma must come through unchanged, whatever the mode.
    if (std::memcmp(source.Row(0, i), out.Row(0, i), static_cast<size_t>(source.Shape(0).rowBytes)) != 0)
      return "luma" + at;
    for (int p = 1; p <= 2; ++p) {
      const Plane& want = p == 1 ? cb : cr;
      for (int32_t x = 0; x < want.width; ++x) {
        uint32_t got;
        if (deep) {
          uint16_t v;
          std::memcpy(&v, out.Row(p, i) + 2 * x, 2);
          got = v;
        } else {
          got = out.Row(p, i)[x];
        }
        if (got != want.At(i, x))
          return "plane " + std::to_string(p) + at + " sample " + std::to_string(x) + ": want " +
                 std::to_string(want.At(i, x)) + ", got " + std::to_string(got);
      }
    }
  }
  return {};
}

}  // namespace ay2_model
