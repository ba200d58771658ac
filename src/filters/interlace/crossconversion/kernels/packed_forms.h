// The packed group walk with the tables' exact integer forms, shared by the
// SIMD levels: a level supplies its vector of 16-bit lanes V (kSamples lanes,
// Load, Store, Set, Add, Sub, And, Or, Shl, Shr, Sar, MulHiU, Min, Max) and
// gets the kernel. Holds no instruction-set code itself.
//
// Seen from the kernel's first luma byte, packed luma sits at the even bytes
// (YUYV from byte 0, UYVY from byte 1), so one block of 2 * kSamples bytes
// holds kSamples luma samples in the low bytes of its 16-bit lanes and chroma
// in the high bytes.
#pragma once

#include <cstdint>

#include "filters/interlace/crossconversion/kernels/kernels.h"

namespace ccc {
namespace {

// floor(x / 3) for 0 <= x < 32768 is the high half of x * 21846; for any
// 16-bit x it is the high half of x * 43691, shifted right once more.
constexpr int16_t kThirdSmall = 21846;
constexpr uint16_t kThirdWide = 43691;

template <class V>
struct PackedGroup {
  using R = typename V::R;

  // T1 = floor((160v + 1) / 3): 160v + 1 reaches 40801, above the signed range.
  static R T1(R v) {
    const R x = V::Add(V::Mul(v, V::Set(160)), V::Set(1));
    return V::template Shr<1>(V::MulHiU(x, V::Set(static_cast<int16_t>(kThirdWide))));
  }
  // T2 = floor((32v + 1) / 3), T3 = floor((64v + 1) / 3): below 32768.
  static R T2(R v) { return V::MulHiU(V::Add(V::template Shl<5>(v), V::Set(1)), V::Set(kThirdSmall)); }
  static R T3(R v) { return V::MulHiU(V::Add(V::template Shl<6>(v), V::Set(1)), V::Set(kThirdSmall)); }
  // T4 = floor((64m + 1) / 3) for m in -127..383: the numerator raised by
  // 8130 = 3 * 2710 is 64(m + 127) + 3, between 3 and 32643.
  static R T4(R m) {
    const R x = V::Add(V::template Shl<6>(m), V::Set(8128 + 3));
    return V::Sub(V::MulHiU(x, V::Set(kThirdSmall)), V::Set(2710));
  }

  // Rows g+1 .. g+5 of one block of kSamples columns.
  static void Block(const uint8_t* s, uint8_t* d, int64_t sp, int64_t dp, R low, R high) {
    const R luma = V::Set(0x00FF), chroma = V::Set(static_cast<int16_t>(0xFF00));
    const auto at = [&](int k) { return V::And(V::Load(s + k * sp), luma); };
    const R lm1 = at(-1), l0 = at(0), l1 = at(1), l2 = at(2), l4 = at(4), l5 = at(5), l6 = at(6), l7 = at(7);
    // M = (3 L2 + 3 L4 - L0 - L6 + 2) >> 2, in -127..383.
    const R mid = V::Add(l2, l4);
    const R m = V::template Sar<2>(V::Add(V::Sub(V::Sub(V::Add(V::Add(mid, mid), mid), l0), l6), V::Set(2)));
    // The differences and sums stay within -5429..21803: no lane wraps.
    const R half = V::Set(32);
    const R b = V::Add(V::Sub(T1(l1), T2(lm1)), half);
    const R a = V::Add(V::Sub(T1(l5), T2(l7)), half);
    const R tm = T4(m);
    const auto put = [&](int k, R v) {
      uint8_t* row = d + k * dp;
      const R clamped = V::Min(V::Max(v, low), high);
      V::Store(row, V::Or(V::And(V::Load(row), chroma), clamped));
    };
    put(1, V::template Sar<6>(V::Add(T3(l0), b)));
    put(2, V::template Sar<6>(V::Add(tm, b)));
    put(3, m);
    put(4, V::template Sar<6>(V::Add(tm, a)));
    put(5, V::template Sar<6>(V::Add(T3(l6), a)));
  }

  static void Run(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const CorrectionArgs& args, int32_t count,
                  int32_t groups) {
    for (int32_t g = 0; g < groups; ++g) Group(src + 6 * g * sp, dst + 6 * g * dp, sp, dp, count, args);
  }

  static void Group(const uint8_t* src, uint8_t* dst, int64_t sp, int64_t dp, int32_t count,
                    const CorrectionArgs& args) {
    constexpr int32_t n = V::kSamples;
    const R low = V::Set(args.low), high = V::Set(args.high);
    // A block at sample i spans bytes 2i .. 2i + 2n - 1; the last luma byte is 2 count - 2.
    int32_t i = 0;
    for (; i + n < count; i += n) Block(src + 2 * i, dst + 2 * i, sp, dp, low, high);
    // The block that ends just before the last sample: it redoes some of the
    // previous one, with the same result.
    if (count > n && i < count - 1) {
      Block(src + 2 * (count - 1 - n), dst + 2 * (count - 1 - n), sp, dp, low, high);
      i = count - 1;
    }
    if (i < count) CorrectGroup_u8_plain(src + 2 * i, sp, dst + 2 * i, dp, args, count - i, 1);
  }
};

}  // namespace
}  // namespace ccc
