// The XRGB conversion with the tables' linear forms, shared by the SIMD
// levels: a level supplies its vector of 32-bit lanes V (kLanes, LoadPixels,
// StorePixels, LoadBytes, StoreBytes, Set, Add, Mul, And, Or, Min, Max, Shl,
// Shr, Sar) and gets the kernels. Holds no instruction-set code itself.
#pragma once

#include <cstdint>

#include "filters/spatial/chromashift/kernels/kernels.h"
#include "filters/spatial/chromashift/kernels/pixels.h"

namespace cshift {
// Each kernel file compiles this with its own instruction set: internal
// linkage keeps the linker from handing one file's copy to another.
namespace {

template <class V>
struct XrgbForms {
  using R = typename V::R;

  struct Terms {
    R a[kTables], b[kTables];
    explicit Terms(const ConversionTables& t) {
      for (int k = 0; k < kTables; ++k) {
        a[k] = V::Set(t.linear[k].a);
        b[k] = V::Set(t.linear[k].b);
      }
    }
    // Table k at the samples v, exactly.
    R At(int k, R v) const { return V::template Sar<kLinearShift>(V::Add(V::Mul(v, a[k]), b[k])); }
  };

  static R Clamp(R v, R low, R high) { return V::Min(V::Max(v, low), high); }

  static void Unpack(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t planePitch, const XrgbParams& args,
                     int32_t width, int32_t rows) {
    uint8_t* const cb = args.cb;
    uint8_t* const cr = args.cr;
    const Terms t(*args.tables);
    const R byte = V::Set(0xFF);
    const R yLow = V::Set(args.yMin), yHigh = V::Set(args.yMax);
    const R cbLow = V::Set(args.cbMin), cbHigh = V::Set(args.cbMax);
    const R crLow = V::Set(args.crMin), crHigh = V::Set(args.crMax);
    for (int32_t row = 0; row < rows; ++row) {
      const uint8_t* s = src + srcPitch * row;
      const int64_t o = planePitch * row;
      int32_t x = 0;
      for (; x + V::kLanes <= width; x += V::kLanes) {
        const R p = V::LoadPixels(s + 4 * x);
        const R b = V::And(p, byte), g = V::And(V::template Shr<8>(p), byte), r = V::And(V::template Shr<16>(p), byte);
        const auto sum = [&](int kr, int kg, int kb) {
          return V::template Sar<5>(V::Add(V::Add(t.At(kr, r), t.At(kg, g)), t.At(kb, b)));
        };
        V::StoreBytes(y + o + x, Clamp(sum(kYR, kYG, kYB), yLow, yHigh));
        V::StoreBytes(cb + o + x, Clamp(sum(kCbR, kCbG, kCbB), cbLow, cbHigh));
        V::StoreBytes(cr + o + x, Clamp(sum(kCrR, kCrG, kCrB), crLow, crHigh));
      }
      for (; x < width; ++x) UnpackPixel(s + 4 * x, y + o + x, cb + o + x, cr + o + x, args);
    }
  }

  static void Pack(const uint8_t* y, int64_t planePitch, uint8_t* dst, int64_t dstPitch, const XrgbParams& args,
                   int32_t width, int32_t rows) {
    const uint8_t* const cb = args.cb;
    const uint8_t* const cr = args.cr;
    const Terms t(*args.tables);
    const R zero = V::Set(0), top = V::Set(255);
    for (int32_t row = 0; row < rows; ++row) {
      uint8_t* d = dst + dstPitch * row;
      const int64_t o = planePitch * row;
      int32_t x = 0;
      for (; x + V::kLanes <= width; x += V::kLanes) {
        const R yv = V::LoadBytes(y + o + x), cbv = V::LoadBytes(cb + o + x), crv = V::LoadBytes(cr + o + x);
        const R r = Clamp(V::template Sar<5>(V::Add(t.At(kRY, yv), t.At(kRCr, crv))), zero, top);
        const R g = Clamp(V::template Sar<5>(V::Add(V::Add(t.At(kGY, yv), t.At(kGCb, cbv)), t.At(kGCr, crv))), zero,
                          top);
        const R b = Clamp(V::template Sar<5>(V::Add(t.At(kBY, yv), t.At(kBCb, cbv))), zero, top);
        V::StorePixels(d + 4 * x, V::Or(V::Or(V::template Shl<16>(r), V::template Shl<8>(g)), b));
      }
      for (; x < width; ++x) PackPixel(y[o + x], cb[o + x], cr[o + x], d + 4 * x, args);
    }
  }
};

}  // namespace
}  // namespace cshift
