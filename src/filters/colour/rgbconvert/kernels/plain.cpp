/*
 * Converts pixels one at a time: table entries for the three input samples are added to an offset,
 * shifted down and limited. The public overloads fix the sample type from the table type, and the
 * two 8-bit 4:4:4 conversions take the packed tables when there are any. PackTables8 writes the
 * word layout that Sums reads, so the two must change together. The chroma set is made from the
 * shared row templates with their non-vector policy.
 */
#include <algorithm>
#include <type_traits>

#include "filters/colour/rgbconvert/kernels/kernels.h"
#include "filters/colour/rgbconvert/kernels/chroma_rows.h"

namespace rgbconv {
namespace {

using chroma::RowOf;

// 8-bit sums shift by 6, deeper by 8.
template <class S>
constexpr int kForwardShift = sizeof(S) == 1 ? 6 : 8;
// The packed loops below write the 8-bit shifts 6 and 5 as literals, so a change here has to be
// made there too.
template <class S>
constexpr int kInverseShift = sizeof(S) == 1 ? 5 : 8;

// Splits one table block into nine pointers, each a stride after the last, and turns a B, G, R
// pixel into Y, Cb or Cr. It keeps a reference to the constants, which must outlive it.
template <class S, class Tb>
struct Forward {
  using T = std::remove_const_t<std::remove_pointer_t<decltype(Tb::t)>>;
  const T *yr, *yg, *yb, *br, *bg, *bb, *rr, *rg, *rb;
  const Constants& c;
  Forward(const Tb& t, const Constants& k)
      : yr(t.t), yg(t.t + t.stride), yb(t.t + 2 * t.stride), br(t.t + 3 * t.stride), bg(t.t + 4 * t.stride),
        bb(t.t + 5 * t.stride), rr(t.t + 6 * t.stride), rg(t.t + 7 * t.stride), rb(t.t + 8 * t.stride), c(k) {}
  // Limits in 32 bits before narrowing; a byte cast first would turn 300 into 44.
  static S Clamp(int32_t v, int32_t lo, int32_t hi) { return static_cast<S>(std::min(std::max(v, lo), hi)); }
  S Y(const S* px) const {
    // The shift itself floors, so any rounding has to be in the offset already: a total of 1063
    // gives 16, as 1063 / 64 is 16.6.
    return Clamp((yr[px[2]] + yg[px[1]] + yb[px[0]] + c.offsetY) >> kForwardShift<S>, c.yMin, c.yMax);
  }
  S Cb(const S* px) const {
    return Clamp((br[px[2]] + bg[px[1]] + bb[px[0]] + c.offsetCb) >> kForwardShift<S>, c.cbMin, c.cbMax);
  }
  S Cr(const S* px) const {
    return Clamp((rr[px[2]] + rg[px[1]] + rb[px[0]] + c.offsetCr) >> kForwardShift<S>, c.crMin, c.crMax);
  }
};

template <class S, class Tb>
void DoRgbTo444(const uint8_t* src, int64_t srcPitch, const Planes& dst, const Tb& tables, const Constants& c,
              int32_t width, int32_t rows) {
  const Forward<S, Tb> f(tables, c);
  for (int32_t r = 0; r < rows; ++r) {
    const S* in = RowOf<S>(src, srcPitch, r);
    S* y = RowOf<S>(dst.p[0], dst.pitch[0], r);
    S* cb = RowOf<S>(dst.p[1], dst.pitch[1], r);
    S* cr = RowOf<S>(dst.p[2], dst.pitch[2], r);
    for (int32_t x = 0; x < width; ++x, in += 4) {
      y[x] = f.Y(in);
      cb[x] = f.Cb(in);
      cr[x] = f.Cr(in);
    }
  }
}

template <class S, class Tb>
void DoRgbToYuy2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const Tb& tables,
               const Constants& c, int32_t width, int32_t rows) {
  const Forward<S, Tb> f(tables, c);
  for (int32_t r = 0; r < rows; ++r) {
    const S* in = RowOf<S>(src, srcPitch, r);
    S* out = RowOf<S>(dst, dstPitch, r);
    // Each step writes a whole unit of four samples, so an odd width needs room for one more
    // pixel: width 5 writes 12 samples. The missing sixth pixel is not read.
    for (int32_t x = 0; x < width; x += 2, in += 8, out += 4) {
      out[0] = f.Y(in);
      out[1] = f.Cb(in);
      out[2] = x + 1 < width ? f.Y(in + 4) : static_cast<S>(c.yMin);
      out[3] = f.Cr(in);
    }
  }
}

template <class S, class Tb>
void DoYuv444ToRgb(const Planes& src, uint8_t* dst, int64_t dstPitch, const Tb& tables, const Constants& c,
                 int32_t width, int32_t rows) {
  const int32_t s = tables.stride;
  const auto *ty = tables.t, *rCr = ty + s, *gCb = ty + 2 * s, *gCr = ty + 3 * s, *bCb = ty + 4 * s;
  // Deep output spans all 16 bits whatever the input depth; indexMax bounds only the table index.
  const int32_t top = sizeof(S) == 1 ? 255 : 65535;
  const int32_t maxIndex = tables.indexMax;
  const auto clamp = [top](int32_t v) { return static_cast<S>(std::min(std::max(v, 0), top)); };
  for (int32_t r = 0; r < rows; ++r) {
    const S* yRow = RowOf<S>(src.p[0], src.pitch[0], r);
    const S* cbRow = RowOf<S>(src.p[1], src.pitch[1], r);
    const S* crRow = RowOf<S>(src.p[2], src.pitch[2], r);
    S* out = RowOf<S>(dst, dstPitch, r);
    for (int32_t x = 0; x < width; ++x, out += 4) {
      // A deep sample above the depth's top would reach into the next table.
      const int32_t y = std::min<int32_t>(yRow[x], maxIndex), cb = std::min<int32_t>(cbRow[x], maxIndex),
                    cr = std::min<int32_t>(crRow[x], maxIndex);
      out[2] = clamp((ty[y] + rCr[cr] + c.offsetR) >> kInverseShift<S>);
      out[1] = clamp((ty[y] + gCb[cb] + gCr[cr] + c.offsetG) >> kInverseShift<S>);
      out[0] = clamp((ty[y] + bCb[cb] + c.offsetB) >> kInverseShift<S>);
      out[3] = 0;
    }
  }
}

// The three sums of a pixel from the packed tables, each with its offset.
struct PackedSums {
  // Outputs in lane order: Y, Cb, Cr forward and R, G, B inverse.
  int32_t a, b, c;
};
inline PackedSums Sums(const uint64_t* packed, uint8_t s0, uint8_t s1, uint8_t s2, int32_t o0, int32_t o1,
                       int32_t o2) {
  // One addition sums all three outputs at once. A biased entry is at most 65535, so a lane
  // reaches at most 196605, well below 2^21, and cannot carry into the next.
  const uint64_t w = packed[s0] + packed[256 + s1] + packed[512 + s2];
  constexpr uint64_t mask = (uint64_t{1} << kPackLane) - 1;
  constexpr int32_t bias = 3 * kPackBias;
  // Each lane holds three biases, one per word, whether or not the output uses that input. Entries
  // 100, -50 and 7 are stored as 32868, 32718 and 32775; their sum 98361 less 98304 is 57.
  return {static_cast<int32_t>(w & mask) - bias + o0, static_cast<int32_t>((w >> kPackLane) & mask) - bias + o1,
          static_cast<int32_t>((w >> (2 * kPackLane)) & mask) - bias + o2};
}
inline uint8_t Clamp8(int32_t v, int32_t lo, int32_t hi) { return static_cast<uint8_t>(std::min(std::max(v, lo), hi)); }

void PackedRgbTo444(const uint8_t* src, int64_t srcPitch, const Planes& dst, const uint64_t* packed,
                    const Constants& c, int32_t width, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* in = src + srcPitch * r;
    uint8_t* y = dst.p[0] + dst.pitch[0] * r;
    uint8_t* cb = dst.p[1] + dst.pitch[1] * r;
    uint8_t* cr = dst.p[2] + dst.pitch[2] * r;
    for (int32_t x = 0; x < width; ++x, in += 4) {
      // The packed tables come in the order R, G, B while the pixel is stored B, G, R, hence the
      // reversed indices.
      const PackedSums s = Sums(packed, in[2], in[1], in[0], c.offsetY, c.offsetCb, c.offsetCr);
      y[x] = Clamp8(s.a >> 6, c.yMin, c.yMax);
      cb[x] = Clamp8(s.b >> 6, c.cbMin, c.cbMax);
      cr[x] = Clamp8(s.c >> 6, c.crMin, c.crMax);
    }
  }
}

void PackedYuv444ToRgb(const Planes& src, uint8_t* dst, int64_t dstPitch, const uint64_t* packed, const Constants& c,
                       int32_t width, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* yRow = src.p[0] + src.pitch[0] * r;
    const uint8_t* cbRow = src.p[1] + src.pitch[1] * r;
    const uint8_t* crRow = src.p[2] + src.pitch[2] * r;
    uint8_t* out = dst + dstPitch * r;
    for (int32_t x = 0; x < width; ++x, out += 4) {
      const PackedSums s = Sums(packed, yRow[x], cbRow[x], crRow[x], c.offsetR, c.offsetG, c.offsetB);
      // Lane order is R, G, B, so the last sum goes to the first byte.
      out[0] = Clamp8(s.c >> 5, 0, 255);
      out[1] = Clamp8(s.b >> 5, 0, 255);
      out[2] = Clamp8(s.a >> 5, 0, 255);
      out[3] = 0;
    }
  }
}

}  // namespace

// Steps through the source tables 256 entries at a time without being given a stride, so they must
// lie exactly that far apart.
void PackTables8(const int16_t* t, bool forward, uint64_t* out) {
  // Forward: input R, G, B to outputs Y, Cb, Cr, table (output * 3 + input).
  // Inverse: input Y, Cb, Cr to outputs R, G, B from tables Y, R from Cr,
  // G from Cb, G from Cr, B from Cb (-1: the output does not use the input).
  constexpr int kInverse[3][3] = {{0, 0, 0}, {-1, 2, 4}, {1, 3, -1}};
  for (int input = 0; input < 3; ++input)
    for (int v = 0; v < 256; ++v) {
      uint64_t word = 0;
      for (int output = 0; output < 3; ++output) {
        // For input 1 and output 2, forward takes table 7 (Cr from G) and inverse takes table 4 (B
        // from Cb).
        const int table = forward ? output * 3 + input : kInverse[input][output];
        // An unused input still gets the bias below, which keeps the count at three per lane for
        // Sums.
        const int32_t entry = table < 0 ? 0 : t[table * 256 + v];
        // The bias makes the entry non-negative before the cast: -32768 becomes 0 and 32767
        // becomes 65535. A negative value would sign-extend and set bits in the lanes above.
        word |= static_cast<uint64_t>(entry + kPackBias) << (kPackLane * output);
      }
      out[input * 256 + v] = word;
    }
}

void RgbTo444(const uint8_t* src, int64_t srcPitch, const Planes& dst, const Tables8& tables, const Constants& c,
              int32_t width, int32_t rows) {
  // Both paths give the same samples. Without packed words, tables.t and tables.stride are used
  // instead.
  if (tables.packed != nullptr) PackedRgbTo444(src, srcPitch, dst, tables.packed, c, width, rows);
  else DoRgbTo444<uint8_t>(src, srcPitch, dst, tables, c, width, rows);
}
void RgbTo444(const uint8_t* src, int64_t srcPitch, const Planes& dst, const TablesDeep& tables, const Constants& c,
              int32_t width, int32_t rows) {
  DoRgbTo444<uint16_t>(src, srcPitch, dst, tables, c, width, rows);
}
void RgbToYuy2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const Tables8& tables,
               const Constants& c, int32_t width, int32_t rows) {
  // Has no packed path, so tables.t must be valid here even when packed is set.
  DoRgbToYuy2<uint8_t>(src, srcPitch, dst, dstPitch, tables, c, width, rows);
}
void RgbToYuy2(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const TablesDeep& tables,
               const Constants& c, int32_t width, int32_t rows) {
  DoRgbToYuy2<uint16_t>(src, srcPitch, dst, dstPitch, tables, c, width, rows);
}
void Yuv444ToRgb(const Planes& src, uint8_t* dst, int64_t dstPitch, const Tables8& tables, const Constants& c,
                 int32_t width, int32_t rows) {
  // The packed path needs no index limit, since a byte cannot pass the end of a 256-entry table.
  if (tables.packed != nullptr) PackedYuv444ToRgb(src, dst, dstPitch, tables.packed, c, width, rows);
  else DoYuv444ToRgb<uint8_t>(src, dst, dstPitch, tables, c, width, rows);
}
void Yuv444ToRgb(const Planes& src, uint8_t* dst, int64_t dstPitch, const TablesDeep& tables, const Constants& c,
                 int32_t width, int32_t rows) {
  DoYuv444ToRgb<uint16_t>(src, dst, dstPitch, tables, c, width, rows);
}

namespace {
template <class S>
const ChromaKernels kPlain = {chroma::Up422To444Rows<S, chroma::NoVector<S>>,
                              chroma::Down444To422Rows<S, chroma::NoVector<S>>,
                              chroma::Up420To422Rows<S, chroma::NoVector<S>>,
                              chroma::Down422To420Rows<S, chroma::NoVector<S>>};
}  // namespace

const ChromaKernels& Chroma_u8_plain() { return kPlain<uint8_t>; }
const ChromaKernels& Chroma_u16_plain() { return kPlain<uint16_t>; }

const ConvertKernels& Convert_plain() {
  // The overloads share names, so each member's pointer type picks the 8-bit or the deep one; the
  // order must follow the struct's declaration.
  static const ConvertKernels k = {RgbTo444, Yuv444ToRgb, RgbTo444, Yuv444ToRgb, RgbToYuy2, RgbToYuy2};
  return k;
}

}  // namespace rgbconv
