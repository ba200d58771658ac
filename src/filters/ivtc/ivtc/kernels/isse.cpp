// The integer-SSE members: the SSE extensions on the 64-bit MMX registers
// (unsigned byte maximum and minimum, sums of absolute differences), two
// pixels a step and one at the end of an odd row. Every member leaves the MMX
// state empty when it returns.
#include <xmmintrin.h>

#include "filters/ivtc/ivtc/kernels/forms.h"
#include "filters/ivtc/ivtc/kernels/mmx64.h"

namespace ivtc {
namespace {

inline __m64 Load4(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return _mm_cvtsi32_si64(v);
}

inline __m64 AbsDiff(__m64 a, __m64 b) { return _mm_sub_pi8(_mm_max_pu8(a, b), _mm_min_pu8(a, b)); }
// 0xFF where a <= b (unsigned).
inline __m64 NotAbove(__m64 a, __m64 b) { return _mm_cmpeq_pi8(_mm_subs_pu8(a, b), _mm_setzero_si64()); }
inline __m64 ColourBytes() { return _mm_set1_pi32(0x00FFFFFF); }
inline __m64 DiffBits() { return _mm_set1_pi32(0x00FCFCFC); }

// 0xFF in every byte of a pixel whose map byte is not 0; pixels p and p + 1.
inline __m64 MapPixels(const uint8_t* map) {
  const __m64 m = _mm_cvtsi32_si64(map[0] | (map[1] << 8));
  const __m64 bytes = _mm_unpacklo_pi16(_mm_unpacklo_pi8(m, m), _mm_unpacklo_pi8(m, m));
  return _mm_andnot_si64(_mm_cmpeq_pi8(bytes, _mm_setzero_si64()), _mm_set1_pi8(-1));
}

// Two pixels in a 64-bit register.
struct Pixels2 {
  using R = __m64;
  // Sums in the low 32-bit lane, which wraps as the sums do.
  using Acc = __m64;
  static constexpr int32_t kPixels = 2;
  static R Load(const uint8_t* p) { return Load8(p); }
  static void Store(uint8_t* p, R v) { Store8(p, v); }
  static R And(R a, R b) { return _mm_and_si64(a, b); }
  static R AbsDiff(R a, R b) { return ivtc::AbsDiff(a, b); }
  static R ColourBytes() { return ivtc::ColourBytes(); }
  static R DiffBits() { return ivtc::DiffBits(); }
  static R MapPixels(const uint8_t* map) { return ivtc::MapPixels(map); }
  static Acc NewAcc() { return _mm_setzero_si64(); }
  static Acc AddSad(Acc a, R bytes) { return _mm_add_pi32(a, _mm_sad_pu8(bytes, _mm_setzero_si64())); }
  static uint32_t Total(Acc a) { return static_cast<uint32_t>(_mm_cvtsi64_si32(a)); }
  // The masks of eight pixels from their eight map bytes.
  static constexpr int32_t kMapGroup = 4;
  static void MapGroup(const uint8_t* map, R (&masks)[4]) {
    const __m64 set = _mm_xor_si64(_mm_cmpeq_pi8(Load8(map), _mm_setzero_si64()), _mm_set1_pi8(-1));
    const __m64 low = _mm_unpacklo_pi8(set, set), high = _mm_unpackhi_pi8(set, set);
    masks[0] = _mm_unpacklo_pi16(low, low);
    masks[1] = _mm_unpackhi_pi16(low, low);
    masks[2] = _mm_unpacklo_pi16(high, high);
    masks[3] = _mm_unpackhi_pi16(high, high);
  }
};
// One pixel in the low half, for the SAD of odd widths.
struct Pixels1 : Pixels2 {
  static constexpr int32_t kPixels = 1;
  static R Load(const uint8_t* p) { return Load4(p); }
};

struct IsseOps : forms::PixelRows<Pixels2> {
  static void Comb(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, int32_t w, uint8_t t) {
    const __m64 threshold = _mm_set1_pi8(static_cast<char>(t));
    int32_t p = 0;
    for (; p + 2 <= w; p += 2) {
      const __m64 vx = Load8(x + 4 * p), vu = Load8(u + 4 * p), vd = Load8(d + 4 * p);
      const __m64 sameSide = _mm_cmpeq_pi8(NotAbove(vu, vx), NotAbove(vd, vx));
      const __m64 close = _mm_or_si64(NotAbove(AbsDiff(vx, vu), threshold), NotAbove(AbsDiff(vx, vd), threshold));
      const __m64 combed = _mm_and_si64(_mm_andnot_si64(close, sameSide), ColourBytes());
      const __m64 clean = _mm_cmpeq_pi32(combed, _mm_setzero_si64());
      const uint32_t bytes = static_cast<uint32_t>(_mm_cvtsi64_si32(_mm_packs_pi16(_mm_packs_pi32(clean, clean), clean)));
      const uint16_t marks = static_cast<uint16_t>(~bytes & 0x0101u);
      std::memcpy(map + p, &marks, 2);
    }
    for (; p < w; ++p) map[p] = forms::CombPixel(x + 4 * p, u + 4 * p, d + 4 * p, t);
  }
};

using IsseSingleOps = forms::PixelRows<Pixels1>;

void CombDifference(const CombArgs& args, int32_t first, int32_t end) {
  forms::CombDifference<IsseOps>(args, first, end);
  _mm_empty();
}
CombSums MapSum(const MapSumArgs& args, int32_t first, int32_t end) {
  const CombSums s = forms::MapSum<IsseOps>(args, first, end);
  _mm_empty();
  return s;
}
CombSums MapSumHistogram(const MapSumArgs& args, int32_t first, int32_t end, uint32_t* histogram) {
  const CombSums s = forms::MapSumHistogram<IsseOps>(args, first, end, histogram);
  _mm_empty();
  return s;
}
template <class Ops>
uint32_t FieldSad(const uint8_t* x, int64_t xPitch, const uint8_t* y, int64_t yPitch, int32_t width, int32_t first,
                  int32_t end) {
  const uint32_t s = forms::FieldSad<Ops>(x, xPitch, y, yPitch, width, first, end);
  _mm_empty();
  return s;
}

constexpr LevelKernels kIsse{nullptr,          nullptr,
                             nullptr,          &CombDifference,
                             &MapSum,          &MapSumHistogram,
                             &FieldSad<IsseOps>, &FieldSad<IsseSingleOps>};

}  // namespace

const LevelKernels& Kernels_isse() { return kIsse; }

}  // namespace ivtc
