/*
 * Supplies the 256-bit chroma steps and the table of colour conversions, of which the deep ones
 * are written out here. Each deep walk takes the whole groups of eight pixels of every row first,
 * then makes one call to the plain member for the columns left over in all rows. RGB input goes
 * through ForwardDeep, which yields Y, Cb and Cr as 32-bit lanes; the 4:4:4 walk stores them as
 * they are and the YUY2 walk interleaves them. The way back to RGB gathers from five tables and
 * packs the words itself. Deep pixels are four 16-bit words, so eight of them fill two vectors.
 */
#include <immintrin.h>

#include "filters/colour/rgbconvert/kernels/chroma_simd.h"
#include "filters/colour/rgbconvert/kernels/convert_simd.h"
#include "frame/kernels/pixels16_avx2.h"
#include "frame/kernels/vector256.h"

namespace rgbconv {
namespace {

// The deep conversions gather the very table entries the plain members look
// up, eight pixels at a time; a row's last columns go the plain way.
__m256i Gather(const int32_t* table, __m256i index) { return _mm256_i32gather_epi32(table, index, 4); }
// Signed comparison, both limits included. The upper limit is applied last, so it would win if low
// were above high.
__m256i Clamp(__m256i v, __m256i low, __m256i high) { return _mm256_min_epi32(_mm256_max_epi32(v, low), high); }
// Eight lanes of 0..65535 to eight words.
void StoreWords(uint8_t* p, __m256i v) {
  // The pack works within each 128-bit half and leaves the quarters A, A, B, B, where A holds
  // words 0 to 3 and B words 4 to 7. Taking quarters 0, 2, 1, 3 puts A, B in the low half, which
  // is all that gets stored.
  const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(v, v), _MM_SHUFFLE(3, 1, 2, 0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(words));
}
// Zero extension keeps 0xFFFF as 65535 rather than -1, so the lanes can serve as table indices. It
// reads 16 bytes, hence needs eight whole samples.
__m256i LoadWords(const uint8_t* p) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Y, Cb and Cr of eight deep pixels, each within its limits.
struct ForwardDeep {
  // Pointers into the caller's tables, not copies: the tables must outlive this object. Three per
  // output in the order Y, Cb, Cr, and within each the tables of R, G and B.
  const int32_t* t[9];
  __m256i off[3], low[3], high[3];
  ForwardDeep(const TablesDeep& tables, const Constants& c) {
    // The tables lie one after another, stride entries apart. The 64-bit factor keeps the offset
    // from being computed in 32 bits.
    for (int k = 0; k < 9; ++k) t[k] = tables.t + int64_t{k} * tables.stride;
    const int32_t offsets[3] = {c.offsetY, c.offsetCb, c.offsetCr};
    const int32_t lows[3] = {c.yMin, c.cbMin, c.crMin}, highs[3] = {c.yMax, c.cbMax, c.crMax};
    for (int k = 0; k < 3; ++k) {
      off[k] = _mm256_set1_epi32(offsets[k]);
      low[k] = _mm256_set1_epi32(lows[k]);
      high[k] = _mm256_set1_epi32(highs[k]);
    }
  }
  void Convert(const uint8_t* pixels, __m256i (&out)[3]) const {
    // Pixel words B, G, R, X: the low halves (B, G) of eight pixels first, then their high halves (R, X).
    const __m256i split = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    // After the split, lo holds B, G of pixels 0 to 3 in its low half and R, X in its high half;
    // hi holds the same for pixels 4 to 7. Joining the two low halves and the two high halves then
    // gives bg and rx with the pixels in order.
    const __m256i lo = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels)), split);
    const __m256i hi =
        _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + 32)), split);
    const __m256i bg = _mm256_permute2x128_si256(lo, hi, 0x20), rx = _mm256_permute2x128_si256(lo, hi, 0x31);
    const __m256i word = _mm256_set1_epi32(0xFFFF);
    const __m256i b = _mm256_and_si256(bg, word), g = _mm256_srli_epi32(bg, 16), r = _mm256_and_si256(rx, word);
    for (int k = 0; k < 3; ++k) {
      const __m256i sum =
          _mm256_add_epi32(_mm256_add_epi32(Gather(t[3 * k], r), Gather(t[3 * k + 1], g)), Gather(t[3 * k + 2], b));
      // The tables carry 8 fraction bits. The arithmetic shift floors, so a total of 25855 gives
      // 100 and a total of -1 gives -1, which a low limit of 0 would raise to 0. Clamping must
      // follow the shift, as the limits are whole sample values.
      out[k] = Clamp(_mm256_srai_epi32(_mm256_add_epi32(sum, off[k]), 8), low[k], high[k]);
    }
  }
};

void RgbTo444Deep(const uint8_t* src, int64_t srcPitch, const Planes& dst, const TablesDeep& tables,
                  const Constants& c, int32_t width, int32_t rows) {
  // A width of 21 gives 16 columns here and leaves 5 for the plain member.
  const int32_t whole = width / 8 * 8;
  const ForwardDeep f(tables, c);
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* in = src + srcPitch * row;
    for (int32_t x = 0; x < whole; x += 8) {
      __m256i out[3];
      f.Convert(in + 8 * x, out);
      for (int k = 0; k < 3; ++k) StoreWords(dst.p[k] + dst.pitch[k] * row + 2 * x, out[k]);
    }
  }
  if (whole < width)
    RgbTo444(src + 8 * whole, srcPitch, convert::Forms<simd::Lanes32x8>::Columns(dst, whole, 2), tables, c,
             width - whole, rows);
}

// Units of words Y0, Cb, Y1, Cr, as the plain member writes them.
void RgbToYuy2Deep(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const TablesDeep& tables,
                   const Constants& c, int32_t width, int32_t rows) {
  // A multiple of 8 is even, so the plain member starts on a fresh Y0, Cb, Y1, Cr unit, 4 bytes of
  // output per pixel further on.
  const int32_t whole = width / 8 * 8;
  const ForwardDeep f(tables, c);
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* in = src + srcPitch * row;
    uint16_t* units = reinterpret_cast<uint16_t*>(dst + dstPitch * row);
    for (int32_t x = 0; x < whole; x += 8) {
      __m256i out[3];
      f.Convert(in + 8 * x, out);
      uint16_t s[3][8];
      for (int k = 0; k < 3; ++k) StoreWords(reinterpret_cast<uint8_t*>(s[k]), out[k]);
      uint16_t* u = units + 2 * x;
      // Chroma comes from the even pixel of each pair; that of the odd pixel is computed but
      // dropped. For i = 2 the unit is Y2, Cb2, Y3, Cr2.
      for (int32_t i = 0; i < 8; i += 2, u += 4) {
        u[0] = s[0][i];
        u[1] = s[1][i];
        u[2] = s[0][i + 1];
        u[3] = s[2][i];
      }
    }
  }
  if (whole < width) RgbToYuy2(src + 8 * whole, srcPitch, dst + 4 * whole, dstPitch, tables, c, width - whole, rows);
}

void Yuv444ToRgbDeep(const Planes& src, uint8_t* dst, int64_t dstPitch, const TablesDeep& tables, const Constants& c,
                     int32_t width, int32_t rows) {
  const int32_t whole = width / 8 * 8;
  const int32_t s = tables.stride;
  // One luma table serves all three outputs. The chroma tables follow it in this order, so red
  // lacks a Cb term and blue a Cr term.
  const int32_t *ty = tables.t, *rCr = ty + s, *gCb = ty + 2 * s, *gCr = ty + 3 * s, *bCb = ty + 4 * s;
  // A gather does not check its indices, so the samples have to be limited before any lookup.
  const __m256i maxIndex = _mm256_set1_epi32(tables.indexMax);
  const __m256i offR = _mm256_set1_epi32(c.offsetR), offG = _mm256_set1_epi32(c.offsetG),
                offB = _mm256_set1_epi32(c.offsetB);
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(65535);
  for (int32_t row = 0; row < rows; ++row) {
    const uint8_t* yRow = src.p[0] + src.pitch[0] * row;
    const uint8_t* cbRow = src.p[1] + src.pitch[1] * row;
    const uint8_t* crRow = src.p[2] + src.pitch[2] * row;
    uint8_t* out = dst + dstPitch * row;
    for (int32_t x = 0; x < whole; x += 8) {
      // A sample above the depth's top takes the top's entries, as in plain.
      const __m256i yv = _mm256_min_epi32(LoadWords(yRow + 2 * x), maxIndex);
      const __m256i cb = _mm256_min_epi32(LoadWords(cbRow + 2 * x), maxIndex);
      const __m256i cr = _mm256_min_epi32(LoadWords(crRow + 2 * x), maxIndex);
      const __m256i yt = Gather(ty, yv);
      const __m256i r = Clamp(_mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(yt, Gather(rCr, cr)), offR), 8), zero, top);
      const __m256i g = Clamp(
          _mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(_mm256_add_epi32(yt, Gather(gCb, cb)), Gather(gCr, cr)), offG), 8),
          zero, top);
      const __m256i b = Clamp(_mm256_srai_epi32(_mm256_add_epi32(_mm256_add_epi32(yt, Gather(bCb, cb)), offB), 8), zero, top);
      // Words B, G of a pixel in one lane, R, 0 in the next.
      const __m256i bgLanes = _mm256_or_si256(b, _mm256_slli_epi32(g, 16));
      // The clamps to 0..65535 are what make this packing work: B cannot spill into G, G loses
      // nothing in the shift, and the high half of R's lane stays zero as the fourth word.
      // Unpacking runs within 128-bit halves, so lo holds pixels 0, 1, 4, 5 and hi 2, 3, 6, 7; the
      // two permutes restore the order.
      const __m256i lo = _mm256_unpacklo_epi32(bgLanes, r), hi = _mm256_unpackhi_epi32(bgLanes, r);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * x), _mm256_permute2x128_si256(lo, hi, 0x20));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * x + 32), _mm256_permute2x128_si256(lo, hi, 0x31));
    }
  }
  if (whole < width)
    Yuv444ToRgb(convert::Forms<simd::Lanes32x8>::Columns(src, whole, 2), dst + 8 * whole, dstPitch, tables, c,
                width - whole, rows);
}

}  // namespace
}  // namespace rgbconv

const rgbconv::ChromaKernels& rgbconv::Chroma_u8_avx2() { return chroma::kSimd<uint8_t, simd::V256>; }
const rgbconv::ChromaKernels& rgbconv::Chroma_u16_avx2() { return chroma::kSimd<uint16_t, simd::V256>; }

// The initialiser is positional: its entries must keep the order of the members of ConvertKernels.
const rgbconv::ConvertKernels& rgbconv::Convert_avx2() {
  using F = convert::Forms<simd::Lanes32x8>;
  using F16 = convert::Forms16<simd::V256, simd::Pixels256, simd::Lanes32x8>;
  static const ConvertKernels k = {F16::RgbTo444, F16::Yuv444ToRgb, RgbTo444Deep, Yuv444ToRgbDeep, F::RgbToYuy2, RgbToYuy2Deep};
  return k;
}
