// The byte-table kernels in vectors, compiled once per level by the level's
// file: each table computed from its ByteForm in 16-bit lanes, a row's last
// samples (fewer than a vector) and tables without a form looked up as plain
// does. A level supplies its operations O (O128 here for the 128-bit ones).
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "filters/colour/sathue/kernels/kernels.h"

namespace sathue {
namespace {

struct O128 {
  using R = __m128i;
  static constexpr int32_t kBytes = 16;
  static R Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static void Store(uint8_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static R Set32(uint32_t v) { return _mm_set1_epi32(static_cast<int32_t>(v)); }
  static R Set64(uint64_t v) { return _mm_set1_epi64x(static_cast<int64_t>(v)); }
  static R UnpackLo8(R a, R b) { return _mm_unpacklo_epi8(a, b); }
  static R UnpackHi8(R a, R b) { return _mm_unpackhi_epi8(a, b); }
  static R MulHiU16(R a, R b) { return _mm_mulhi_epu16(a, b); }
  static R MulHi16(R a, R b) { return _mm_mulhi_epi16(a, b); }
  static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
  static R PackUs16(R a, R b) { return _mm_packus_epi16(a, b); }
  static R MaxU8(R a, R b) { return _mm_max_epu8(a, b); }
  static R MinU8(R a, R b) { return _mm_min_epu8(a, b); }
};

// The forms of the four byte positions of every 32-bit group, in lanes.
template <class O>
struct FormLanes {
  typename O::R c, f, d, m, lo, hi;
  explicit FormLanes(const ByteForm (&forms)[4]) {
    uint32_t cs = 0, los = 0, his = 0;
    uint64_t fs = 0, ds = 0, ms = 0;
    for (int k = 0; k < 4; ++k) {
      const ByteForm& b = forms[k];
      cs |= uint32_t{b.c} << (8 * k);
      los |= uint32_t{b.lo} << (8 * k);
      his |= uint32_t{b.hi} << (8 * k);
      fs |= uint64_t{b.f} << (16 * k);
      ds |= uint64_t{b.d} << (16 * k);
      ms |= (uint64_t{1} << (16 - b.shift)) << (16 * k);  // the flooring shift as a signed high multiply
    }
    c = O::Set32(cs), lo = O::Set32(los), hi = O::Set32(his);
    f = O::Set64(fs), d = O::Set64(ds), m = O::Set64(ms);
  }
  // Unpacking c below each byte v gives the lane 256 v + c.
  typename O::R Apply(typename O::R v) const {
    const auto half = [&](typename O::R x) { return O::MulHi16(O::Add16(O::MulHiU16(x, f), d), m); };
    const auto low = half(O::UnpackLo8(c, v)), high = half(O::UnpackHi8(c, v));
    return O::MinU8(O::MaxU8(O::PackUs16(low, high), lo), hi);
  }
};

inline bool Exact(const ByteForm* form) { return form != nullptr && form->exact; }

// Every row's whole vectors with the forms, then the rest of each row by `rest`.
template <class O, class Rest>
void FormRows(uint8_t* dst, int64_t pitch, const ByteForm (&forms)[4], int32_t rowBytes, int32_t height,
              Rest rest) {
  const FormLanes<O> lanes(forms);
  const int32_t whole = rowBytes / O::kBytes * O::kBytes;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* p = dst + pitch * y;
    for (int32_t x = 0; x < whole; x += O::kBytes) O::Store(p + x, lanes.Apply(O::Load(p + x)));
  }
  if (whole < rowBytes) rest(whole);
}

template <class O>
void PlaneRows(uint8_t* dst, int64_t pitch, const LutArgs& a, int32_t width, int32_t height) {
  if (!Exact(a.lutForm)) return ApplyPlaneLut(dst, pitch, dst, pitch, a, width, height);
  const ByteForm& f = *a.lutForm;
  FormRows<O>(dst, pitch, {f, f, f, f}, width, height,
              [&](int32_t done) { ApplyPlaneLut(dst + done, pitch, dst + done, pitch, a, width - done, height); });
}

template <class O>
void PackedRows(uint8_t* dst, int64_t pitch, const LutArgs& a, int32_t pairs, int32_t height) {
  const bool grey = a.cb == nullptr;
  if (!Exact(a.lutForm) || (!grey && (!Exact(a.cbForm) || !Exact(a.crForm))))
    return AdjustPacked422(dst, pitch, dst, pitch, a, pairs, height);
  const ByteForm chroma = ConstantForm(a.chroma);
  const ByteForm& y = *a.lutForm;
  const ByteForm& cb = grey ? chroma : *a.cbForm;
  const ByteForm& cr = grey ? chroma : *a.crForm;
  const ByteForm yuyv[4] = {y, cb, y, cr}, uyvy[4] = {cb, y, cr, y};
  // Whole vectors hold whole pairs: the rest starts on a pair.
  FormRows<O>(dst, pitch, a.lumaOffset == 0 ? yuyv : uyvy, 4 * pairs, height, [&](int32_t done) {
    AdjustPacked422(dst + done, pitch, dst + done, pitch, a, pairs - done / 4, height);
  });
}

}  // namespace
}  // namespace sathue
