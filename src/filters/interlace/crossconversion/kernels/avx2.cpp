#include <immintrin.h>

#include "filters/interlace/crossconversion/kernels/kernels.h"
#include "filters/interlace/crossconversion/kernels/packed_forms.h"
#include "frame/kernels/vector128.h"
#include "frame/kernels/vector256.h"

namespace ccc {
namespace {

// Planar luma with the integer weights. Two source rows' bytes side by side in
// each 16-bit lane take both their weights in one multiply-add of unsigned
// bytes by signed ones; no sum comes near the 16-bit limits, so the result is
// the saturating SSE2 arithmetic's.
//
// A width supplies the shared vector's operations (Load, Store, Set, Set8,
// Add, Mul, Sar, MinU8, MaxU8) and the low and high halves of two vectors of
// bytes as byte pairs (Lo, Hi), the pairs' multiply-add (MulPairs) and the
// narrowing of two vectors of 16-bit lanes to bytes in the order they were
// unpacked from (Narrow).
struct Wide : simd::V256 {
  static R Lo(R a, R b) { return _mm256_unpacklo_epi8(a, b); }
  static R Hi(R a, R b) { return _mm256_unpackhi_epi8(a, b); }
  static R MulPairs(R bytes, R weights) { return _mm256_maddubs_epi16(bytes, weights); }
  static R Narrow(R lo, R hi) { return _mm256_packus_epi16(lo, hi); }
};

struct Narrow16 : simd::V128 {
  static R Lo(R a, R b) { return _mm_unpacklo_epi8(a, b); }
  static R Hi(R a, R b) { return _mm_unpackhi_epi8(a, b); }
  static R MulPairs(R bytes, R weights) { return _mm_maddubs_epi16(bytes, weights); }
  static R Narrow(R lo, R hi) { return _mm_packus_epi16(lo, hi); }
};

// Eight samples: the low half only.
struct Narrow8 : Narrow16 {
  static R Load(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const R*>(p)); }
  static void Store(uint8_t* p, R v) { _mm_storel_epi64(reinterpret_cast<R*>(p), v); }
};

// The signed byte weights (first, second) of a lane's two bytes.
constexpr int16_t Weights(int first, int second) {
  return static_cast<int16_t>(((second & 0xFF) << 8) | (first & 0xFF));
}

// The source rows of a group, as bytes: g-1, g, g+1, g+2, g+4, g+5, g+6, g+7.
template <class W>
struct Sources {
  typename W::R lm1, l0, l1, l2, l4, l5, l6, l7;
};

template <class W>
struct Rebuilt {
  typename W::R o1, o2, o3, o4, o5;
};

// Rows g+1 .. g+5 in 16-bit lanes from the byte pairs `pair` makes (W::Lo or W::Hi).
template <class W, class Pair>
Rebuilt<W> Rebuild(const Sources<W>& s, Pair pair) {
  using R = typename W::R;
  const R b53m11 = W::Set(Weights(53, -11)), both3 = W::Set(Weights(3, 3)), bothM1 = W::Set(Weights(-1, -1));
  const R first22 = W::Set(Weights(22, 0)), second22 = W::Set(Weights(0, 22));
  const R half = W::Set(32);
  const R ends = pair(s.l0, s.l6);
  // M = (3 L2 + 3 L4 - L0 - L6 + 2) >> 2.
  const R m = W::template Sar<2>(
      W::Add(W::Add(W::MulPairs(pair(s.l2, s.l4), both3), W::MulPairs(ends, bothM1)), W::Set(2)));
  // B = 53 L1 - 11 L-1 and A = 53 L5 - 11 L7, each with the rounding half.
  const R b = W::Add(W::MulPairs(pair(s.l1, s.lm1), b53m11), half);
  const R a = W::Add(W::MulPairs(pair(s.l5, s.l7), b53m11), half);
  const R m22 = W::Mul(m, W::Set(22));
  return {W::template Sar<6>(W::Add(W::MulPairs(ends, first22), b)), W::template Sar<6>(W::Add(m22, b)), m,
          W::template Sar<6>(W::Add(m22, a)), W::template Sar<6>(W::Add(W::MulPairs(ends, second22), a))};
}

// One block of columns at s (source row g) and d (destination row g).
template <class W, bool kLimit>
void Block(const uint8_t* s, uint8_t* d, int64_t sp, int64_t dp, typename W::R low, typename W::R high) {
  using R = typename W::R;
  const Sources<W> rows{W::Load(s - sp),     W::Load(s),          W::Load(s + sp),     W::Load(s + 2 * sp),
                        W::Load(s + 4 * sp), W::Load(s + 5 * sp), W::Load(s + 6 * sp), W::Load(s + 7 * sp)};
  const Rebuilt<W> lo = Rebuild(rows, [](R x, R y) { return W::Lo(x, y); });
  const Rebuilt<W> hi = Rebuild(rows, [](R x, R y) { return W::Hi(x, y); });
  const auto put = [&](int k, R l, R h) {
    R v = W::Narrow(l, h);
    if constexpr (kLimit) v = W::MinU8(W::MaxU8(v, low), high);
    W::Store(d + k * dp, v);
  };
  put(1, lo.o1, hi.o1);
  put(2, lo.o2, hi.o2);
  put(3, lo.o3, hi.o3);
  put(4, lo.o4, hi.o4);
  put(5, lo.o5, hi.o5);
}

// Blocks of 32, then one of 16 and one of 8, then the scalar weights: no byte
// past the row's count is read or written.
template <bool kLimit>
void Group(const uint8_t* src, uint8_t* dst, int64_t sp, int64_t dp, int32_t count, const CorrectionArgs& args) {
  const __m256i low = Wide::Set8(args.low), high = Wide::Set8(args.high);
  const __m128i low16 = _mm256_castsi256_si128(low), high16 = _mm256_castsi256_si128(high);
  int32_t x = 0;
  for (; x + 32 <= count; x += 32) Block<Wide, kLimit>(src + x, dst + x, sp, dp, low, high);
  if (x + 16 <= count) {
    Block<Narrow16, kLimit>(src + x, dst + x, sp, dp, low16, high16);
    x += 16;
  }
  if (x + 8 <= count) {
    Block<Narrow8, kLimit>(src + x, dst + x, sp, dp, low16, high16);
    x += 8;
  }
  if (x < count) CorrectGroup_u8_weights(src + x, sp, dst + x, dp, args, count - x, 1);
}

}  // namespace

void CorrectGroup_u8_avx2(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const CorrectionArgs& args,
                          int32_t count, int32_t groups) {
  // Limits of 0 and 255 are what narrowing to bytes gives.
  const bool limit = args.low != 0 || args.high != 255;
  for (int32_t g = 0; g < groups; ++g) {
    const uint8_t* s = src + 6 * g * sp;
    uint8_t* d = dst + 6 * g * dp;
    if (limit)
      Group<true>(s, d, sp, dp, count, args);
    else
      Group<false>(s, d, sp, dp, count, args);
  }
}

void CorrectPacked_u8_avx2(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const CorrectionArgs& args,
                           int32_t count, int32_t groups) {
  ccc::PackedGroup<simd::V256>::Run(src, sp, dst, dp, args, count, groups);
}

}  // namespace ccc
