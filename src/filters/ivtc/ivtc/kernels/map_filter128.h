// The comb-map filter on 16 map bytes a step, for the SSE2 and AVX files, each
// compiling it with its own flags. Each output row is made in one sweep from
// the five input rows around it: their vertical sum (keep) or union (grow)
// stays in registers, the window's horizontal step takes its neighbours from
// the vectors on either side by byte shifts, and every byte of the row's
// stride is stored once. No load or store reaches past a row's stride.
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

// One output row from the five input rows `in` around it (frame rows of the
// other map) by Rule: Rule::Column(r) combines the five rows' steps r at a
// column, Rule::Window(current, next, state) the step of output bytes from the
// combined steps around it (state carries what the step before left for it).
// Output columns [lo, hi) take the rule (lo at most 16, hi at least w - 16),
// the rest of the stride 0.
template <class Rule>
void SweepRow(const uint8_t* const* in, uint8_t* out, int32_t w, int64_t stride, int32_t lo, int32_t hi) {
  const auto full = [&](int32_t c) {
    const __m128i r[5] = {Load(in[0] + c), Load(in[1] + c), Load(in[2] + c), Load(in[3] + c), Load(in[4] + c)};
    return Rule::Column(r);
  };
  const auto part = [&](int32_t c) {
    const int32_t valid = w - c;
    const int64_t room = stride - c;
    const __m128i r[5] = {LoadShort(in[0] + c, valid, room), LoadShort(in[1] + c, valid, room),
                          LoadShort(in[2] + c, valid, room), LoadShort(in[3] + c, valid, room),
                          LoadShort(in[4] + c, valid, room)};
    return Rule::Column(r);
  };
  typename Rule::Step current = w >= 16 ? full(0) : part(0);
  // The state of the zero step before column 0, whose last entries reach into the first step.
  typename Rule::State state{};
  Rule::Window(Rule::Nothing(), current, state);
  int64_t written = 0;
  int32_t c = 0;
  // Steps inside the row, which need no masks and fit the stride, and the edge steps.
  const auto emit = [&](const typename Rule::Step& next, bool edge) {
    __m128i v = Rule::Window(current, next, state);
    if (!edge) {
      Store(out + c, v);
      written = c + 16;
    } else {
      v = _mm_andnot_si128(LanesBelow(Lanes(lo - c)), _mm_and_si128(v, LanesBelow(Lanes(hi - c))));
      written = StoreStep(out, c, stride, v);
    }
    current = next;
  };
  const auto after = [&](int32_t c) { return c + 16 < w ? part(c + 16) : Rule::Nothing(); };
  emit(w >= 32 ? full(16) : after(0), true);
  for (c = 16; c + 32 <= w; c += 16) emit(full(c + 16), false);
  for (; c < w; c += 16) emit(after(c), true);
  ZeroFrom(out, written, stride);
}

// Keep: the wrapping column sums of the five rows, the centre row's step, and
// the window sum saturating at 255, which keeps "more than 9" exact.
struct KeepRule {
  struct Step {
    __m128i sum, centre;
  };
  struct State {
    __m128i pairs;  // column sums x + (x + 1) of the step before
  };
  static Step Column(const __m128i* r) {
    return {_mm_add_epi8(_mm_add_epi8(_mm_add_epi8(r[0], r[1]), _mm_add_epi8(r[3], r[4])), r[2]), r[2]};
  }
  static Step Nothing() { return {_mm_setzero_si128(), _mm_setzero_si128()}; }
  static __m128i Window(const Step& current, const Step& next, State& state) {
    const __m128i c = current.sum, n = next.sum, one = _mm_set1_epi8(1);
    const __m128i pairs = _mm_adds_epu8(c, Ahead<1>(c, n));
    const __m128i sum = _mm_adds_epu8(_mm_adds_epu8(pairs, Ahead<2>(c, n)), Behind<2>(state.pairs, pairs));
    state.pairs = pairs;
    const __m128i many = _mm_min_epu8(_mm_subs_epu8(sum, _mm_set1_epi8(9)), one);
    return _mm_and_si128(many, _mm_cmpeq_epi8(current.centre, one));
  }
};

// Grow: the union of the five rows, then of columns x - 2 .. x + 1 as 0 or 1.
struct GrowRule {
  using Step = __m128i;
  struct State {
    __m128i pairs;  // columns x and x + 1 of the step before
  };
  static Step Column(const __m128i* r) {
    return _mm_or_si128(_mm_or_si128(_mm_or_si128(r[0], r[1]), _mm_or_si128(r[3], r[4])), r[2]);
  }
  static Step Nothing() { return _mm_setzero_si128(); }
  static __m128i Window(Step current, Step next, State& state) {
    const __m128i pairs = _mm_or_si128(current, Ahead<1>(current, next));
    const __m128i any = _mm_or_si128(pairs, Behind<2>(state.pairs, pairs));
    state.pairs = pairs;
    return _mm_min_epu8(any, _mm_set1_epi8(1));
  }
};

void KeepCombPoints(const MapFilterArgs& a, int32_t first, int32_t end) {
  const int32_t w = a.width, h = a.rows;
  for (int32_t y = first; y < end; ++y) {
    uint8_t* out = forms::At(a.work, y * a.stride);
    if (y < 2 || y >= h - 2 || w < 5) {
      std::memset(out, 0, static_cast<size_t>(a.stride));
      continue;
    }
    const uint8_t* in[5];
    for (int k = 0; k < 5; ++k) in[k] = forms::At(a.map, (y - 2 + k) * a.stride);
    SweepRow<KeepRule>(in, out, w, a.stride, 2, w - 2);
  }
}

// Rows past the map's edges repeat the edge row, which leaves the union as it is.
void GrowCombPoints(const MapFilterArgs& a, int32_t first, int32_t end) {
  const int32_t w = a.width, h = a.rows;
  for (int32_t y = first; y < end; ++y) {
    const uint8_t* in[5];
    for (int k = 0; k < 5; ++k) {
      const int32_t r = y - 2 + k;
      in[k] = forms::At(a.work, (r < 0 ? 0 : r > h - 1 ? h - 1 : r) * a.stride);
    }
    SweepRow<GrowRule>(in, forms::At(a.map, y * a.stride), w, a.stride, 0, w);
  }
}

constexpr MapFilterKernels kMapFilter128{&KeepCombPoints, &GrowCombPoints};

}  // namespace map128

}  // namespace
}  // namespace ivtc
