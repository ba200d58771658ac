// The XRGB conversion with the tables' 16-bit forms, shared by the SIMD
// levels: a level supplies its vector of 16-bit lanes V (the shared vector's
// kSamples, Set, Add, Mul, MulHiU, Min, Max, Sar, LoadWidened, StoreNarrowed,
// and its own LoadPixels and StorePixels) and gets the kernels. A table entry
// costs two 16-bit multiplies, eight or sixteen pixels at a time. A level with
// kBytePairs also multiplies lanes of two sample bytes by two signed bytes and
// adds the products in one step (MulBytePairs; LoadPixels then gives lanes of
// R's and G's bytes too): in Y, Cb and Cr the mul * i parts of R's and G's
// tables take one multiply, for tables whose byte pairs allow it. (The packing
// would have to gather its pairs' bytes first, which costs more than the
// multiply it saves.) Unpacking takes two vectors of pixels a step (LoadTwo,
// into Pixels) and narrows each plane's two into one store of bytes
// (StoreTwo), which the level lays out so that the bytes come out in order.
// Holds no instruction-set code itself.
#pragma once

#include <cstdint>

#include "filters/spatial/chromashift/kernels/kernels.h"
#include "filters/spatial/chromashift/kernels/pixels.h"

namespace cshift {

// Each kernel file compiles this with its own instruction set: internal
// linkage keeps the linker from handing one file's copy to another.
namespace {

// Tables that go in whole steps of their sample (mul * i + base, a frac of 0)
// when the side is full range: Cb's from B and Cr's from R, 16 a step, and the
// three of Y, 32 a step. A kernel built for them leaves their fractions out,
// and packing takes R, G and B as Y plus the shifted rest of their sums
// (32 Y + v >> 5 is Y + (v >> 5)).
constexpr uint32_t kWholeFullRange = 1u << kCbB | 1u << kCrR | 1u << kRY | 1u << kGY | 1u << kBY;
constexpr uint32_t kWholeLuma = 1u << kRY | 1u << kGY | 1u << kBY;
inline bool WholeFullRange(const ConversionTables& t) {
  return (t.whole & kWholeFullRange) == kWholeFullRange && t.form16[kRY].mul == 32 && t.restOfRB;
}

// kWhole: the tables (a bit each) that the kernels take as whole steps.
// kHalf: unpacking takes R, G and B plus 32768 (the tables' halfUnpack), as the
// level's LoadPixels gives them; the byte pairs stay the bytes.
template <class V, uint32_t kWhole, bool kHalf = false>
struct XrgbForms16 {
  using R = typename V::R;

  // The sums, in the order of kSumTables.
  enum Sum : int { kY, kCb, kCr, kR, kG, kB, kSums };

  struct Terms {
    R mul[kTables], frac[kTables], add[kTables];
    R base[kSums];  // each sum's bases together
    R pair[kPairedSums];  // the byte pair of the muls of R's and G's tables
    R restAdd[2], restFrac[2], restBase[2];  // restR's and restB's add, frac and base
    // With packShared: Cr's and Cb's adds; restR's and restB's bases less them
    // (the rest's mul * v is v plus the add less it); G's bases less mul * add.
    R sampleAdd[2], restBaseUp[2], baseGUp;
    explicit Terms(const ConversionTables& t) {
      const Form16* rest[2] = {&t.restR, &t.restB};
      for (int k = 0; k < 2; ++k) {
        restAdd[k] = V::Set(static_cast<int16_t>(rest[k]->add));
        restFrac[k] = V::Set(static_cast<int16_t>(rest[k]->frac));
        restBase[k] = V::Set(rest[k]->base);
        sampleAdd[k] = V::Set(static_cast<int16_t>(rest[k]->add));
        restBaseUp[k] = V::Set(static_cast<int16_t>(static_cast<uint16_t>(rest[k]->base - rest[k]->add)));
      }
      uint16_t g = 0;
      for (const int k : kSumTables[kG]) g = static_cast<uint16_t>(g + t.form16[k].base);
      g = static_cast<uint16_t>(g - t.form16[kGCb].mul * t.restB.add - t.form16[kGCr].mul * t.restR.add);
      baseGUp = V::Set(static_cast<int16_t>(g));
      for (int k = 0; k < kTables; ++k) {
        mul[k] = V::Set(t.form16[k].mul);
        frac[k] = V::Set(static_cast<int16_t>(t.form16[k].frac));
        add[k] = V::Set(static_cast<int16_t>(t.form16[k].add));
      }
      for (int s = 0; s < kSums; ++s) {
        uint16_t together = 0;
        for (int j = 0; j < 3; ++j) {
          const int k = kSumTables[s][j];
          if (k < 0) continue;
          together = static_cast<uint16_t>(together + t.form16[k].base);
          // mul times a sample 32768 up is mul * 32768 more, 32768 modulo 2^16 when mul is odd.
          const bool fromBytes = V::kBytePairs && j < 2;
          if (kHalf && s < kPairedSums && !fromBytes && (t.form16[k].mul & 1) != 0)
            together = static_cast<uint16_t>(together + 32768);
        }
        base[s] = V::Set(static_cast<int16_t>(together));
      }
      for (int s = 0; s < kPairedSums; ++s) {
        const auto byte = [&](int k) { return static_cast<uint8_t>(t.form16[kSumTables[s][k]].mul); };
        pair[s] = V::Set(static_cast<int16_t>((byte(1) << 8) | byte(0)));
      }
    }
    // Table k at the samples v, without its base, added to acc (modulo 2^16);
    // kUp: v is the samples plus 32768, and the table's add is 32768.
    template <bool kUp = false>
    R Add(R acc, int k, R v) const { return Frac<kUp>(V::Add(acc, V::Mul(v, mul[k])), k, v); }
    // restR (k 0) or restB (k 1) at the samples v, less v (their mul is 1).
    R Rest(int k, R v) const { return V::Add(V::MulHiU(V::Add(v, restAdd[k]), restFrac[k]), restBase[k]); }
    // Its part beyond mul * v (k is a constant where this is inlined).
    template <bool kUp = false>
    R Frac(R acc, int k, R v) const {
      if ((kWhole >> k) & 1u) return acc;
      if constexpr (kUp) return V::Add(acc, V::MulHiU(v, frac[k]));
      return V::Add(acc, V::MulHiU(V::Add(v, add[k]), frac[k]));
    }
    // Sum s's tables of R and G at the samples a and b (32768 up with kHalf):
    // v holds lanes of their bytes, a's first.
    R AddPair(R acc, int s, R a, R b, [[maybe_unused]] R v) const {
      if constexpr (V::kBytePairs) {
        return Frac<kHalf>(Frac<kHalf>(V::Add(acc, V::MulBytePairs(v, pair[s])), kSumTables[s][0], a),
                           kSumTables[s][1], b);
      } else {
        return Add<kHalf>(Add<kHalf>(acc, kSumTables[s][0], a), kSumTables[s][1], b);
      }
    }
  };

  template <bool kClamp>
  static R Clamp(R v, R low, R high) {
    if constexpr (kClamp) return V::Min(V::Max(v, low), high);
    return v;
  }

  static void Unpack(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t planePitch, const XrgbParams& args,
                     int32_t width, int32_t rows) {
    // Limits of 0 and 255 are what narrowing to bytes gives anyway.
    const bool bytes = args.yMin == 0 && args.cbMin == 0 && args.crMin == 0 && args.yMax == 255 &&
                       args.cbMax == 255 && args.crMax == 255;
    if (bytes)
      UnpackLimited<false>(src, srcPitch, y, planePitch, args, width, rows);
    else
      UnpackLimited<true>(src, srcPitch, y, planePitch, args, width, rows);
  }

  template <bool kClamp>
  static void UnpackLimited(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t planePitch,
                            const XrgbParams& args, int32_t width, int32_t rows) {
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
      for (; x + 2 * n <= width; x += 2 * n) {
        typename V::Pixels first, second;
        V::template LoadTwo<kHalf>(s + 4 * x, first, second);
        const auto sum = [&](const typename V::Pixels& p, int i, int kb) {
          return V::template Sar<5>(t.template Add<kHalf>(t.AddPair(t.base[i], i, p.r, p.g, p.rg), kb, p.b));
        };
        V::StoreTwo(y + o + x, Clamp<kClamp>(sum(first, kY, kYB), yLow, yHigh),
                    Clamp<kClamp>(sum(second, kY, kYB), yLow, yHigh));
        V::StoreTwo(cb + o + x, Clamp<kClamp>(sum(first, kCb, kCbB), cbLow, cbHigh),
                    Clamp<kClamp>(sum(second, kCb, kCbB), cbLow, cbHigh));
        V::StoreTwo(cr + o + x, Clamp<kClamp>(sum(first, kCr, kCrB), crLow, crHigh),
                    Clamp<kClamp>(sum(second, kCr, kCrB), crLow, crHigh));
      }
      for (; x + n <= width; x += n) {
        R b, g, r, rg;
        V::template LoadPixels<kHalf>(s + 4 * x, b, g, r, rg);
        const auto sum = [&](int i, int kb) {
          return V::template Sar<5>(t.template Add<kHalf>(t.AddPair(t.base[i], i, r, g, rg), kb, b));
        };
        V::StoreNarrowed(y + o + x, Clamp<kClamp>(sum(kY, kYB), yLow, yHigh));
        V::StoreNarrowed(cb + o + x, Clamp<kClamp>(sum(kCb, kCbB), cbLow, cbHigh));
        V::StoreNarrowed(cr + o + x, Clamp<kClamp>(sum(kCr, kCrB), crLow, crHigh));
      }
      for (; x < width; ++x) UnpackPixel(s + 4 * x, y + o + x, cb + o + x, cr + o + x, args);
    }
  }

  static void Pack(const uint8_t* y, int64_t planePitch, uint8_t* dst, int64_t dstPitch, const XrgbParams& args,
                   int32_t width, int32_t rows) {
    if constexpr ((kWhole & kWholeLuma) == kWholeLuma) {
      if (args.tables->packShared) return PackRows<true>(y, planePitch, dst, dstPitch, args, width, rows);
    }
    PackRows<false>(y, planePitch, dst, dstPitch, args, width, rows);
  }

  struct Rgb {
    R b, g, r;
  };
  // The pixels' B, G and R, each to be narrowed to 0..255, from Y, Cb and Cr.
  template <bool kShared>
  static Rgb Convert(const Terms& t, R yv, R cbv, R crv) {
    if constexpr (kShared) {
      const R cbUp = V::Add(cbv, t.sampleAdd[1]), crUp = V::Add(crv, t.sampleAdd[0]);
      const R r = V::Add(V::Add(yv, crUp), V::Add(V::MulHiU(crUp, t.restFrac[0]), t.restBaseUp[0]));
      const R g = V::Add(yv, V::template Sar<5>(t.template Add<true>(t.template Add<true>(t.baseGUp, kGCb, cbUp),
                                                                      kGCr, crUp)));
      const R b = V::Add(V::Add(yv, cbUp), V::Add(V::MulHiU(cbUp, t.restFrac[1]), t.restBaseUp[1]));
      return Rgb{b, g, r};
    } else if constexpr ((kWhole & kWholeLuma) == kWholeLuma) {
      // Y's tables are lowest at 0: the rest of each sum stays within the sum's range.
      // R's and B's rests go by forms of their own.
      const R r = V::Add(V::Add(yv, crv), t.Rest(0, crv));
      const R g = V::Add(yv, V::template Sar<5>(t.Add(t.Add(t.base[kG], kGCb, cbv), kGCr, crv)));
      const R b = V::Add(V::Add(yv, cbv), t.Rest(1, cbv));
      return Rgb{b, g, r};
    } else {
      // The three Y tables share their mul.
      const R ym = V::Mul(yv, t.mul[kRY]);
      const R ry = t.Frac(V::Add(t.base[kR], ym), kRY, yv);
      const R gy = t.Frac(V::Add(t.base[kG], ym), kGY, yv);
      const R by = t.Frac(V::Add(t.base[kB], ym), kBY, yv);
      const R r = V::template Sar<5>(t.Add(ry, kRCr, crv));
      const R g = V::template Sar<5>(t.Add(t.Add(gy, kGCb, cbv), kGCr, crv));
      const R b = V::template Sar<5>(t.Add(by, kBCb, cbv));
      return Rgb{b, g, r};
    }
  }

  // kShared: Cb and Cr each added to their one add (packShared) for every table that reads them.
  template <bool kShared>
  static void PackRows(const uint8_t* y, int64_t planePitch, uint8_t* dst, int64_t dstPitch, const XrgbParams& args,
                       int32_t width, int32_t rows) {
    const Terms t(*args.tables);
    const uint8_t* const cb = args.cb;
    const uint8_t* const cr = args.cr;
    constexpr int32_t n = V::kSamples;
    for (int32_t row = 0; row < rows; ++row) {
      uint8_t* d = dst + dstPitch * row;
      const int64_t o = planePitch * row;
      int32_t x = 0;
      // Two vectors a step where the level lays their lanes out for one store of the pixels.
      for (; x + 2 * n <= width; x += 2 * n) {
        typename V::Samples ys, cbs, crs;
        V::LoadWidenedTwo(y + o + x, ys);
        V::LoadWidenedTwo(cb + o + x, cbs);
        V::LoadWidenedTwo(cr + o + x, crs);
        const Rgb first = Convert<kShared>(t, ys.first, cbs.first, crs.first);
        const Rgb second = Convert<kShared>(t, ys.second, cbs.second, crs.second);
        V::StorePixelsTwo(d + 4 * x, first.b, first.g, first.r, second.b, second.g, second.r);
      }
      for (; x + n <= width; x += n) {
        const Rgb p =
            Convert<kShared>(t, V::LoadWidened(y + o + x), V::LoadWidened(cb + o + x), V::LoadWidened(cr + o + x));
        V::StorePixels(d + 4 * x, p.b, p.g, p.r);
      }
      for (; x < width; ++x) PackPixel(y[o + x], cb[o + x], cr[o + x], d + 4 * x, args);
    }
  }
};

// body(forms) with the forms for the tables: their whole steps left out where
// they have them all.
template <class V, class Body>
void WithForms(const ConversionTables& t, Body body) {
  if (WholeFullRange(t))
    body(XrgbForms16<V, kWholeFullRange>{});
  else
    body(XrgbForms16<V, 0>{});
}

// The same for unpacking, with the samples biased once where every table of
// Y, Cb and Cr takes them so.
template <class V, class Body>
void WithUnpackForms(const ConversionTables& t, Body body) {
  if (!t.halfUnpack) return WithForms<V>(t, body);
  if (WholeFullRange(t))
    body(XrgbForms16<V, kWholeFullRange, true>{});
  else
    body(XrgbForms16<V, 0, true>{});
}

}  // namespace
}  // namespace cshift
