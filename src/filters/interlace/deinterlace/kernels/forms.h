// Deinterlace's SIMD row operations, for the shared row walks. Holds no
// instruction-set code itself.
#pragma once

#include <cstdint>
#include <utility>

#include "filters/interlace/deinterlace/kernels/kernels.h"
#include "frame/kernels/row_walks.h"

namespace deint::forms {
namespace {

using namespace rowblend::walks;

// The SIMD rounding one sample at a time, for the bytes after the last whole vector.
template <class T>
inline T RoundUp(T a, T b) {
  return static_cast<T>((static_cast<uint32_t>(a) + b + 1) >> 1);
}

template <class T>
void AverageTail(const uint8_t* a, const uint8_t* b, uint8_t* d, int32_t from, int32_t bytes) {
  for (int32_t x = from; x + static_cast<int32_t>(sizeof(T)) <= bytes; x += sizeof(T)) {
    T va, vb;
    __builtin_memcpy(&va, a + x, sizeof(T));
    __builtin_memcpy(&vb, b + x, sizeof(T));
    const T v = RoundUp(va, vb);
    __builtin_memcpy(d + x, &v, sizeof(T));
  }
}

template <class T>
void BlendTail(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* d, int32_t from, int32_t bytes) {
  for (int32_t x = from; x + static_cast<int32_t>(sizeof(T)) <= bytes; x += sizeof(T)) {
    T va, vb, vc;
    __builtin_memcpy(&va, a + x, sizeof(T));
    __builtin_memcpy(&vb, b + x, sizeof(T));
    __builtin_memcpy(&vc, c + x, sizeof(T));
    const T v = RoundUp(RoundUp(va, vc), vb);
    __builtin_memcpy(d + x, &v, sizeof(T));
  }
}

// Row operations of a SIMD level from its vector type V (kBytes, Load, Store,
// Avg of samples of type T).
template <class V, class T>
struct VectorOps {
  static void Average(const uint8_t* a, const uint8_t* b, uint8_t* d, int32_t bytes) {
    int32_t x = 0;
    for (; x + V::kBytes <= bytes; x += V::kBytes) V::Store(d + x, V::template Avg<T>(V::Load(a + x), V::Load(b + x)));
    AverageTail<T>(a, b, d, x, bytes);
  }
  static void Blend(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t* d, int32_t bytes) {
    int32_t x = 0;
    for (; x + V::kBytes <= bytes; x += V::kBytes) {
      const auto ac = V::template Avg<T>(V::Load(a + x), V::Load(c + x));
      V::Store(d + x, V::template Avg<T>(ac, V::Load(b + x)));
    }
    BlendTail<T>(a, b, c, d, x, bytes);
  }
  static void Edge(const uint8_t* edge, const uint8_t* neighbour, uint8_t* d, int32_t bytes) {
    Average(edge, neighbour, d, bytes);
  }
};

// The in-place [1 2 1] with the plain members' rounding, for the SIMD levels.
// (a + 2b + c + 2) >> 2 is avg(floor((a + c) / 2), b) with avg rounding up, and
// floor((a + c) / 2) is avg(a, c) less the lowest bit of a ^ c: exact at 8 and
// 16 bits without widening. Edge rows are avg(edge, neighbour) as they are.
// With Rgb the fourth sample of each pixel is the centre row's (the edge row's
// at the edges). Blocks start on whole pixels, so the tail does too.
template <class T, bool Rgb>
struct ExactSample {
  static bool Fourth(int32_t x) { return Rgb && (x / static_cast<int32_t>(sizeof(T))) % 4 == 3; }
  static T Get(const uint8_t* p, int32_t x) {
    T v;
    __builtin_memcpy(&v, p + x, sizeof(T));
    return v;
  }
  static void Put(uint8_t* p, int32_t x, uint32_t v) {
    const T t = static_cast<T>(v);
    __builtin_memcpy(p + x, &t, sizeof(T));
  }
};

template <class V, class T, bool Rgb>
struct ExactRows {
  using S = ExactSample<T, Rgb>;
  static constexpr int32_t kStep = sizeof(T);

  static auto Keep(decltype(V::Load(nullptr)) blended, decltype(V::Load(nullptr)) own) {
    if constexpr (Rgb) return V::Select(V::template FourthSample<T>(), own, blended);
    else return blended;
  }

  // Edge row e (in place) from its neighbour n; the source edge row saved to `save` when given.
  static void Edge(uint8_t* e, const uint8_t* n, uint8_t* save, int32_t bytes) {
    int32_t x = 0;
    for (; x + V::kBytes <= bytes; x += V::kBytes) {
      const auto ve = V::Load(e + x);
      if (save != nullptr) V::Store(save + x, ve);
      V::Store(e + x, Keep(V::template Avg<T>(ve, V::Load(n + x)), ve));
    }
    for (; x + kStep <= bytes; x += kStep) {
      const uint32_t ve = S::Get(e, x);
      if (save != nullptr) S::Put(save, x, ve);
      S::Put(e, x, S::Fourth(x) ? ve : (ve + S::Get(n, x) + 1) >> 1);
    }
  }

  // Middle row b (in place) from the saved row above and the row below, b saved to `save` first.
  static void Middle(const uint8_t* a, uint8_t* b, const uint8_t* c, uint8_t* save, int32_t bytes) {
    const auto one = V::template One<T>();
    int32_t x = 0;
    for (; x + V::kBytes <= bytes; x += V::kBytes) {
      const auto va = V::Load(a + x), vb = V::Load(b + x), vc = V::Load(c + x);
      V::Store(save + x, vb);
      const auto low = V::template Sub<T>(V::template Avg<T>(va, vc), V::And(V::Xor(va, vc), one));
      V::Store(b + x, Keep(V::template Avg<T>(low, vb), vb));
    }
    for (; x + kStep <= bytes; x += kStep) {
      const uint32_t vb = S::Get(b, x);
      S::Put(save, x, vb);
      S::Put(b, x, S::Fourth(x) ? vb : (S::Get(a, x) + 2 * vb + S::Get(c, x) + 2) >> 2);
    }
  }

  // The plain in-place walk, each row's copy taken block by block just before
  // the block is overwritten.
  static void Plane(const uint8_t*, int64_t, uint8_t* plane, int64_t pitch, const InPlaceParams& lines, int32_t bytes,
                    int32_t m) {
    const auto row = [&](int32_t r) { return At(plane, r * pitch); };
    uint8_t* above = lines.line0;
    uint8_t* current = lines.line1;
    Edge(row(0), row(1), above, bytes);
    for (int32_t r = 1; r <= m; ++r) {
      Middle(above, row(r), row(r + 1), current, bytes);
      std::swap(above, current);
    }
    Edge(row(m + 1), above, nullptr, bytes);
  }
};

template <class V, class T>
constexpr SimdKernels Simd() {
  using Ops = VectorOps<V, T>;
  return {&AverageRows<Ops>, BlendSet<Ops>(), &ExactRows<V, T, false>::Plane, &ExactRows<V, T, true>::Plane};
}

}  // namespace
}  // namespace deint::forms
