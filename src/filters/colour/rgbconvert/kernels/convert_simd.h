// The 8-bit conversions in vectors of 32-bit lanes V (frame/kernels/lanes32.h):
// each table is computed from its linear form, which gives its entries
// exactly, so the sums, shifts and limits are the plain kernels' own. A row's
// last columns, and tables without linear forms, go to the plain members.
// Included only by the instruction-set files.
#pragma once

#include <cstdint>

#include "filters/colour/rgbconvert/kernels/kernels.h"
#include "frame/kernels/lanes32.h"
#include "frame/kernels/pixels16.h"

namespace rgbconv {

namespace convert {
namespace {

// V supplies the register type, the lane count and the operations, so one body serves vectors of
// different widths. The members are static and match the function pointer types of ConvertKernels.
template <class V>
struct Forms {
  using R = typename V::R;

  template <int N>
  struct Terms {
    // Slope and intercept of each table, spread over all lanes once so that the pixel loops need
    // no table memory.
    R a[N], b[N];
    explicit Terms(const linearfit::Term* t) {
      // Reads N terms through t, so a caller must first have found tables.linear to be non-null.
      for (int k = 0; k < N; ++k) {
        a[k] = V::Set(t[k].a);
        b[k] = V::Set(t[k].b);
      }
    }
    // Entry v of table k, exactly.
    R At(int k, R v) const { return V::template Sar<linearfit::kShift>(V::Add(V::Mul(v, a[k]), b[k])); }
  };

  static R Clamp(R v, R low, R high) { return V::Min(V::Max(v, low), high); }

  static Planes Columns(const Planes& p, int32_t x, int32_t sampleBytes) {
    // Moves the three starts right by x samples and leaves the pitches alone, so row steps still
    // work. Widening x first keeps the product in 64 bits.
    return {{p.p[0] + int64_t{x} * sampleBytes, p.p[1] + int64_t{x} * sampleBytes, p.p[2] + int64_t{x} * sampleBytes},
            {p.pitch[0], p.pitch[1], p.pitch[2]}};
  }

  // Y, Cb and Cr of V::kLanes pixels, each within its limits.
  struct Forward {
    // Nine terms, three per output in the order R, G, B, so output k uses terms 3k to 3k + 2.
    Terms<9> t;
    R byte, off[3], low[3], high[3];
    Forward(const Tables8& tables, const Constants& c) : t(tables.linear), byte(V::Set(0xFF)) {
      const int32_t offsets[3] = {c.offsetY, c.offsetCb, c.offsetCr};
      const int32_t lows[3] = {c.yMin, c.cbMin, c.crMin}, highs[3] = {c.yMax, c.cbMax, c.crMax};
      for (int k = 0; k < 3; ++k) {
        off[k] = V::Set(offsets[k]);
        low[k] = V::Set(lows[k]);
        high[k] = V::Set(highs[k]);
      }
    }
    void Convert(const uint8_t* pixels, R (&out)[3]) const {
      const R p = V::LoadPixels(pixels);
      // A pixel is one 32-bit lane with B lowest: 0x00FF8040 gives b = 0x40, g = 0x80 and r =
      // 0xFF. The fourth byte is not used.
      const R b = V::And(p, byte), g = V::And(V::template Shr<8>(p), byte), r = V::And(V::template Shr<16>(p), byte);
      for (int k = 0; k < 3; ++k) {
        // The offset goes in before the shift, as in the plain sum; adding it afterwards would
        // change the result.
        const R sum = V::Add(V::Add(V::Add(t.At(3 * k, r), t.At(3 * k + 1, g)), t.At(3 * k + 2, b)), off[k]);
        // The shift must stay equal to the plain 8-bit one. It rounds down, also below zero: -70
        // becomes -2, which the clamp then lifts to the lower limit.
        out[k] = Clamp(V::template Sar<6>(sum), low[k], high[k]);
      }
    }
  };

  static void RgbTo444(const uint8_t* src, int64_t srcPitch, const Planes& dst, const Tables8& tables,
                       const Constants& c, int32_t width, int32_t rows) {
    // Without linear forms this is 0 and the whole width goes to the plain member. Otherwise, with
    // 8 lanes, a width of 21 gives 16 and a tail of 5.
    const int32_t whole = tables.linear != nullptr ? width / V::kLanes * V::kLanes : 0;
    // The guard keeps Forward from being built, and so from reading the terms, when there are
    // none.
    if (whole > 0) {
      const Forward f(tables, c);
      for (int32_t row = 0; row < rows; ++row) {
        const uint8_t* in = src + srcPitch * row;
        for (int32_t x = 0; x < whole; x += V::kLanes) {
          R out[3];
          f.Convert(in + 4 * x, out);
          for (int k = 0; k < 3; ++k) V::StoreBytes(dst.p[k] + dst.pitch[k] * row + x, out[k]);
        }
      }
    }
    // The qualifier is needed: inside this struct the bare name finds the static member instead of
    // the plain function.
    if (whole < width) rgbconv::RgbTo444(src + 4 * whole, srcPitch, Columns(dst, whole, 1), tables, c, width - whole, rows);
  }

  // Units Y0, Cb, Y1, Cr with the even pixel's chroma, interleaved from the lanes.
  static void RgbToYuy2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const Tables8& tables,
                        const Constants& c, int32_t width, int32_t rows) {
    // A unit covers two pixels, so an odd lane count would split one between two vectors and could
    // start the tail on an odd pixel.
    static_assert(V::kLanes % 2 == 0);
    const int32_t whole = tables.linear != nullptr ? width / V::kLanes * V::kLanes : 0;
    if (whole > 0) {
      const Forward f(tables, c);
      for (int32_t row = 0; row < rows; ++row) {
        const uint8_t* in = src + srcPitch * row;
        uint8_t* units = dst + dstPitch * row;
        for (int32_t x = 0; x < whole; x += V::kLanes) {
          R out[3];
          f.Convert(in + 4 * x, out);
          uint8_t s[3][V::kLanes];
          for (int k = 0; k < 3; ++k) V::StoreBytes(s[k], out[k]);
          // Two bytes per pixel on average, so the vector at x = 8 starts at byte 16.
          uint8_t* u = units + 2 * x;
          for (int32_t i = 0; i < V::kLanes; i += 2, u += 4) {
            u[0] = s[0][i];
            u[1] = s[1][i];
            u[2] = s[0][i + 1];
            u[3] = s[2][i];
          }
        }
      }
    }
    // The tail starts on a unit boundary because whole is even. If the width is odd, the plain
    // member also fills the missing second Y.
    if (whole < width)
      rgbconv::RgbToYuy2(src + 4 * whole, srcPitch, dst + 2 * whole, dstPitch, tables, c, width - whole, rows);
  }

  static void Yuv444ToRgb(const Planes& src, uint8_t* dst, int64_t dstPitch, const Tables8& tables,
                          const Constants& c, int32_t width, int32_t rows) {
    const int32_t whole = tables.linear != nullptr ? width / V::kLanes * V::kLanes : 0;
    if (whole > 0) {
      // Tables Y, R from Cr, G from Cb, G from Cr, B from Cb.
      const Terms<5> t(tables.linear);
      // The inverse offsets join the sums before the shift, just like the forward ones.
      const R offR = V::Set(c.offsetR), offG = V::Set(c.offsetG), offB = V::Set(c.offsetB);
      const R zero = V::Set(0), top = V::Set(255);
      for (int32_t row = 0; row < rows; ++row) {
        const uint8_t* yRow = src.p[0] + src.pitch[0] * row;
        const uint8_t* cbRow = src.p[1] + src.pitch[1] * row;
        const uint8_t* crRow = src.p[2] + src.pitch[2] * row;
        uint8_t* out = dst + dstPitch * row;
        for (int32_t x = 0; x < whole; x += V::kLanes) {
          // The Y term enters all three sums, so it is computed once per vector.
          const R ty = t.At(0, V::LoadBytes(yRow + x));
          const R cb = V::LoadBytes(cbRow + x), cr = V::LoadBytes(crRow + x);
          // The inverse 8-bit shift is 5, not the 6 of the forward direction, and must match the
          // plain kernel.
          const R r = Clamp(V::template Sar<5>(V::Add(V::Add(ty, t.At(1, cr)), offR)), zero, top);
          const R g = Clamp(V::template Sar<5>(V::Add(V::Add(V::Add(ty, t.At(2, cb)), t.At(3, cr)), offG)), zero, top);
          const R b = Clamp(V::template Sar<5>(V::Add(V::Add(ty, t.At(4, cb)), offB)), zero, top);
          // The clamps leave each colour within 8 bits, so the shifted parts cannot overlap and
          // the fourth byte becomes 0.
          V::StorePixels(out + 4 * x, V::Or(V::Or(V::template Shl<16>(r), V::template Shl<8>(g)), b));
        }
      }
    }
    if (whole < width)
      rgbconv::Yuv444ToRgb(Columns(src, whole, 1), dst + 4 * whole, dstPitch, tables, c, width - whole, rows);
  }
};

// RGB to YCbCr and back in vectors of 16-bit lanes V (frame/kernels/vector128.h,
// vector256.h), twice the pixels of the 32-bit lanes: each table from its
// 16-bit form, its constant part folded into the offsets. The sums wrap in 16
// bits, which the tables' builder has found to hold every true sum. P reads
// and writes the pixels (frame/kernels/pixels16.h); the 32-bit lanes Lanes32
// take the tables without 16-bit forms.
template <class V, class P, class Lanes32>
struct Forms16 {
  using R = typename V::R;

  using Term = simd::Term16Lanes<V>;

  static void RgbTo444(const uint8_t* src, int64_t srcPitch, const Planes& dst, const Tables8& tables,
                       const Constants& c, int32_t width, int32_t rows) {
    if (tables.linear16 == nullptr) return Forms<Lanes32>::RgbTo444(src, srcPitch, dst, tables, c, width, rows);
    const int32_t whole = width / V::kSamples * V::kSamples;
    if (whole > 0) {
      // Tables Y from R, G, B; Cb from R, G, B; Cr from R, G, B.
      const linearfit::Term16* l = tables.linear16;
      const Term t[9] = {Term(l[0]), Term(l[1]), Term(l[2]), Term(l[3]), Term(l[4]),
                         Term(l[5]), Term(l[6]), Term(l[7]), Term(l[8])};
      const int32_t offsets[3] = {c.offsetY, c.offsetCb, c.offsetCr};
      const int32_t lows[3] = {c.yMin, c.cbMin, c.crMin}, highs[3] = {c.yMax, c.cbMax, c.crMax};
      R off[3], low[3], high[3];
      for (int k = 0; k < 3; ++k) {
        off[k] = V::Set(static_cast<int16_t>(offsets[k] + l[3 * k].k + l[3 * k + 1].k + l[3 * k + 2].k));
        low[k] = V::Set(static_cast<int16_t>(lows[k]));
        high[k] = V::Set(static_cast<int16_t>(highs[k]));
      }
      const R byte = V::Set(0xFF);
      for (int32_t row = 0; row < rows; ++row) {
        const uint8_t* in = src + srcPitch * row;
        for (int32_t x = 0; x < whole; x += V::kSamples) {
          R bg, rx;
          P::Load(in + 4 * x, bg, rx);
          const R b = V::And(bg, byte), g = V::template Shr<8>(bg), r = V::And(rx, byte);
          const R b256 = V::template Shl<8>(bg), g256 = V::And(bg, V::Set(static_cast<int16_t>(0xFF00))),
                  r256 = V::template Shl<8>(rx);
          for (int k = 0; k < 3; ++k) {
            const R sum = V::Add(V::Add(V::Add(t[3 * k].At(r, r256), t[3 * k + 1].At(g, g256)), t[3 * k + 2].At(b, b256)), off[k]);
            V::StoreNarrowed(dst.p[k] + dst.pitch[k] * row + x, V::Min(V::Max(V::template Sar<6>(sum), low[k]), high[k]));
          }
        }
      }
    }
    if (whole < width)
      rgbconv::RgbTo444(src + 4 * whole, srcPitch, Forms<Lanes32>::Columns(dst, whole, 1), tables, c,
                        width - whole, rows);
  }

  static void Yuv444ToRgb(const Planes& src, uint8_t* dst, int64_t dstPitch, const Tables8& tables,
                          const Constants& c, int32_t width, int32_t rows) {
    if (tables.linear16 == nullptr) return Forms<Lanes32>::Yuv444ToRgb(src, dst, dstPitch, tables, c, width, rows);
    const int32_t whole = width / V::kSamples * V::kSamples;
    if (whole > 0) {
      // Tables Y, R from Cr, G from Cb, G from Cr, B from Cb.
      const linearfit::Term16* l = tables.linear16;
      const Term ty(l[0]), rCr(l[1]), gCb(l[2]), gCr(l[3]), bCb(l[4]);
      const auto offset = [](int32_t o, int32_t k) { return V::Set(static_cast<int16_t>(o + k)); };
      const R offR = offset(c.offsetR, l[0].k + l[1].k), offG = offset(c.offsetG, l[0].k + l[2].k + l[3].k),
              offB = offset(c.offsetB, l[0].k + l[4].k);
      for (int32_t row = 0; row < rows; ++row) {
        const uint8_t* yRow = src.p[0] + src.pitch[0] * row;
        const uint8_t* cbRow = src.p[1] + src.pitch[1] * row;
        const uint8_t* crRow = src.p[2] + src.pitch[2] * row;
        uint8_t* out = dst + dstPitch * row;
        for (int32_t x = 0; x < whole; x += V::kSamples) {
          const R y = V::LoadWidened(yRow + x), cb = V::LoadWidened(cbRow + x), cr = V::LoadWidened(crRow + x);
          const R cb256 = V::template Shl<8>(cb), cr256 = V::template Shl<8>(cr);
          const R luma = ty.At(y, V::template Shl<8>(y));
          const R r = V::Add(V::Add(luma, rCr.At(cr, cr256)), offR);
          const R g = V::Add(V::Add(V::Add(luma, gCb.At(cb, cb256)), gCr.At(cr, cr256)), offG);
          const R b = V::Add(V::Add(luma, bCb.At(cb, cb256)), offB);
          P::Store(out + 4 * x, V::template Sar<5>(b), V::template Sar<5>(g), V::template Sar<5>(r));
        }
      }
    }
    if (whole < width)
      rgbconv::Yuv444ToRgb(Forms<Lanes32>::Columns(src, whole, 1), dst + 4 * whole, dstPitch, tables, c,
                           width - whole, rows);
  }
};

}  // namespace
}  // namespace convert

}  // namespace rgbconv
