// The XRGB conversion with the tables' 16-bit forms, shared by the SIMD
// levels: a level supplies its vector of 16-bit lanes V (the shared vector's
// kSamples, Set, Add, Mul, MulHiU, Min, Max, Sar, LoadWidened, StoreNarrowed,
// and its own LoadPixels and StorePixels) and gets the kernels. A table entry
// costs two 16-bit multiplies, eight or sixteen pixels at a time. Holds no
// instruction-set code itself.
#pragma once

#include <cstdint>

#include "filters/spatial/chromashift/kernels/kernels.h"
#include "filters/spatial/chromashift/kernels/pixels.h"

namespace cshift {
// Each kernel file compiles this with its own instruction set: internal
// linkage keeps the linker from handing one file's copy to another.
namespace {

template <class V>
struct XrgbForms16 {
  using R = typename V::R;

  struct Terms {
    R mul[kTables], frac[kTables], add[kTables];
    // Each sum's bases together: Y, Cb, Cr, R, G, B.
    R base[6];
    explicit Terms(const ConversionTables& t) {
      for (int k = 0; k < kTables; ++k) {
        mul[k] = V::Set(t.form16[k].mul);
        frac[k] = V::Set(static_cast<int16_t>(t.form16[k].frac));
        add[k] = V::Set(static_cast<int16_t>(t.form16[k].add));
      }
      const auto sum = [&](int a, int b, int c) {
        uint16_t s = static_cast<uint16_t>(t.form16[a].base + t.form16[b].base);
        if (c >= 0) s = static_cast<uint16_t>(s + t.form16[c].base);
        return V::Set(static_cast<int16_t>(s));
      };
      base[0] = sum(kYR, kYG, kYB);
      base[1] = sum(kCbR, kCbG, kCbB);
      base[2] = sum(kCrR, kCrG, kCrB);
      base[3] = sum(kRY, kRCr, -1);
      base[4] = sum(kGY, kGCb, kGCr);
      base[5] = sum(kBY, kBCb, -1);
    }
    // Table k at the samples v, without its base, added to acc (modulo 2^16).
    R Add(R acc, int k, R v) const {
      return V::Add(V::Add(acc, V::Mul(v, mul[k])), V::MulHiU(V::Add(v, add[k]), frac[k]));
    }
  };

  static R Clamp(R v, R low, R high) { return V::Min(V::Max(v, low), high); }

  static void Unpack(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t planePitch, const XrgbParams& args,
                     int32_t width, int32_t rows) {
    uint8_t* const cb = args.cb;
    uint8_t* const cr = args.cr;
    const Terms t(*args.tables);
    const R yLow = V::Set(args.yMin), yHigh = V::Set(args.yMax);
    const R cbLow = V::Set(args.cbMin), cbHigh = V::Set(args.cbMax);
    const R crLow = V::Set(args.crMin), crHigh = V::Set(args.crMax);
    constexpr int32_t n = V::kSamples;
    for (int32_t row = 0; row < rows; ++row) {
      const uint8_t* s = src + srcPitch * row;
      const int64_t o = planePitch * row;
      int32_t x = 0;
      for (; x + n <= width; x += n) {
        R b, g, r;
        V::LoadPixels(s + 4 * x, b, g, r);
        const auto sum = [&](int i, int kr, int kg, int kb) {
          return V::template Sar<5>(t.Add(t.Add(t.Add(t.base[i], kr, r), kg, g), kb, b));
        };
        V::StoreNarrowed(y + o + x, Clamp(sum(0, kYR, kYG, kYB), yLow, yHigh));
        V::StoreNarrowed(cb + o + x, Clamp(sum(1, kCbR, kCbG, kCbB), cbLow, cbHigh));
        V::StoreNarrowed(cr + o + x, Clamp(sum(2, kCrR, kCrG, kCrB), crLow, crHigh));
      }
      for (; x < width; ++x) UnpackPixel(s + 4 * x, y + o + x, cb + o + x, cr + o + x, args);
    }
  }

  static void Pack(const uint8_t* y, int64_t planePitch, uint8_t* dst, int64_t dstPitch, const XrgbParams& args,
                   int32_t width, int32_t rows) {
    const uint8_t* const cb = args.cb;
    const uint8_t* const cr = args.cr;
    const Terms t(*args.tables);
    constexpr int32_t n = V::kSamples;
    for (int32_t row = 0; row < rows; ++row) {
      uint8_t* d = dst + dstPitch * row;
      const int64_t o = planePitch * row;
      int32_t x = 0;
      for (; x + n <= width; x += n) {
        const R yv = V::LoadWidened(y + o + x), cbv = V::LoadWidened(cb + o + x), crv = V::LoadWidened(cr + o + x);
        // StorePixels narrows each to 0..255.
        const R r = V::template Sar<5>(t.Add(t.Add(t.base[3], kRY, yv), kRCr, crv));
        const R g = V::template Sar<5>(t.Add(t.Add(t.Add(t.base[4], kGY, yv), kGCb, cbv), kGCr, crv));
        const R b = V::template Sar<5>(t.Add(t.Add(t.base[5], kBY, yv), kBCb, cbv));
        V::StorePixels(d + 4 * x, b, g, r);
      }
      for (; x < width; ++x) PackPixel(y[o + x], cb[o + x], cr[o + x], d + 4 * x, args);
    }
  }
};

}  // namespace
}  // namespace cshift
