// RGBConvert's conversions at every CPU level against the plain kernels, bit
// for bit, on fenced rows in both row orders. Then its chroma steps at every
// CPU level against their stated rounding:
// plain floors every mean; the vector levels round up, except the last block
// of a 4:2:2 to 4:4:4 row (plain) and the 16-bit 4:4:4 to 4:2:2 step below
// SSE4.1 (plain); 4:2:0 to 4:2:2 is the same at every level. Both are cases
// of the kernel checker. The chroma planes are allocated to their last
// sample, so a read or write past one shows under the sanitizers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filters/colour/rgbconvert/kernels/kernels.h"
#include "filters/colour/rgbconvert/rgbconvert_tables.h"
#include "frame/colour/color_matrix.h"
#include "kernel_checker.h"

namespace {

using colour::ColorMatrix;

// The matrix travels as its number, which lets the linear form test below loop over plain
// integers. The last field stays null throughout these tests.
rgbconv::TableRequest Request(bool forward, int depth, ColorMatrix matrix, bool full) {
  return {forward, depth, static_cast<uint8_t>(matrix), full, nullptr};
}

// Both directions at 8 bits and deep, over matrices and ranges.
const std::vector<rgbconv::TableRequest>& Requests() {
  // Built on first use and then fixed. BuiltTables() pairs its sets with these requests by index,
  // so both keep the same order.
  static const std::vector<rgbconv::TableRequest> requests = {
      Request(true, 8, ColorMatrix::Bt601, false),    Request(true, 8, ColorMatrix::Bt709, true),
      Request(true, 8, ColorMatrix::Bt2020, false),   Request(false, 8, ColorMatrix::Bt601, false),
      Request(false, 8, ColorMatrix::Smpte240M, true), Request(false, 8, ColorMatrix::Fcc, false),
      Request(true, 10, ColorMatrix::Bt601, false),   Request(true, 16, ColorMatrix::Bt709, true),
      Request(false, 10, ColorMatrix::Bt601, false),  Request(false, 16, ColorMatrix::Bt2020, true)};
  return requests;
}

const std::vector<rgbconv::ConversionTables>& BuiltTables() {
  // The tables are built once and shared by all CPU levels and widths. They live until the program
  // ends, so the Tables8 views taken from them stay valid.
  static const std::vector<rgbconv::ConversionTables> tables = [] {
    // Sized before the first Build, so no set is moved by a growing vector after it has been
    // filled.
    std::vector<rgbconv::ConversionTables> built(Requests().size());
    for (size_t i = 0; i < built.size(); ++i) built[i].Build(Requests()[i]);
    return built;
  }();
  return tables;
}

// Every matrix and range gives 8-bit tables with linear forms, in 32-bit and
// in 16-bit lanes, so the vector levels compute rather than hand every row to
// the plain kernels.
TEST(RGBConvertTables, EveryEightBitSetHasLinearForms) {
  for (bool forward : {true, false})
    for (uint8_t m = 0; m < colour::kColorMatrixCount; ++m)
      for (bool full : {false, true}) {
        rgbconv::ConversionTables t;
        t.Build({forward, 8, m, full, nullptr});
        EXPECT_NE(nullptr, t.Eight().linear) << "forward " << forward << " matrix " << int(m) << " full " << full;
        EXPECT_NE(nullptr, t.Eight().linear16) << "forward " << forward << " matrix " << int(m) << " full " << full;
      }
}

using Rows = std::unique_ptr<kcheck::FencedRows>;

// The plain and the checked kernel each on its own fenced rows of the same
// content; `what` names the case.
KEVRA_KERNEL_CASE(RGBConvertConversions) {
  constexpr int32_t kRows = 3;
  const rgbconv::ConvertKernels& plain = rgbconv::Convert_plain();
  const rgbconv::ConvertKernels got = rgbconv::Select(ctx.Caps(), false).convert;
  for (size_t i = 0; i < Requests().size(); ++i) {
    const rgbconv::TableRequest& req = Requests()[i];
    const rgbconv::ConversionTables& tables = BuiltTables()[i];
    const int32_t sample = req.depth > 8 ? 2 : 1;
    // The 8-bit sets once more with their 32-bit forms alone, and without
    // forms: the lookups' way at every level.
    std::vector<rgbconv::Tables8> eights = {tables.Eight()};
    if (sample == 1) {
      const rgbconv::Tables8 e = eights[0];
      if (e.linear16 != nullptr) eights.push_back(rgbconv::Tables8{e.t, e.stride, e.indexMax, e.packed, e.linear});
      eights.push_back(rgbconv::Tables8{e.t, e.stride, e.indexMax, e.packed, nullptr});
    }
    for (const rgbconv::Tables8& t8 : eights)
      for (int32_t width : ctx.Widths()) {
        const std::string what = std::string(req.forward ? "forward" : "inverse") + " depth " +
                                 std::to_string(req.depth) + " matrix " + std::to_string(req.matrix) +
                                 (req.fullRange ? " full" : " limited") + (sample == 1 && !t8.linear ? " lookups" : "") +
                                 (sample == 1 && t8.linear && !t8.linear16 ? " 32-bit forms" : "") +
                                 " width " + std::to_string(width);
        const int32_t pixelBytes = 4 * sample * width, planeBytes = sample * width;
        const auto make = [&](int32_t bytes) { return std::make_unique<kcheck::FencedRows>(ctx, bytes, kRows); };
        const auto copy = [&](const kcheck::FencedRows& from, kcheck::FencedRows& to) {
          for (int32_t r = 0; r < kRows; ++r) std::memcpy(to.Row(r), from.Row(r), size_t(from.RowBytes()));
        };
        const auto planes = [](Rows (&p)[3]) {
          return rgbconv::Planes{{p[0]->Row(0), p[1]->Row(0), p[2]->Row(0)}, {p[0]->Pitch(), p[1]->Pitch(), p[2]->Pitch()}};
        };
        if (req.forward) {
          Rows src = make(pixelBytes), wantIn = make(pixelBytes);
          copy(*src, *wantIn);
          Rows want[3] = {make(planeBytes), make(planeBytes), make(planeBytes)};
          Rows have[3] = {make(planeBytes), make(planeBytes), make(planeBytes)};
          if (sample == 1) {
            plain.rgbTo444(wantIn->Row(0), wantIn->Pitch(), planes(want), t8, tables.Values(), width, kRows);
            got.rgbTo444(src->Row(0), src->Pitch(), planes(have), t8, tables.Values(), width, kRows);
          } else {
            plain.rgbTo444Deep(wantIn->Row(0), wantIn->Pitch(), planes(want), tables.Deep(), tables.Values(), width, kRows);
            got.rgbTo444Deep(src->Row(0), src->Pitch(), planes(have), tables.Deep(), tables.Values(), width, kRows);
          }
          for (int p = 0; p < 3; ++p) ctx.ExpectSame(*want[p], *have[p], what + " plane " + std::to_string(p));
          // Packed 4:2:2 units of four samples, the last one of an odd width half empty.
          const int32_t unitBytes = 4 * sample * ((width + 1) / 2);
          Rows wantUnits = make(unitBytes), haveUnits = make(unitBytes);
          if (sample == 1) {
            plain.rgbToYuy2(wantIn->Row(0), wantIn->Pitch(), wantUnits->Row(0), wantUnits->Pitch(), t8, tables.Values(),
                            width, kRows);
            got.rgbToYuy2(src->Row(0), src->Pitch(), haveUnits->Row(0), haveUnits->Pitch(), t8, tables.Values(), width,
                          kRows);
          } else {
            plain.rgbToYuy2Deep(wantIn->Row(0), wantIn->Pitch(), wantUnits->Row(0), wantUnits->Pitch(), tables.Deep(),
                                tables.Values(), width, kRows);
            got.rgbToYuy2Deep(src->Row(0), src->Pitch(), haveUnits->Row(0), haveUnits->Pitch(), tables.Deep(),
                              tables.Values(), width, kRows);
          }
          ctx.ExpectSame(*wantUnits, *haveUnits, what + " yuy2");
          ctx.ExpectSame(*wantIn, *src, what + " source");
        } else {
          // Deep samples are any 16-bit value: those at or above 2^depth take the top's entries.
          Rows src[3] = {make(planeBytes), make(planeBytes), make(planeBytes)};
          Rows wantIn[3] = {make(planeBytes), make(planeBytes), make(planeBytes)};
          for (int p = 0; p < 3; ++p) copy(*src[p], *wantIn[p]);
          Rows want = make(pixelBytes), have = make(pixelBytes);
          if (sample == 1) {
            plain.yuv444ToRgb(planes(wantIn), want->Row(0), want->Pitch(), t8, tables.Values(), width, kRows);
            got.yuv444ToRgb(planes(src), have->Row(0), have->Pitch(), t8, tables.Values(), width, kRows);
          } else {
            plain.yuv444ToRgbDeep(planes(wantIn), want->Row(0), want->Pitch(), tables.Deep(), tables.Values(), width, kRows);
            got.yuv444ToRgbDeep(planes(src), have->Row(0), have->Pitch(), tables.Deep(), tables.Values(), width, kRows);
          }
          ctx.ExpectSame(*want, *have, what);
          for (int p = 0; p < 3; ++p) ctx.ExpectSame(*wantIn[p], *src[p], what + " source plane " + std::to_string(p));
        }
      }
  }
}

// Rows allocated to their last sample, bottom-up when the context is.
template <class S>
struct Plane {
  int32_t width, rows;
  std::vector<S> data;
  bool bottomUp;
  Plane(kcheck::Context& ctx, int32_t w, int32_t r)
      : width(w), rows(r), data(static_cast<size_t>(w) * static_cast<size_t>(r)), bottomUp(ctx.BottomUp()) {
    for (S& v : data) v = static_cast<S>(ctx.Random().Next() >> (sizeof(S) == 1 ? 56 : 48));
  }
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(&At(0, 0)); }
  int64_t Pitch() const { return (bottomUp ? -1 : 1) * int64_t{width} * static_cast<int64_t>(sizeof(S)); }
  S& At(int32_t r, int32_t x) {
    const int32_t stored = bottomUp ? rows - 1 - r : r;
    return data[static_cast<size_t>(stored) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// These lie on and around multiples of 8 and 16, the samples in one block at 16 and at 8 bits, and
// include widths shorter than one block.
const int32_t kWidths[] = {1, 2, 3, 8, 9, 15, 16, 17, 31, 32, 33, 40, 41, 64, 65, 100};

template <class S>
void CheckHorizontal(kcheck::Context& ctx) {
  const rgbconv::ChromaKernels k = rgbconv::Select(ctx.Caps(), sizeof(S) == 2).chroma;
  const CpuLevel level = ctx.Level().level;
  const bool vector = level >= CpuLevel::Sse2;
  const bool vectorDown = sizeof(S) == 1 ? vector : level >= CpuLevel::Sse41;
  const int32_t block = 16 / static_cast<int32_t>(sizeof(S));
  for (int32_t n : kWidths) {
    for (int32_t outWidth : {2 * n, 2 * n - 1}) {
      Plane<S> in(ctx, n, 3), out(ctx, outWidth, 3);
      k.up422To444(in.Bytes(), in.Pitch(), out.Bytes(), out.Pitch(), {outWidth}, n, 3);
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
    Plane<S> full(ctx, n, 3), half(ctx, (n + 1) / 2, 3);
    k.down444To422(full.Bytes(), full.Pitch(), half.Bytes(), half.Pitch(), {}, n, 3);
    for (int32_t r = 0; r < 3; ++r)
      for (int32_t o = 0; o < (n + 1) / 2; ++o) {
        const int32_t a = full.At(r, 2 * o), b = 2 * o + 1 < n ? full.At(r, 2 * o + 1) : a;
        ASSERT_EQ((a + b + (vectorDown ? 1 : 0)) >> 1, half.At(r, o)) << "n " << n << " at " << o;
      }
  }
}

template <class S>
void CheckVertical(kcheck::Context& ctx) {
  const rgbconv::ChromaKernels k = rgbconv::Select(ctx.Caps(), sizeof(S) == 2).chroma;
  const bool vector = ctx.Level().level >= CpuLevel::Sse2;
  for (int32_t width : kWidths) {
    for (int32_t height : {1, 2, 3, 8, 9}) {
      const int32_t chromaRows = (height + 1) / 2;
      // 4:2:0 to 4:2:2, in two bands that meet at row 4 (when it is inside).
      Plane<S> c(ctx, width, chromaRows), up(ctx, width, height);
      const int32_t cut = height > 4 ? 4 : height;
      const rgbconv::ChromaPlanes upPlanes{c.Bytes(), c.Pitch(), chromaRows, up.Bytes(), up.Pitch(), width};
      k.up420To422(upPlanes, 0, cut);
      k.up420To422(upPlanes, cut, height);
      for (int32_t r = 0; r < height; ++r) {
        const int32_t kk = r / 2;
        int32_t other = r % 2 == 0 ? kk - 1 : kk + 1;
        other = other < 0 ? 0 : other >= chromaRows ? chromaRows - 1 : other;
        for (int32_t x = 0; x < width; ++x)
          ASSERT_EQ((3 * c.At(kk, x) + c.At(other, x) + 2) >> 2, up.At(r, x))
              << "width " << width << " height " << height << " row " << r;
      }
      // 4:2:2 to 4:2:0: the mean of row pairs, an odd last row with itself.
      Plane<S> rows(ctx, width, height), down(ctx, width, chromaRows);
      k.down422To420({rows.Bytes(), rows.Pitch(), height, down.Bytes(), down.Pitch(), width}, 0, chromaRows);
      for (int32_t o = 0; o < chromaRows; ++o)
        for (int32_t x = 0; x < width; ++x) {
          const int32_t a = rows.At(2 * o, x), b = 2 * o + 1 < height ? rows.At(2 * o + 1, x) : a;
          ASSERT_EQ((a + b + (vector ? 1 : 0)) >> 1, down.At(o, x)) << "width " << width << " row " << o;
        }
    }
  }
}

KEVRA_KERNEL_CASE(RGBConvertChromaSteps) {
  CheckHorizontal<uint8_t>(ctx);
  CheckHorizontal<uint16_t>(ctx);
  CheckVertical<uint8_t>(ctx);
  CheckVertical<uint16_t>(ctx);
}

}  // namespace
