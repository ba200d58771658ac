// The 32-byte members of the AVX2 level: the comb map with its row
// differences, the field SAD, the 4:2:0 up-sampling and the conversions to
// RGB32. Each row takes whole 32-byte steps, then the rest by the 16-byte
// members (here in VEX encoding), which end it by the plain rule. The sums are
// the AVX level's.
#include <immintrin.h>

#include "filters/ivtc/ivtc/kernels/vector128.h"
#include "frame/kernels/vector256.h"

namespace ivtc {
namespace {

using simd::V256;

// The 32-byte registers for the steps of the 16-byte header. Their unpacks
// and packs work within each 16-byte half: the inputs are loaded so that each
// half holds what a 16-byte register holds in those steps, and the results
// are put in order once.
struct Lanes256 : V256 {
  static constexpr int32_t kPixels = 8;
  static constexpr int32_t kEveryByte = -1;
  static R Set32(int32_t v) { return _mm256_set1_epi32(v); }
  static R AndNot(R a, R b) { return _mm256_andnot_si256(a, b); }
  static R EqU32(R a, R b) { return _mm256_cmpeq_epi32(a, b); }
  static R AddSat16(R a, R b) { return _mm256_adds_epi16(a, b); }
  static R UnpackLo8(R a, R b) { return _mm256_unpacklo_epi8(a, b); }
  static R UnpackHi8(R a, R b) { return _mm256_unpackhi_epi8(a, b); }
  static R UnpackLo16(R a, R b) { return _mm256_unpacklo_epi16(a, b); }
  static R UnpackHi16(R a, R b) { return _mm256_unpackhi_epi16(a, b); }
  static R PackUs16(R a, R b) { return _mm256_packus_epi16(a, b); }
  static R PackS16(R a, R b) { return _mm256_packs_epi16(a, b); }
  static R PackS32(R a, R b) { return _mm256_packs_epi32(a, b); }
  static int32_t MoveMask8(R a) { return _mm256_movemask_epi8(a); }
  // Pairs 0-3 and 8-11 of the step's sixteen (k = 0), or 4-7 and 12-15: each
  // half then makes the pixels of its eight pairs, the low one pixels 0-15.
  static R LoadPiece(const uint8_t* p, int k) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(ivtc::Load(p + 16 * k)), ivtc::Load(p + 16 * k + 32), 1);
  }
  // The packs leave each mask's pixels 0-3 in the low half and 4-7 in the high one.
  static R InOrder(R packed) { return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)); }
  // out[k] holds pixels 4k to 4k + 3 in its low half, 16 + 4k to 19 + 4k in its high one.
  template <bool Stream>
  static void StorePixels(uint8_t* d, const R (&out)[4]) {
    const R rows[4] = {_mm256_permute2x128_si256(out[0], out[1], 0x20),
                       _mm256_permute2x128_si256(out[2], out[3], 0x20),
                       _mm256_permute2x128_si256(out[0], out[1], 0x31),
                       _mm256_permute2x128_si256(out[2], out[3], 0x31)};
    for (int k = 0; k < 4; ++k) {
      if constexpr (Stream) _mm256_stream_si256(reinterpret_cast<__m256i*>(d + 32 * k), rows[k]);
      else Store(d + 32 * k, rows[k]);
    }
  }
};

// Eight pixels in a 256-bit register, for the row walks of whole pixels.
struct Pixels8 {
  using R = __m256i;
  using Acc = __m256i;
  static constexpr int32_t kPixels = 8;
  static R Load(const uint8_t* p) { return V256::Load(p); }
  static void Store(uint8_t* p, R v) { V256::Store(p, v); }
  static R And(R a, R b) { return V256::And(a, b); }
  static R AbsDiff(R a, R b) { return _mm256_sub_epi8(_mm256_max_epu8(a, b), _mm256_min_epu8(a, b)); }
  static R DiffBits() { return _mm256_set1_epi32(0x00FCFCFC); }
  static Acc NewAcc() { return _mm256_setzero_si256(); }
  static Acc AddSad(Acc a, R bytes) { return _mm256_add_epi64(a, _mm256_sad_epu8(bytes, _mm256_setzero_si256())); }
  static uint32_t Total(Acc a) {
    return Low32(_mm_add_epi64(_mm256_castsi256_si128(a), _mm256_extracti128_si256(a, 1)));
  }
};

struct Avx2Ops : VectorOps {
  template <int L>
  static void Row(const uint8_t* s, uint8_t* d, int32_t pairs, const YuvToRgbTables& t) {
    RowFrom<L>(s, d, PackedSteps<Lanes256, L>(s, d, 0, pairs), pairs, t);
  }

  static void YuvRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t width,
                     const YuvToRgbTables& t) {
    YuvRowAs<false>(y, cb, cr, out, width, t);
  }
  template <bool Stream>
  static void YuvRowAs(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t width,
                       const YuvToRgbTables& t) {
    YuvRowFrom<Stream>(y, cb, cr, out, YuvSteps<Lanes256, Stream>(y, cb, cr, out, 0, width / 2), width, t);
  }

  static void ChromaFlags(const uint8_t* up, const uint8_t* c, const uint8_t* down, uint8_t* f, int32_t n) {
    ChromaFlagsFrom(up, c, down, f, ChromaFlagSteps<Lanes256>(up, c, down, f, 0, n), n);
  }
  static void Chroma(const forms::ChromaSource& s, uint8_t* out, int32_t n) {
    if (s.b == nullptr) {
      std::memcpy(out, s.a, static_cast<size_t>(n));
      return;
    }
    ChromaFrom(s, out, ChromaSteps<Lanes256>(s, out, 0, n), n);
  }

  static void Comb(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, int32_t w, uint8_t t) {
    CombRowFrom<false>(x, u, d, map, nullptr, nullptr,
                       CombSteps<Lanes256, false>(x, u, d, map, nullptr, nullptr, 0, w, t), w, t);
  }
  static void CombBetween(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, uint8_t* diffUp,
                          uint8_t* diffDown, int32_t w, uint8_t t) {
    CombRowFrom<true>(x, u, d, map, diffUp, diffDown,
                      CombSteps<Lanes256, true>(x, u, d, map, diffUp, diffDown, 0, w, t), w, t);
  }

  // Whole 32-byte steps, then the 16-byte member.
  static void Diff(const uint8_t* p, const uint8_t* q, uint8_t* out, int32_t w) {
    const int32_t whole = w / Pixels8::kPixels * Pixels8::kPixels;
    forms::PixelRows<Pixels8>::Diff(p, q, out, whole);
    VectorOps::Diff(p + 4 * whole, q + 4 * whole, out + 4 * whole, w - whole);
  }
  static uint32_t Sad(const uint8_t* x, const uint8_t* y, int32_t w) {
    const int32_t whole = w / Pixels8::kPixels * Pixels8::kPixels;
    return forms::PixelRows<Pixels8>::Sad(x, y, whole) + VectorOps::Sad(x + 4 * whole, y + 4 * whole, w - whole);
  }
};

// The 4:2:0 conversion of an image not read again soon, stored past the
// caches where a row is 32-byte aligned.
struct StreamOps32 : Avx2Ops {
  static void YuvRow(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out, int32_t width,
                     const YuvToRgbTables& t) {
    if ((reinterpret_cast<uintptr_t>(out) & 31) == 0) YuvRowAs<true>(y, cb, cr, out, width, t);
    else YuvRowAs<false>(y, cb, cr, out, width, t);
  }
};

void Planar420ToRgbStreamed32(const Planar420Args& a, int32_t first, int32_t end, uint8_t* scratch, int32_t stride,
                              const YuvToRgbTables& tables) {
  forms::Planar420ToRgb<StreamOps32>(a, first, end, scratch, stride, tables);
  // The band's stores are visible before the round says it is done.
  _mm_sfence();
}

}  // namespace
}  // namespace ivtc

const ivtc::LevelKernels& ivtc::Kernels_avx2() {
  static const LevelKernels kernels = [] {
    LevelKernels k = Kernels_avx();
    k.yuyvToRgb = &forms::PackedToRgb<Avx2Ops, 0>;
    k.uyvyToRgb = &forms::PackedToRgb<Avx2Ops, 1>;
    k.planar420ToRgb = &forms::Planar420ToRgb<Avx2Ops>;
    k.combDifference = &forms::CombDifference<Avx2Ops>;
    k.fieldSad = &forms::FieldSad<Avx2Ops>;
    return k;
  }();
  return kernels;
}

ivtc::Planar420ToRgbFn ivtc::Planar420ToRgbStreamed_avx2() { return &Planar420ToRgbStreamed32; }
