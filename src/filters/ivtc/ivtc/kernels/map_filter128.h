// The comb-map filter on 16 map bytes a step, for the SSE2 and AVX files, each
// compiling it with its own flags. Output rows are made two at a time in one
// sweep from the six input rows around them: the vertical sums (keep) or
// unions (grow) of their windows stay in registers, the window's horizontal
// step takes its neighbours from the vectors on either side by byte shifts,
// and every byte of a row's stride is stored once. No load or store reaches
// past a row's stride.
#pragma once

#include <emmintrin.h>
#ifdef __SSSE3__
#include <tmmintrin.h>
#endif

#include <cstring>

#include "filters/ivtc/ivtc/kernels/forms.h"
#include "frame/kernels/vector128.h"

namespace ivtc {
namespace {

namespace map128 {

inline __m128i Load(const uint8_t* p) { return simd::V128::Load(p); }
inline void Store(uint8_t* p, __m128i v) { simd::V128::Store(p, v); }

// Ones in the bytes of a step below lane n (0 to 16).
inline __m128i LanesBelow(int32_t n) {
  static constexpr uint8_t kLanes[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  return Load(kLanes + 16 - n);
}
inline int32_t Lanes(int32_t n) { return n < 0 ? 0 : n > 16 ? 16 : n; }

// The step of a row at column c whose row has `valid` bytes left (fewer than
// 16) and `room` bytes before its stride ends; 0 past the valid bytes. A map
// row's stride holds at least four bytes past its last column in whole words,
// so `room` is at least 8 wherever a step is short.
inline __m128i LoadShort(const uint8_t* p, int32_t valid, int64_t room) {
  const __m128i v = room >= 16 ? Load(p) : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return _mm_and_si128(v, LanesBelow(valid));
}

// Output step v at column c of a row of `stride` bytes; returns the end of
// what it wrote.
inline int64_t StoreStep(uint8_t* row, int64_t c, int64_t stride, __m128i v) {
  if (c + 16 <= stride) {
    Store(row + c, v);
    return c + 16;
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(row + c), v);
  return c + 8;
}

// Bytes x + K of the step whose bytes x are in current (next: the step after
// it), and bytes x - K (previous: the step before it), for K of 1 to 15.
template <int K>
inline __m128i Ahead(__m128i current, __m128i next) {
#ifdef __SSSE3__
  return _mm_alignr_epi8(next, current, K);
#else
  return _mm_or_si128(_mm_srli_si128(current, K), _mm_slli_si128(next, 16 - K));
#endif
}
template <int K>
inline __m128i Behind(__m128i previous, __m128i current) {
#ifdef __SSSE3__
  return _mm_alignr_epi8(current, previous, 16 - K);
#else
  return _mm_or_si128(_mm_slli_si128(current, K), _mm_srli_si128(previous, 16 - K));
#endif
}

// Bytes [from, stride) of a row to 0: after the last step, fewer than eight,
// which a call to memset for each row would cost more than.
inline void ZeroFrom(uint8_t* row, int64_t from, int64_t stride) {
  const __m128i zero = _mm_setzero_si128();
  for (; from + 16 <= stride; from += 16) Store(row + from, zero);
  if (from + 8 <= stride) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + from), zero);
    from += 8;
  }
  if (from + 4 <= stride) {
    _mm_storeu_si32(row + from, zero);
    from += 4;
  }
  for (; from < stride; ++from) row[from] = 0;
}

// A step of each of N output rows.
template <int N>
struct RowSteps {
  __m128i row[N];
  __m128i& operator[](int k) { return row[k]; }
  const __m128i& operator[](int k) const { return row[k]; }
};

// N output rows (1 or 2) from the N + 4 input rows `in` around them (frame
// rows of the other map; output row k takes in[k] to in[k + 4], so that two
// rows share the work of four) by Rule: Rule::Columns<N>(r) combines the input
// rows' steps r at a column into a step of each output row,
// Rule::Window(current, next, state, centre) makes the step of output bytes
// from the combined steps around it (state carries what the step before left
// for it; centre: the step of the output row's own input row, when
// Rule::kCentre). Output columns [lo, hi) take the rule (lo at most 16, hi at
// least w - 16), the rest of the stride 0.
template <class Rule, int N>
void SweepRows(const uint8_t* const* in, uint8_t* const* out, int32_t w, int64_t stride, int32_t lo, int32_t hi) {
  using Steps = RowSteps<N>;
  const auto full = [&](int32_t c) {
    __m128i r[N + 4];
    for (int k = 0; k < N + 4; ++k) r[k] = Load(in[k] + c);
    return Rule::template Columns<N>(r);
  };
  const auto part = [&](int32_t c) {
    __m128i r[N + 4];
    for (int k = 0; k < N + 4; ++k) r[k] = LoadShort(in[k] + c, w - c, stride - c);
    return Rule::template Columns<N>(r);
  };
  const Steps nothing{};
  Steps current = w >= 16 ? full(0) : part(0);
  // The state of the zero step before column 0, whose last entries reach into the first step.
  typename Rule::State state[N]{};
  for (int k = 0; k < N; ++k) Rule::Window(nothing[k], current[k], state[k], __m128i{});
  int64_t written = 0;
  int32_t c = 0;
  // Steps inside the row, which need no masks and fit the stride, and the edge steps.
  const auto emit = [&](const Steps& next, bool edge) {
    for (int k = 0; k < N; ++k) {
      __m128i centre{};
      if constexpr (Rule::kCentre)
        centre = edge && c + 16 > w ? LoadShort(in[k + 2] + c, w - c, stride - c) : Load(in[k + 2] + c);
      __m128i v = Rule::Window(current[k], next[k], state[k], centre);
      if (!edge) {
        Store(out[k] + c, v);
        written = c + 16;
      } else {
        v = _mm_andnot_si128(LanesBelow(Lanes(lo - c)), _mm_and_si128(v, LanesBelow(Lanes(hi - c))));
        written = StoreStep(out[k], c, stride, v);
      }
    }
    current = next;
  };
  const auto after = [&](int32_t c) { return c + 16 < w ? part(c + 16) : nothing; };
  emit(w >= 32 ? full(16) : after(0), true);
  for (c = 16; c + 32 <= w; c += 16) emit(full(c + 16), false);
  for (; c < w; c += 16) emit(after(c), true);
  for (int k = 0; k < N; ++k) ZeroFrom(out[k], written, stride);
}

// The combined steps of one or two output rows from their input rows' steps r
// by Op; two rows combine their four shared rows once.
template <__m128i (*Op)(__m128i, __m128i), int N>
RowSteps<N> CombineRows(const __m128i* r) {
  const __m128i shared = Op(Op(r[1], r[2]), r[3]);
  if constexpr (N == 1) return {{Op(Op(shared, r[4]), r[0])}};
  else return {{Op(Op(shared, r[4]), r[0]), Op(Op(shared, r[4]), r[5])}};
}

// Keep: the wrapping column sums of the five rows, and the window sum
// saturating at 255, which keeps "more than 9" exact.
inline __m128i AddBytes(__m128i a, __m128i b) { return _mm_add_epi8(a, b); }
struct KeepRule {
  static constexpr bool kCentre = true;
  struct State {
    __m128i pairs;  // column sums x + (x + 1) of the step before
  };
  template <int N>
  static RowSteps<N> Columns(const __m128i* r) {
    return CombineRows<&AddBytes, N>(r);
  }
  static __m128i Window(__m128i current, __m128i next, State& state, __m128i centre) {
    const __m128i one = _mm_set1_epi8(1);
    const __m128i pairs = _mm_adds_epu8(current, Ahead<1>(current, next));
    const __m128i sum = _mm_adds_epu8(_mm_adds_epu8(pairs, Ahead<2>(current, next)), Behind<2>(state.pairs, pairs));
    state.pairs = pairs;
    const __m128i many = _mm_min_epu8(_mm_subs_epu8(sum, _mm_set1_epi8(9)), one);
    return _mm_and_si128(many, _mm_cmpeq_epi8(centre, one));
  }
};

// Grow: the union of the five rows, then of columns x - 2 .. x + 1 as 0 or 1.
inline __m128i OrBytes(__m128i a, __m128i b) { return _mm_or_si128(a, b); }
struct GrowRule {
  static constexpr bool kCentre = false;
  struct State {
    __m128i pairs;  // columns x and x + 1 of the step before
  };
  template <int N>
  static RowSteps<N> Columns(const __m128i* r) {
    return CombineRows<&OrBytes, N>(r);
  }
  static __m128i Window(__m128i current, __m128i next, State& state, __m128i) {
    const __m128i pairs = _mm_or_si128(current, Ahead<1>(current, next));
    const __m128i any = _mm_or_si128(pairs, Behind<2>(state.pairs, pairs));
    state.pairs = pairs;
    return _mm_min_epu8(any, _mm_set1_epi8(1));
  }
};

// Output rows [first, end), two at a time where they can be, from input rows
// in(y) to in(y + 4) for output row y.
template <class Rule, class In>
void SweepBand(int32_t first, int32_t end, uint8_t* image, int64_t stride, const In& in, int32_t w, int32_t lo,
               int32_t hi) {
  int32_t y = first;
  for (; y + 2 <= end; y += 2) {
    const uint8_t* rows[6];
    for (int k = 0; k < 6; ++k) rows[k] = in(y + k);
    uint8_t* const out[2] = {forms::At(image, y * stride), forms::At(image, (y + 1) * stride)};
    SweepRows<Rule, 2>(rows, out, w, stride, lo, hi);
  }
  if (y < end) {
    const uint8_t* rows[5];
    for (int k = 0; k < 5; ++k) rows[k] = in(y + k);
    uint8_t* const out[1] = {forms::At(image, y * stride)};
    SweepRows<Rule, 1>(rows, out, w, stride, lo, hi);
  }
}

// Rows without a whole window are 0.
void KeepCombPoints(const MapFilterArgs& a, int32_t first, int32_t end) {
  const int32_t w = a.width, h = a.rows;
  const int32_t from = w < 5 ? end : first > 2 ? first : 2, to = w < 5 ? end : end < h - 2 ? end : h - 2;
  for (int32_t y = first; y < end; ++y)
    if (y < from || y >= to) std::memset(forms::At(a.work, y * a.stride), 0, static_cast<size_t>(a.stride));
  const auto in = [&](int32_t r) { return forms::At(a.map, (r - 2) * a.stride); };
  SweepBand<KeepRule>(from, to, a.work, a.stride, in, w, 2, w - 2);
}

// Rows past the map's edges repeat the edge row, which leaves the union as it is.
void GrowCombPoints(const MapFilterArgs& a, int32_t first, int32_t end) {
  const int32_t h = a.rows;
  const auto in = [&](int32_t r) {
    r -= 2;
    return forms::At(a.work, (r < 0 ? 0 : r > h - 1 ? h - 1 : r) * a.stride);
  };
  SweepBand<GrowRule>(first, end, a.map, a.stride, in, a.width, 0, a.width);
}

constexpr MapFilterKernels kMapFilter128{&KeepCombPoints, &GrowCombPoints};

}  // namespace map128

}  // namespace
}  // namespace ivtc
