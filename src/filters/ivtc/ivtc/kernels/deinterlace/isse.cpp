// The members on the 64-bit MMX registers, eight bytes a step: the MMX
// trilinear blend, and the integer-SSE ones (the byte average that rounds up).
// Every member leaves the MMX state empty when it returns.
#include <xmmintrin.h>

#include "filters/ivtc/ivtc/kernels/deinterlace/forms.h"
#include "filters/ivtc/ivtc/kernels/mmx64.h"

namespace ivtc {
namespace {

// (a + b) >> 1 per byte: the common bits and half the others.
inline __m64 AvgDown(__m64 a, __m64 b) {
  const __m64 half = _mm_and_si64(_mm_srli_pi16(_mm_xor_si64(a, b), 1), _mm_set1_pi8(0x7F));
  return _mm_add_pi8(_mm_and_si64(a, b), half);
}

// (u + 2c + d + 2) >> 2 per byte, in 16-bit lanes.
inline __m64 Exact3(__m64 u, __m64 c, __m64 d) {
  const __m64 zero = _mm_setzero_si64(), two = _mm_set1_pi16(2);
  const auto half = [&](__m64 uh, __m64 ch, __m64 dh) {
    return _mm_srli_pi16(_mm_add_pi16(_mm_add_pi16(_mm_add_pi16(uh, dh), _mm_add_pi16(ch, ch)), two), 2);
  };
  return _mm_packs_pu16(half(_mm_unpacklo_pi8(u, zero), _mm_unpacklo_pi8(c, zero), _mm_unpacklo_pi8(d, zero)),
                        half(_mm_unpackhi_pi8(u, zero), _mm_unpackhi_pi8(c, zero), _mm_unpackhi_pi8(d, zero)));
}

// Eight bytes a step of Pair2 / Pair3, the rest by the plain rule of the member.
template <bool EndsUp, bool PairUp>
struct MmxRows {
  using Tail = deint::ByteRules<PairUp, EndsUp, false>;
  static __m64 Avg(__m64 a, __m64 b, bool up) { return up ? _mm_avg_pu8(a, b) : AvgDown(a, b); }
  static void Pair(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t n) {
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) Store8(out + x, Avg(Load8(a + x), Load8(b + x), PairUp));
    Tail::Pair(a, b, out, x, n);
  }
  static void Ends(const uint8_t* a, const uint8_t* b, const uint8_t*, uint8_t* out, int32_t n) {
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) Store8(out + x, Avg(Load8(a + x), Load8(b + x), EndsUp));
    Tail::Ends(a, b, out, x, n);
  }
  static void Middle(const uint8_t* u, const uint8_t* c, const uint8_t* d, uint8_t* out, int32_t n) {
    int32_t x = 0;
    for (; x + 8 <= n; x += 8) Store8(out + x, Exact3(Load8(u + x), Load8(c + x), Load8(d + x)));
    Tail::Middle(u, c, d, out, x, n);
  }
};

template <void (*Walk)(const FieldBlendArgs&, int32_t, int32_t)>
void Emptied(const FieldBlendArgs& args, int32_t first, int32_t end) {
  Walk(args, first, end);
  _mm_empty();
}

using MmxTrilinear = MmxRows<false, false>;
using IsseRows = MmxRows<true, true>;

constexpr BlendKernels kMmx{nullptr, &Emptied<&deint::Trilinear<MmxTrilinear>>, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr};
constexpr BlendKernels kIsse{&Emptied<&deint::Bilinear<IsseRows>>, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, &Emptied<&deint::Bilinear<IsseRows>>,
                             &Emptied<&deint::Trilinear<IsseRows>>};

}  // namespace

const BlendKernels& BlendKernels_mmx() { return kMmx; }
const BlendKernels& BlendKernels_isse() { return kIsse; }

}  // namespace ivtc
