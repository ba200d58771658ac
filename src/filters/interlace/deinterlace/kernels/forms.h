// The row walks shared by every level: a level supplies its row operations
// (Ops::Average, Ops::Blend, Ops::Edge on one row of `count` units) and gets
// the kernel forms. Holds no instruction-set code itself.
#pragma once

#include <cstdint>

#include "filters/interlace/deinterlace/kernels/kernels.h"

namespace deint::forms {
// Each kernel file compiles these with its own instruction set: internal
// linkage keeps the linker from handing one file's copy to another.
namespace {

inline const uint8_t* At(const void* p, int64_t offset) { return static_cast<const uint8_t*>(p) + offset; }
inline uint8_t* At(void* p, int64_t offset) { return static_cast<uint8_t*>(p) + offset; }

template <class Ops>
void AverageRows(const void* a, const void* b, void* dst, int32_t count, int32_t rows, int64_t sp, int64_t dp) {
  for (int32_t r = 0; r < rows; ++r) Ops::Average(At(a, r * sp), At(b, r * sp), At(dst, r * dp), count);
}

template <class Ops>
void Middle(const void* above, void* dst, int32_t count, int32_t m, int64_t sp, int64_t dp) {
  for (int32_t i = 0; i < m; ++i)
    Ops::Blend(At(above, i * sp), At(above, (i + 1) * sp), At(above, (i + 2) * sp), At(dst, i * dp), count);
}

template <class Ops>
void Whole(const void* src, void* dst, int32_t count, int32_t m, int64_t sp, int64_t dp) {
  Ops::Edge(At(src, 0), At(src, sp), At(dst, 0), count);
  Middle<Ops>(src, At(dst, dp), count, m, sp, dp);
  Ops::Edge(At(src, (m + 1) * sp), At(src, m * sp), At(dst, (m + 1) * dp), count);
}

template <class Ops>
void Top(const void* src, void* dst, int32_t count, int32_t m, int64_t sp, int64_t dp) {
  Ops::Edge(At(src, 0), At(src, sp), At(dst, 0), count);
  Middle<Ops>(src, At(dst, dp), count, m, sp, dp);
}

template <class Ops>
void Bottom(const void* src, void* dst, int32_t count, int32_t m, int64_t sp, int64_t dp) {
  Middle<Ops>(src, dst, count, m, sp, dp);
  Ops::Edge(At(src, (m + 1) * sp), At(src, m * sp), At(dst, m * dp), count);
}

template <class Ops>
constexpr Blend121Set BlendSet() {
  return {&Whole<Ops>, &Top<Ops>, &Middle<Ops>, &Bottom<Ops>};
}

template <class Ops>
constexpr SimdKernels Simd() {
  return {&AverageRows<Ops>, BlendSet<Ops>()};
}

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

}  // namespace
}  // namespace deint::forms
