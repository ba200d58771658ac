// The plain members, and the passes of smart deinterlacing that have no other
// level: the comb map of a frame and the choice by that map.
#include "filters/ivtc/ivtc/kernels/deinterlace/forms.h"
#include "filters/ivtc/ivtc/kernels/forms.h"

namespace ivtc {
namespace {

using deint::At;
using deint::PlainRows;

// Bytes blended: every one, the colour bytes of RGB32, the luma of YUYV and of UYVY.
constexpr unsigned kAll = 0xF, kColour = 0x7, kYuyvLuma = 0x5, kUyvyLuma = 0xA;

constexpr BlendKernels kPlain{
    &deint::Bilinear<PlainRows<true, kAll, false>>,
    &deint::Trilinear<PlainRows<true, kAll, false>>,
    &deint::Bilinear<PlainRows<true, kColour, true>>,
    &deint::Trilinear<PlainRows<true, kColour, false>>,
    &deint::Bilinear<PlainRows<true, kYuyvLuma, false>>,
    &deint::Trilinear<PlainRows<true, kYuyvLuma, false>, false>,
    &deint::Bilinear<PlainRows<true, kUyvyLuma, false>>,
    &deint::Trilinear<PlainRows<true, kUyvyLuma, false>, false>,
    &deint::Bilinear<PlainRows<true, kColour, true>>,
    &deint::Trilinear<PlainRows<false, kColour, false>>,
};

// The comb test of one sample between the samples above and below it.
inline uint8_t CombSample(uint32_t x, uint32_t u, uint32_t d, uint32_t t) {
  return (u > x) == (d > x) && forms::AbsDiff(x, u) > t && forms::AbsDiff(x, d) > t ? 1 : 0;
}

struct Rgb32Test {
  static uint8_t At(const uint8_t* x, const uint8_t* u, const uint8_t* d, int32_t p, uint32_t t) {
    return forms::CombPixel(x + 4 * p, u + 4 * p, d + 4 * p, t);
  }
};
// Pixel p's luma: byte L of its pair's unit for the first pixel, L + 2 for the second.
template <int L>
struct PackedLumaTest {
  static uint8_t At(const uint8_t* x, const uint8_t* u, const uint8_t* d, int32_t p, uint32_t t) {
    const int32_t k = 4 * (p >> 1) + L + 2 * (p & 1);
    return CombSample(x[k], u[k], d[k], t);
  }
};
struct PlaneTest {
  static uint8_t At(const uint8_t* x, const uint8_t* u, const uint8_t* d, int32_t p, uint32_t t) {
    return CombSample(x[p], u[p], d[p], t);
  }
};

template <class Test>
void CombMap(const CombMapArgs& a, int32_t first, int32_t end) {
  const int32_t f = a.fieldRows, w = a.width;
  const auto fieldA = [&](int32_t i) { return At(a.a, 2 * i * a.aPitch); };
  const auto fieldB = [&](int32_t i) { return At(a.b, 2 * i * a.bPitch); };
  const auto row = [&](const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map) {
    for (int32_t p = 0; p < w; ++p) map[p] = Test::At(x, u, d, p, a.threshold);
  };
  for (int32_t i = first; i < end; ++i) {
    uint8_t* even = At(a.map, 2 * i * a.mapStride);
    uint8_t* odd = At(a.map, (2 * i + 1) * a.mapStride);
    if (i == 0) std::memset(even, 0, static_cast<size_t>(w));
    else row(fieldA(i), fieldB(i - 1), fieldB(i), even);
    if (i + 1 == f) std::memset(odd, 0, static_cast<size_t>(w));
    else row(fieldB(i), fieldA(i), fieldA(i + 1), odd);
  }
}

// Output row k of frame row k: field A's row k / 2 for even k, field B's for odd.
struct Rows {
  const ApplyMapArgs& a;
  const uint8_t* Frame(int32_t k) const { return k % 2 == 0 ? At(a.a, k * a.aPitch) : At(a.b, (k - 1) * a.bPitch); }
  const uint8_t* Blend(int32_t k) const { return At(a.blend, k * a.blendPitch); }
  uint8_t* Out(int32_t k) const { return At(a.dst, k * a.dstPitch); }
  const uint8_t* Map(int32_t k) const { return At(a.map, k * a.mapStride); }
};

// Units of Bytes bytes, each taken from the blend where Marked(map row, unit) says so.
template <int32_t Bytes, class Marked>
void ApplyRows(const ApplyMapArgs& a, int32_t first, int32_t end, Marked marked) {
  const Rows rows{a};
  for (int32_t k = 2 * first; k < 2 * end; ++k) {
    const uint8_t* frame = rows.Frame(k);
    const uint8_t* blend = rows.Blend(k);
    const uint8_t* map = rows.Map(k);
    uint8_t* out = rows.Out(k);
    for (int32_t j = 0; j < a.width; ++j)
      std::memcpy(out + Bytes * j, (marked(map, j) ? blend : frame) + Bytes * j, Bytes);
  }
}

inline bool Marked(const uint8_t* map, int32_t x, int32_t mapWidth) { return x < mapWidth && map[x] == 1; }

}  // namespace

const BlendKernels& BlendKernels_plain() { return kPlain; }

void CombMapRgb32(const CombMapArgs& args, int32_t first, int32_t end) { CombMap<Rgb32Test>(args, first, end); }
void CombMapYuyvLuma(const CombMapArgs& args, int32_t first, int32_t end) {
  CombMap<PackedLumaTest<0>>(args, first, end);
}
void CombMapUyvyLuma(const CombMapArgs& args, int32_t first, int32_t end) {
  CombMap<PackedLumaTest<1>>(args, first, end);
}
void CombMapPlane(const CombMapArgs& args, int32_t first, int32_t end) { CombMap<PlaneTest>(args, first, end); }

void ApplyMapRgb32(const ApplyMapArgs& a, int32_t first, int32_t end) {
  ApplyRows<4>(a, first, end, [&](const uint8_t* map, int32_t x) { return Marked(map, x, a.mapWidth); });
}

void ApplyMapPacked(const ApplyMapArgs& a, int32_t first, int32_t end) {
  ApplyRows<4>(a, first, end, [&](const uint8_t* map, int32_t j) {
    return Marked(map, 2 * j, a.mapWidth) || Marked(map, 2 * j + 1, a.mapWidth);
  });
}

void ApplyMapPlane(const ApplyMapArgs& a, int32_t first, int32_t end) {
  ApplyRows<1>(a, first, end, [&](const uint8_t* map, int32_t x) { return Marked(map, x, a.mapWidth); });
}

// Chroma row 2i + p covers luma rows 4i + p and 4i + 2 + p of its own field.
void ApplyMapChroma(const ApplyMapArgs& a, int32_t first, int32_t end) {
  const Rows rows{a};
  for (int32_t k = 2 * first; k < 2 * end; ++k) {
    const int32_t luma = 2 * k - (k & 1);
    const uint8_t* upper = rows.Map(luma);
    const uint8_t* lower = rows.Map(luma + 2);
    const uint8_t* frame = rows.Frame(k);
    const uint8_t* blend = rows.Blend(k);
    uint8_t* out = rows.Out(k);
    for (int32_t j = 0; j < a.width; ++j) {
      const bool marked = Marked(upper, 2 * j, a.mapWidth) || Marked(upper, 2 * j + 1, a.mapWidth) ||
                          Marked(lower, 2 * j, a.mapWidth) || Marked(lower, 2 * j + 1, a.mapWidth);
      out[j] = marked ? blend[j] : frame[j];
    }
  }
}

}  // namespace ivtc
