// The plain members, and the passes of smart deinterlacing that have no other
// level: the comb map of a frame and the choice by that map.
#include <algorithm>
#include <array>
#include <type_traits>

#include "filters/ivtc/ivtc/kernels/deinterlace/forms.h"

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

// The comb test of one sample between the samples above and below it, without
// branches, so that a row of them is worked many bytes a step.
inline uint8_t CombSample(uint8_t x, uint8_t u, uint8_t d, uint8_t t) {
  const uint8_t up = static_cast<uint8_t>(x > u ? x - u : u - x);
  const uint8_t down = static_cast<uint8_t>(x > d ? x - d : d - x);
  return static_cast<uint8_t>(((u > x) == (d > x)) & (up > t) & (down > t));
}

// A row's map from the comb test of every byte, a chunk of the row at a time:
// Pixel::Of(flags, p) says whether pixel p of the chunk is combed.
constexpr int32_t kChunkPixels = 256;

struct Rgb32Pixels {
  static constexpr int32_t kBytes = 4;
  static uint8_t Of(const uint8_t* flags, int32_t p) { return flags[4 * p] | flags[4 * p + 1] | flags[4 * p + 2]; }
};
// Pixel p's luma: byte L of its pair's unit for the first pixel, L + 2 for the second.
template <int L>
struct PackedLuma {
  static constexpr int32_t kBytes = 2;
  static uint8_t Of(const uint8_t* flags, int32_t p) { return flags[2 * p + L]; }
};
struct PlaneBytes {
  static constexpr int32_t kBytes = 1;
  static uint8_t Of(const uint8_t* flags, int32_t p) { return flags[p]; }
};

// The bytes of `pixels` pixels from pixel 0 of the chunk; a packed row of odd
// width ends in half a unit, whose second luma byte is not a pixel's.
template <class Pixel>
void CombRow(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, int32_t w, uint8_t t) {
  uint8_t flags[kChunkPixels * 4];
  for (int32_t p0 = 0; p0 < w; p0 += kChunkPixels) {
    const int32_t pixels = std::min(kChunkPixels, w - p0);
    const int32_t offset = p0 * Pixel::kBytes, bytes = pixels * Pixel::kBytes;
    for (int32_t k = 0; k < bytes; ++k) flags[k] = CombSample(x[offset + k], u[offset + k], d[offset + k], t);
    for (int32_t p = 0; p < pixels; ++p) map[p0 + p] = Pixel::Of(flags, p);
  }
}

template <class Pixel>
void CombMap(const CombMapArgs& a, int32_t first, int32_t end) {
  const int32_t f = a.fieldRows, w = a.width;
  const auto fieldA = [&](int32_t i) { return At(a.a, 2 * i * a.aPitch); };
  const auto fieldB = [&](int32_t i) { return At(a.b, 2 * i * a.bPitch); };
  for (int32_t i = first; i < end; ++i) {
    uint8_t* even = At(a.map, 2 * i * a.mapStride);
    uint8_t* odd = At(a.map, (2 * i + 1) * a.mapStride);
    if (i == 0) std::memset(even, 0, static_cast<size_t>(w));
    else CombRow<Pixel>(fieldA(i), fieldB(i - 1), fieldB(i), even, w, a.threshold);
    if (i + 1 == f) std::memset(odd, 0, static_cast<size_t>(w));
    else CombRow<Pixel>(fieldB(i), fieldA(i), fieldA(i + 1), odd, w, a.threshold);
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

// marks[j] = 1 where one of the map rows holds exactly 1 in the Columns
// columns of unit j0 + j; columns from mapWidth on count as unmarked.
template <int32_t Columns, int32_t MapRows>
void Marks(const std::array<const uint8_t*, MapRows>& maps, int32_t mapWidth, int32_t j0, int32_t n, uint8_t* __restrict marks) {
  const int32_t whole = std::clamp(mapWidth / Columns - j0, 0, n);
  for (int32_t j = 0; j < whole; ++j) {
    uint8_t m = 0;
    for (int32_t r = 0; r < MapRows; ++r)
      for (int32_t c = 0; c < Columns; ++c) m |= maps[r][Columns * (j0 + j) + c] == 1 ? 1 : 0;
    marks[j] = m;
  }
  for (int32_t j = whole; j < n; ++j) {
    uint8_t m = 0;
    for (int32_t r = 0; r < MapRows; ++r)
      for (int32_t c = 0; c < Columns; ++c) {
        const int32_t x = Columns * (j0 + j) + c;
        m |= x < mapWidth && maps[r][x] == 1 ? 1 : 0;
      }
    marks[j] = m;
  }
}

// Unit j of Bytes bytes from the blend where marks[j] is 1, else from the frame.
template <int32_t Bytes>
void Select(const uint8_t* __restrict frame, const uint8_t* __restrict blend, const uint8_t* __restrict marks,
            uint8_t* __restrict out, int32_t units) {
  using Unit = std::conditional_t<Bytes == 4, uint32_t, uint8_t>;
  for (int32_t j = 0; j < units; ++j) {
    Unit f, b;
    std::memcpy(&f, frame + Bytes * j, Bytes);
    std::memcpy(&b, blend + Bytes * j, Bytes);
    const Unit m = static_cast<Unit>(Unit{0} - Unit{marks[j]});
    const Unit v = static_cast<Unit>(f ^ ((f ^ b) & m));
    std::memcpy(out + Bytes * j, &v, Bytes);
  }
}

// Output row k in units of Bytes bytes, unit j from the blend where one of
// the map rows MapsOf(k) marks one of its Columns columns.
template <int32_t Bytes, int32_t Columns, int32_t MapRows, class MapsOf>
void ApplyRows(const ApplyMapArgs& a, int32_t first, int32_t end, MapsOf mapsOf) {
  constexpr int32_t kChunk = 1024;
  const Rows rows{a};
  uint8_t marks[kChunk];
  for (int32_t k = 2 * first; k < 2 * end; ++k) {
    const std::array<const uint8_t*, MapRows> maps = mapsOf(rows, k);
    for (int32_t j0 = 0; j0 < a.width; j0 += kChunk) {
      const int32_t n = std::min(kChunk, a.width - j0);
      Marks<Columns, MapRows>(maps, a.mapWidth, j0, n, marks);
      Select<Bytes>(rows.Frame(k) + Bytes * j0, rows.Blend(k) + Bytes * j0, marks, rows.Out(k) + Bytes * j0, n);
    }
  }
}

using OneRow = std::array<const uint8_t*, 1>;

}  // namespace

const BlendKernels& BlendKernels_plain() { return kPlain; }

void CombMapRgb32(const CombMapArgs& args, int32_t first, int32_t end) { CombMap<Rgb32Pixels>(args, first, end); }
void CombMapYuyvLuma(const CombMapArgs& args, int32_t first, int32_t end) {
  CombMap<PackedLuma<0>>(args, first, end);
}
void CombMapUyvyLuma(const CombMapArgs& args, int32_t first, int32_t end) {
  CombMap<PackedLuma<1>>(args, first, end);
}
void CombMapPlane(const CombMapArgs& args, int32_t first, int32_t end) { CombMap<PlaneBytes>(args, first, end); }

void ApplyMapRgb32(const ApplyMapArgs& a, int32_t first, int32_t end) {
  ApplyRows<4, 1, 1>(a, first, end, [](const Rows& r, int32_t k) { return OneRow{r.Map(k)}; });
}

void ApplyMapPacked(const ApplyMapArgs& a, int32_t first, int32_t end) {
  ApplyRows<4, 2, 1>(a, first, end, [](const Rows& r, int32_t k) { return OneRow{r.Map(k)}; });
}

void ApplyMapPlane(const ApplyMapArgs& a, int32_t first, int32_t end) {
  ApplyRows<1, 1, 1>(a, first, end, [](const Rows& r, int32_t k) { return OneRow{r.Map(k)}; });
}

// Chroma row 2i + p covers luma rows 4i + p and 4i + 2 + p of its own field.
void ApplyMapChroma(const ApplyMapArgs& a, int32_t first, int32_t end) {
  ApplyRows<1, 2, 2>(a, first, end, [](const Rows& r, int32_t k) {
    const int32_t luma = 2 * k - (k & 1);
    return std::array<const uint8_t*, 2>{r.Map(luma), r.Map(luma + 2)};
  });
}

}  // namespace ivtc
