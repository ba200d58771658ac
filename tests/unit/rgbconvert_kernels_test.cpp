// RGBConvert's chroma steps at every CPU level against their stated rounding:
// plain floors every mean; the vector levels round up, except the last block
// of a 4:2:2 to 4:4:4 row (plain) and the 16-bit 4:4:4 to 4:2:2 step below
// SSE4.1 (plain); 4:2:0 to 4:2:2 is the same at every level. Planes are
// allocated to their last sample, so a read or write past one shows under
// the sanitizers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "filters/colour/rgbconvert/kernels/kernels.h"
#include "test_images.h"

namespace {

using kevra_test::CpuLevelInfo;

template <class S>
struct Plane {
  int32_t width, rows;
  std::vector<S> data;
  Plane(int32_t w, int32_t r) : width(w), rows(r), data(static_cast<size_t>(w) * static_cast<size_t>(r)) {}
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(data.data()); }
  int64_t Pitch() const { return int64_t{width} * static_cast<int64_t>(sizeof(S)); }
  S& At(int32_t r, int32_t x) { return data[static_cast<size_t>(r) * static_cast<size_t>(width) + x]; }
  void Randomise(uint64_t seed) {
    kevra_test::Rng rng(seed);
    for (S& v : data) v = static_cast<S>(rng.Next() >> (sizeof(S) == 1 ? 56 : 48));
  }
};

template <class S>
const rgbconv::ChromaKernels& Kernels(const CpuLevelInfo& level) {
  static rgbconv::ChromaKernels k;
  k = rgbconv::ChooseChroma(CpuCaps::FromFlags(level.flags, false), sizeof(S) == 2);
  return k;
}

const int32_t kWidths[] = {1, 2, 3, 8, 9, 15, 16, 17, 31, 32, 33, 40, 41, 64, 65, 100};

template <class S>
void CheckHorizontal(const CpuLevelInfo& level) {
  const rgbconv::ChromaKernels k = Kernels<S>(level);
  const bool vector = level.level >= CpuLevel::Sse2;
  const bool vectorDown = sizeof(S) == 1 ? vector : level.level >= CpuLevel::Sse41;
  const int32_t block = 16 / static_cast<int32_t>(sizeof(S));
  for (int32_t n : kWidths) {
    for (int32_t outWidth : {2 * n, 2 * n - 1}) {
      Plane<S> in(n, 3), out(outWidth, 3);
      in.Randomise(static_cast<uint64_t>(n) * 7 + 1);
      k.up422To444(in.Bytes(), in.Pitch(), out.Bytes(), out.Pitch(), n, outWidth, 3);
      const int32_t rounded = vector && n > block ? ((n + block - 1) / block - 1) * block : 0;
      for (int32_t r = 0; r < 3; ++r)
        for (int32_t i = 0; i < n; ++i) {
          ASSERT_EQ(in.At(r, i), out.At(r, 2 * i)) << "n " << n << " at " << 2 * i;
          if (2 * i + 1 >= outWidth) continue;
          const int32_t a = in.At(r, i), b = i + 1 < n ? in.At(r, i + 1) : a;
          const int32_t want = (a + b + (i < rounded ? 1 : 0)) >> 1;
          ASSERT_EQ(want, out.At(r, 2 * i + 1)) << "n " << n << " at " << 2 * i + 1;
        }
    }
    // 4:4:4 to 4:2:2: n input samples, (n + 1) / 2 outputs.
    Plane<S> full(n, 3), half((n + 1) / 2, 3);
    full.Randomise(static_cast<uint64_t>(n) * 11 + 3);
    k.down444To422(full.Bytes(), full.Pitch(), half.Bytes(), half.Pitch(), n, 3);
    for (int32_t r = 0; r < 3; ++r)
      for (int32_t o = 0; o < (n + 1) / 2; ++o) {
        const int32_t a = full.At(r, 2 * o), b = 2 * o + 1 < n ? full.At(r, 2 * o + 1) : a;
        ASSERT_EQ((a + b + (vectorDown ? 1 : 0)) >> 1, half.At(r, o)) << "n " << n << " at " << o;
      }
  }
}

template <class S>
void CheckVertical(const CpuLevelInfo& level) {
  const rgbconv::ChromaKernels k = Kernels<S>(level);
  const bool vector = level.level >= CpuLevel::Sse2;
  for (int32_t width : kWidths) {
    for (int32_t height : {1, 2, 3, 8, 9}) {
      const int32_t chromaRows = (height + 1) / 2;
      // 4:2:0 to 4:2:2, in two bands that meet at row 4 (when it is inside).
      Plane<S> c(width, chromaRows), up(width, height);
      c.Randomise(static_cast<uint64_t>(width * 13 + height));
      const int32_t cut = height > 4 ? 4 : height;
      k.up420To422(c.Bytes(), c.Pitch(), chromaRows, up.Bytes(), up.Pitch(), 0, cut, width);
      k.up420To422(c.Bytes(), c.Pitch(), chromaRows, up.Bytes(), up.Pitch(), cut, height, width);
      for (int32_t r = 0; r < height; ++r) {
        const int32_t kk = r / 2;
        int32_t other = r % 2 == 0 ? kk - 1 : kk + 1;
        other = other < 0 ? 0 : other >= chromaRows ? chromaRows - 1 : other;
        for (int32_t x = 0; x < width; ++x)
          ASSERT_EQ((3 * c.At(kk, x) + c.At(other, x) + 2) >> 2, up.At(r, x))
              << "width " << width << " height " << height << " row " << r;
      }
      // 4:2:2 to 4:2:0: the mean of row pairs, an odd last row with itself.
      Plane<S> rows(width, height), down(width, chromaRows);
      rows.Randomise(static_cast<uint64_t>(width * 17 + height));
      k.down422To420(rows.Bytes(), rows.Pitch(), height, down.Bytes(), down.Pitch(), 0, chromaRows, width);
      for (int32_t o = 0; o < chromaRows; ++o)
        for (int32_t x = 0; x < width; ++x) {
          const int32_t a = rows.At(2 * o, x), b = 2 * o + 1 < height ? rows.At(2 * o + 1, x) : a;
          ASSERT_EQ((a + b + (vector ? 1 : 0)) >> 1, down.At(o, x)) << "width " << width << " row " << o;
        }
    }
  }
}

TEST(RGBConvertChroma, EachStepRoundsAsItsLevelStates) {
  for (const CpuLevelInfo& level : kevra_test::CpuLevels()) {
    SCOPED_TRACE(level.name);
    CheckHorizontal<uint8_t>(level);
    CheckHorizontal<uint16_t>(level);
    CheckVertical<uint8_t>(level);
    CheckVertical<uint16_t>(level);
  }
}

}  // namespace
