// The row walks of the blends: given a level's row operations (Ops::Average,
// Ops::Blend, Ops::Edge on one row of `count` units), the kernel forms. Holds
// no instruction-set code itself; every file that includes it compiles it with
// its own.
#pragma once

#include <cstdint>

#include "frame/kernels/row_blend.h"

namespace rowblend::walks {
namespace {

inline const uint8_t* At(const void* p, int64_t offset) { return static_cast<const uint8_t*>(p) + offset; }
inline uint8_t* At(void* p, int64_t offset) { return static_cast<uint8_t*>(p) + offset; }

template <class Ops>
void AverageRows(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const AverageParams& p, int32_t count,
                 int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) Ops::Average(At(src, r * sp), At(p.partner, r * sp), At(dst, r * dp), count);
}

template <class Ops>
void Middle(const uint8_t* above, int64_t sp, uint8_t* dst, int64_t dp, const Blend121Params&, int32_t count,
            int32_t m) {
  for (int32_t i = 0; i < m; ++i)
    Ops::Blend(At(above, i * sp), At(above, (i + 1) * sp), At(above, (i + 2) * sp), At(dst, i * dp), count);
}

template <class Ops>
void Whole(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const Blend121Params& p, int32_t count,
           int32_t m) {
  Ops::Edge(At(src, 0), At(src, sp), At(dst, 0), count);
  Middle<Ops>(src, sp, At(dst, dp), dp, p, count, m);
  Ops::Edge(At(src, (m + 1) * sp), At(src, m * sp), At(dst, (m + 1) * dp), count);
}

template <class Ops>
void Top(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const Blend121Params& p, int32_t count,
         int32_t m) {
  Ops::Edge(At(src, 0), At(src, sp), At(dst, 0), count);
  Middle<Ops>(src, sp, At(dst, dp), dp, p, count, m);
}

template <class Ops>
void Bottom(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const Blend121Params& p, int32_t count,
            int32_t m) {
  Middle<Ops>(src, sp, dst, dp, p, count, m);
  Ops::Edge(At(src, (m + 1) * sp), At(src, m * sp), At(dst, m * dp), count);
}

template <class Ops>
constexpr Blend121Set BlendSet() {
  return {&Whole<Ops>, &Top<Ops>, &Middle<Ops>, &Bottom<Ops>};
}

}  // namespace
}  // namespace rowblend::walks
