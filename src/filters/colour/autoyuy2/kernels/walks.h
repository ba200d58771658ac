// What every level shares: which two source rows and which weights make each
// output row, the exact formulas, and the walks over a band's rows. A level
// supplies its row operations and gets its progressive and interlaced kernels:
//   Ops::template Row<T, K>(a, b, out, samples, work)                one planar chroma row
//   Ops::template Pack<K, Uyvy>(y, cbA, cbB, crA, crB, out, width, work)  one packed row
// Each kernel file compiles these with its own instruction set: internal
// linkage keeps the linker from handing one file's copy to another.
#pragma once

#include <cstdint>
#include <type_traits>

#include "filters/colour/autoyuy2/kernels/kernels.h"
#include "frame/row_helpers.h"

namespace ay2::walks {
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

inline const uint8_t* Src(const Band& b, int plane, int32_t r) { return b.src[plane] + b.srcPitch[plane] * r; }
inline uint8_t* Dst(const Band& b, int plane, int32_t r) { return b.dst[plane] + b.dstPitch[plane] * r; }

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

inline void CopyLuma(const Band& b, int32_t sampleBytes) {
  CopyPlane(Src(b, 0, b.first), Dst(b, 0, b.first), b.width * sampleBytes, b.end - b.first, b.srcPitch[0],
            b.dstPitch[0]);
}

template <class Ops, class T>
inline void BlendRow(Blend k, const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t samples, const Work& w) {
  switch (k) {
    case Blend::k31: Ops::template Row<T, Blend::k31>(a, b, out, samples, w); break;
    case Blend::k53: Ops::template Row<T, Blend::k53>(a, b, out, samples, w); break;
    case Blend::k71: Ops::template Row<T, Blend::k71>(a, b, out, samples, w); break;
  }
}

template <class Ops, bool Uyvy>
inline void PackRow(Blend k, const uint8_t* y, const uint8_t* cbA, const uint8_t* cbB, const uint8_t* crA,
                    const uint8_t* crB, uint8_t* out, int32_t width, const Work& w) {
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

// Planar: the band's luma rows copied, then each chroma plane row by row.
template <class Ops, class T, bool Interlaced>
void PlanarBand(const Band& b, const Work& w, const CombRows&) {
  CopyLuma(b, sizeof(T));
  const int32_t rows = b.height / 2;
  for (int plane = 1; plane <= 2; ++plane) {
    for (int32_t i = b.first; i < b.end; ++i) {
      const RowPair p = PairOf<Interlaced>(i, rows);
      BlendRow<Ops, T>(p.blend, Src(b, plane, p.a), Src(b, plane, p.b), Dst(b, plane, i), b.chromaWidth, w);
    }
  }
}

// Packed: each luma row with the chroma rows of the same index, both planes at once.
template <class Ops, bool Uyvy, bool Interlaced>
void PackedBand(const Band& b, const Work& w, const CombRows&) {
  const int32_t rows = b.height / 2;
  for (int32_t i = b.first; i < b.end; ++i) {
    const RowPair p = PairOf<Interlaced>(i, rows);
    PackRow<Ops, Uyvy>(p.blend, Src(b, 0, i), Src(b, 1, p.a), Src(b, 1, p.b), Src(b, 2, p.a), Src(b, 2, p.b),
                       Dst(b, 0, i), b.width, w);
  }
}

// The progressive and interlaced kernels of a level; packed ones only when the level has them.
template <class Ops, bool HasPacked>
BandKernel LevelKernel(Output output, Mode mode, bool deep) {
  if (mode != Mode::Progressive && mode != Mode::Interlaced) return nullptr;
  const bool inter = mode == Mode::Interlaced;
  if (output == Output::Planar) {
    if (deep) return inter ? &PlanarBand<Ops, uint16_t, true> : &PlanarBand<Ops, uint16_t, false>;
    return inter ? &PlanarBand<Ops, uint8_t, true> : &PlanarBand<Ops, uint8_t, false>;
  }
  if constexpr (HasPacked) {
    if (deep) return nullptr;
    if (output == Output::Uyvy) return inter ? &PackedBand<Ops, true, true> : &PackedBand<Ops, true, false>;
    return inter ? &PackedBand<Ops, false, true> : &PackedBand<Ops, false, false>;
  }
  return nullptr;
}

// The blends of a SIMD level from its vector type V (kBytes, Load, Store,
// Not, Avg of samples of type T), built from the rounding-up average alone:
// with s = avg(~a, ~b), ~s is the average rounded down, and
//   3:1 = avg(~s, a),  5:3 = avg(~avg(s, ~b), a),  7:1 = avg(~avg(s, ~a), a),
// each equal to its exact formula for every pair of 8-bit or 16-bit samples.
template <class V>
struct VectorBlend {
  template <class T, Blend K, class R>
  static R Mix(R a, R b) {
    const R s = V::template Avg<T>(V::Not(a), V::Not(b));
    if constexpr (K == Blend::k31) return V::template Avg<T>(V::Not(s), a);
    else if constexpr (K == Blend::k53) return V::template Avg<T>(V::Not(V::template Avg<T>(s, V::Not(b))), a);
    else return V::template Avg<T>(V::Not(V::template Avg<T>(s, V::Not(a))), a);
  }

  template <class T, Blend K>
  static void Row(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t samples, const Work&) {
    const int32_t bytes = samples * static_cast<int32_t>(sizeof(T));
    int32_t x = 0;
    for (; x + V::kBytes <= bytes; x += V::kBytes) V::Store(out + x, Mix<T, K>(V::Load(a + x), V::Load(b + x)));
    for (int32_t s = x / static_cast<int32_t>(sizeof(T)); s < samples; ++s)
      Put<T>(out, s, Exact<K>(Get<T>(a, s), Get<T>(b, s)));
  }

  // 32 pixels a step, then 16, then pair by pair (V of 16 bytes).
  template <Blend K, bool Uyvy>
  static void Pack(const uint8_t* y, const uint8_t* cbA, const uint8_t* cbB, const uint8_t* crA, const uint8_t* crB,
                   uint8_t* out, int32_t width, const Work&) {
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
}  // namespace ay2::walks
