// What every level shares: which two source rows and which weights make each
// output row, the exact formulas, and the walks over a band's rows. A level
// supplies its row operations and gets its progressive and interlaced kernels:
//   Ops::template Row<T, K>(a, b, out, samples, params)                one planar chroma row
//   Ops::template Pack<K, Uyvy>(y, cbA, cbB, crA, crB, out, width, params)  one packed row
#pragma once

#include <cstdint>
#include <type_traits>

#include "frame/kernels/upsample420/upsample420.h"

namespace upsample420::walks {
namespace {

enum class Blend : uint8_t { k31, k53, k71 };

// Output row = Blend(row a, row b), the heavier weight on a.
struct RowPair {
  int32_t a, b;
  Blend blend;
};

// A neighbour beyond the frame is the row itself.
inline RowPair ProgressivePair(int32_t i, int32_t rows) {
  const int32_t m = i >> 1;
  const int32_t n = (i & 1) ? m + 1 : m - 1;
  return {m, (n < 0 || n >= rows) ? m : n, Blend::k31};
}

// Beyond the frame, the nearest row of the same field is the row itself.
inline RowPair InterlacedPair(int32_t i, int32_t rows) {
  const int32_t g = i >> 2;
  int32_t a = 2 * g, b = 0;
  Blend k = Blend::k71;
  switch (i & 3) {
    case 0: b = a - 2; break;
    case 1: a += 1; b = a - 2; k = Blend::k53; break;
    case 2: b = a + 2; k = Blend::k53; break;
    default: a += 1; b = a + 2; break;
  }
  return {a, (b < 0 || b >= rows) ? a : b, k};
}

template <Blend K>
inline uint32_t Exact(uint32_t a, uint32_t b) {
  if constexpr (K == Blend::k31) return (3 * a + b + 2) >> 2;
  else if constexpr (K == Blend::k53) return (5 * a + 3 * b + 4) >> 3;
  else return (7 * a + b + 4) >> 3;
}

// Samples by byte address: rows of 16-bit samples need not be 2-byte aligned.
template <class T>
inline uint32_t Get(const uint8_t* row, int32_t x) {
  T v;
  __builtin_memcpy(&v, row + x * static_cast<int32_t>(sizeof(T)), sizeof(T));
  return v;
}
template <class T>
inline void Put(uint8_t* row, int32_t x, uint32_t v) {
  const T t = static_cast<T>(v);
  __builtin_memcpy(row + x * static_cast<int32_t>(sizeof(T)), &t, sizeof(T));
}

inline const uint8_t* RowAt(const uint8_t* plane, int64_t pitch, int32_t r) { return plane + pitch * r; }
inline uint8_t* RowAt(uint8_t* plane, int64_t pitch, int32_t r) { return plane + pitch * r; }

// One pixel pair; the second luma sample of an odd width's last pair repeats the first.
template <bool Uyvy>
inline void PackPair(uint8_t* out, uint8_t y0, uint8_t y1, uint8_t cb, uint8_t cr) {
  if constexpr (Uyvy) {
    out[0] = cb, out[1] = y0, out[2] = cr, out[3] = y1;
  } else {
    out[0] = y0, out[1] = cb, out[2] = y1, out[3] = cr;
  }
}
inline uint8_t SecondLuma(const uint8_t* y, int32_t p, int32_t width) {
  return 2 * p + 1 < width ? y[2 * p + 1] : y[2 * p];
}

// The exact formula over pairs p0.. of a packed row: the scalar tail of the SIMD forms.
template <Blend K, bool Uyvy>
inline void PackTail(const uint8_t* y, const uint8_t* cbA, const uint8_t* cbB, const uint8_t* crA,
                     const uint8_t* crB, uint8_t* out, int32_t width, int32_t p0) {
  for (int32_t p = p0; 2 * p < width; ++p)
    PackPair<Uyvy>(out + 4 * p, y[2 * p], SecondLuma(y, p, width), static_cast<uint8_t>(Exact<K>(cbA[p], cbB[p])),
                   static_cast<uint8_t>(Exact<K>(crA[p], crB[p])));
}

template <class Ops, class T>
inline void BlendRow(Blend k, const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t samples,
                     const UpsampleParams& w) {
  switch (k) {
    case Blend::k31: Ops::template Row<T, Blend::k31>(a, b, out, samples, w); break;
    case Blend::k53: Ops::template Row<T, Blend::k53>(a, b, out, samples, w); break;
    case Blend::k71: Ops::template Row<T, Blend::k71>(a, b, out, samples, w); break;
  }
}

template <class Ops, bool Uyvy>
inline void PackRow(Blend k, const uint8_t* y, const uint8_t* cbA, const uint8_t* cbB, const uint8_t* crA,
                    const uint8_t* crB, uint8_t* out, int32_t width, const UpsampleParams& w) {
  switch (k) {
    case Blend::k31: Ops::template Pack<Blend::k31, Uyvy>(y, cbA, cbB, crA, crB, out, width, w); break;
    case Blend::k53: Ops::template Pack<Blend::k53, Uyvy>(y, cbA, cbB, crA, crB, out, width, w); break;
    case Blend::k71: Ops::template Pack<Blend::k71, Uyvy>(y, cbA, cbB, crA, crB, out, width, w); break;
  }
}

template <bool Interlaced>
inline RowPair PairOf(int32_t i, int32_t rows) {
  return Interlaced ? InterlacedPair(i, rows) : ProgressivePair(i, rows);
}

// A planar chroma plane's rows.
template <class Ops, class T, bool Interlaced>
void Planar(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const UpsampleParams& p, int32_t width,
            int32_t height) {
  const int32_t rows = p.frameRows / 2;
  for (int32_t i = p.first; i < p.first + height; ++i) {
    const RowPair q = PairOf<Interlaced>(i, rows);
    BlendRow<Ops, T>(q.blend, RowAt(src, sp, q.a), RowAt(src, sp, q.b), RowAt(dst, dp, i), width, p);
  }
}

// Packed rows: each luma row with the chroma rows of the same index, both planes at once.
template <class Ops, bool Uyvy, bool Interlaced>
void Packed(const uint8_t* y, int64_t yp, uint8_t* dst, int64_t dp, const UpsampleParams& p, int32_t width,
            int32_t height) {
  const int32_t rows = p.frameRows / 2;
  for (int32_t i = p.first; i < p.first + height; ++i) {
    const RowPair q = PairOf<Interlaced>(i, rows);
    PackRow<Ops, Uyvy>(q.blend, RowAt(y, yp, i), RowAt(p.cb, p.cbPitch, q.a), RowAt(p.cb, p.cbPitch, q.b),
                       RowAt(p.cr, p.crPitch, q.a), RowAt(p.cr, p.crPitch, q.b), RowAt(dst, dp, i), width, p);
  }
}

// The progressive and interlaced kernels of a level; packed ones only where the level has them.
template <class Ops, bool HasPacked>
constexpr UpsampleKernels LevelKernels() {
  UpsampleKernels k{};
  k.planar8[0] = &Planar<Ops, uint8_t, false>;
  k.planar8[1] = &Planar<Ops, uint8_t, true>;
  k.planar16[0] = &Planar<Ops, uint16_t, false>;
  k.planar16[1] = &Planar<Ops, uint16_t, true>;
  if constexpr (HasPacked) {
    k.yuyv[0] = &Packed<Ops, false, false>;
    k.yuyv[1] = &Packed<Ops, false, true>;
    k.uyvy[0] = &Packed<Ops, true, false>;
    k.uyvy[1] = &Packed<Ops, true, true>;
  }
  return k;
}

// The blends of a SIMD level from its vector type V (simd::V128 or V256, and
// for packed rows LoadHalf and InterleaveLow/High of bytes), built from the
// rounding-up average alone: with s = avg(~a, ~b), ~s is the average rounded
// down, and
//   3:1 = avg(~s, a),  5:3 = avg(~avg(s, ~b), a),  7:1 = avg(~avg(s, ~a), a),
// each equal to its exact formula for every pair of 8-bit or 16-bit samples.
template <class V>
struct VectorBlend {
  using R = typename V::R;
  static R Not(R v) { return V::Xor(v, V::Set(-1)); }

  template <class T, Blend K>
  static R Mix(R a, R b) {
    const R s = V::template Avg<T>(Not(a), Not(b));
    if constexpr (K == Blend::k31) return V::template Avg<T>(Not(s), a);
    else if constexpr (K == Blend::k53) return V::template Avg<T>(Not(V::template Avg<T>(s, Not(b))), a);
    else return V::template Avg<T>(Not(V::template Avg<T>(s, Not(a))), a);
  }

  template <class T, Blend K>
  static void Row(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t samples, const UpsampleParams&) {
    const int32_t bytes = samples * static_cast<int32_t>(sizeof(T));
    int32_t x = 0;
    for (; x + V::kBytes <= bytes; x += V::kBytes) V::Store(out + x, Mix<T, K>(V::Load(a + x), V::Load(b + x)));
    for (int32_t s = x / static_cast<int32_t>(sizeof(T)); s < samples; ++s)
      Put<T>(out, s, Exact<K>(Get<T>(a, s), Get<T>(b, s)));
  }

  // 32 pixels a step, then 16, then pair by pair (V of 16 bytes).
  template <Blend K, bool Uyvy>
  static void Pack(const uint8_t* y, const uint8_t* cbA, const uint8_t* cbB, const uint8_t* crA, const uint8_t* crB,
                   uint8_t* out, int32_t width, const UpsampleParams&) {
    static_assert(V::kBytes == 16);
    const auto interleave = [](auto luma, auto uv, uint8_t* to) {
      if constexpr (Uyvy) {
        V::Store(to, V::InterleaveLow(uv, luma));
        V::Store(to + 16, V::InterleaveHigh(uv, luma));
      } else {
        V::Store(to, V::InterleaveLow(luma, uv));
        V::Store(to + 16, V::InterleaveHigh(luma, uv));
      }
    };
    int32_t p = 0;  // pixel pairs done
    for (; 2 * p + 32 <= width; p += 16) {
      const auto cb = Mix<uint8_t, K>(V::Load(cbA + p), V::Load(cbB + p));
      const auto cr = Mix<uint8_t, K>(V::Load(crA + p), V::Load(crB + p));
      interleave(V::Load(y + 2 * p), V::InterleaveLow(cb, cr), out + 4 * p);
      interleave(V::Load(y + 2 * p + 16), V::InterleaveHigh(cb, cr), out + 4 * p + 32);
    }
    if (2 * p + 16 <= width) {
      const auto cb = Mix<uint8_t, K>(V::LoadHalf(cbA + p), V::LoadHalf(cbB + p));
      const auto cr = Mix<uint8_t, K>(V::LoadHalf(crA + p), V::LoadHalf(crB + p));
      interleave(V::Load(y + 2 * p), V::InterleaveLow(cb, cr), out + 4 * p);
      p += 8;
    }
    PackTail<K, Uyvy>(y, cbA, cbB, crA, crB, out, width, p);
  }
};

}  // namespace
}  // namespace upsample420::walks
