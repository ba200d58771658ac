/*
 * Compares the deinterlacer's row kernels, as chosen for the CPU level under test, with results
 * worked out one sample at a time or by the plain kernels. For each row shape and width a source
 * plane is filled, the wanted rows are computed, the kernel runs on the same input and the two are
 * compared, along with guards or padding. The model must be told which rounding the chosen kernels
 * use, because the plain and SIMD answers differ; the in-place blend is held to the plain rounding
 * at each level. A last test pins down hand-worked values where the two roundings part.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "filters/interlace/deinterlace/kernels/kernels.h"
#include "kernel_checker.h"

namespace {

using deint::RowLayout;

// One row format under test. The layout and sample size select the kernels; the name only labels
// failures.
struct Shape {
  RowLayout layout;
  bool sixteen;
  const char* name;
};
constexpr Shape kShapes[] = {{RowLayout::Rgb, false, "rgb32"},     {RowLayout::Packed422, false, "packed8"},
                             {RowLayout::Plane, false, "plane8"},  {RowLayout::Rgb, true, "rgb64"},
                             {RowLayout::Packed422, true, "packed16"}, {RowLayout::Plane, true, "plane16"}};

// Bytes of picture in one row, without padding. Packed 4:2:2 stores pixels in pairs, so an odd
// width rounds up: width 5 gives 3 pairs, 12 samples, and 24 bytes when samples are 16 bits wide.
// The same width takes 20 samples as Rgb and 5 as Plane.
int32_t RowBytes(const Shape& s, int32_t width) {
  const int32_t samples = s.layout == RowLayout::Rgb ? 4 * width
                          : s.layout == RowLayout::Packed422 ? 4 * ((width + 1) / 2)
                                                               : width;
  return samples * (s.sixteen ? 2 : 1);
}

// The stated rounding of each level, one sample at a time: plain averages round
// down, its [1 2 1] rounds to nearest and its edges up, and RGB's fourth sample
// is zeroed (average) or copied (blend); SIMD averages every sample rounding up.
struct Model {
  // Held by reference, so the Shape must outlive the Model; the entries of kShapes do.
  const Shape& shape;
  bool simd;

  // The index counts samples, not bytes. A 16-bit sample is copied out with memcpy because a row
  // pointer is only a byte pointer and promises no alignment for uint16_t.
  uint32_t Get(const uint8_t* row, int32_t i) const {
    if (!shape.sixteen) return row[i];
    uint16_t v;
    std::memcpy(&v, row + 2 * i, 2);
    return v;
  }
  // The narrowing loses nothing: no average or blend here exceeds its largest input, even rounded
  // up, as (255 + 2 * 255 + 255 + 2) >> 2 is still 255.
  void Put(uint8_t* row, int32_t i, uint32_t v) const {
    if (!shape.sixteen) {
      row[i] = static_cast<uint8_t>(v);
    } else {
      const uint16_t w = static_cast<uint16_t>(v);
      std::memcpy(row + 2 * i, &w, 2);
    }
  }
  bool Fourth(int32_t i) const { return shape.layout == RowLayout::Rgb && i % 4 == 3; }
  // The sum is taken in 32 bits, so two samples of 65535 plus the rounding one do not wrap.
  static uint32_t Up(uint32_t a, uint32_t b) { return (a + b + 1) >> 1; }

  uint32_t Average(uint32_t a, uint32_t b, int32_t i) const {
    if (simd) return Up(a, b);
    return Fourth(i) ? 0 : (a + b) >> 1;
  }
  // The SIMD form rounds up twice, outer rows first and then the centre, so it can land one above
  // the plain result: for 0, 0, 1 it gives Up(Up(0, 1), 0) = 1, while plain gives (0 + 0 + 1 + 2)
  // >> 2 = 0. Averaging in another order would change the weights, since the row joined last
  // counts for half.
  uint32_t Blend(uint32_t a, uint32_t b, uint32_t c, int32_t i) const {
    if (simd) return Up(Up(a, c), b);
    return Fourth(i) ? b : (a + 2 * b + c + 2) >> 2;
  }
  // The first and last rows have one neighbour, so row e is averaged with n alone.
  uint32_t Edge(uint32_t e, uint32_t n, int32_t i) const {
    if (simd) return Up(e, n);
    return Fourth(i) ? e : Up(e, n);
  }

  int32_t Samples(int32_t rowBytes) const { return rowBytes / (shape.sixteen ? 2 : 1); }

  // Output row r = average of source rows 2r and 2r + 2.
  void FieldAverage(const kcheck::Plane& src, kcheck::Plane& out) const {
    // Reads up to source row 2 * out.Rows(), so four output rows need nine source rows.
    for (int32_t r = 0; r < out.Rows(); ++r)
      for (int32_t i = 0; i < Samples(out.RowBytes()); ++i)
        Put(out.Row(r), i, Average(Get(src.Row(2 * r), i), Get(src.Row(2 * r + 2), i), i));
  }
  // Needs at least two rows, and separate planes: written onto its own source, row r would blend
  // with a row r - 1 that had already changed.
  void WholeBlend(const kcheck::Plane& src, kcheck::Plane& out) const {
    const int32_t last = src.Rows() - 1;
    for (int32_t i = 0; i < Samples(out.RowBytes()); ++i) {
      Put(out.Row(0), i, Edge(Get(src.Row(0), i), Get(src.Row(1), i), i));
      for (int32_t r = 1; r < last; ++r)
        Put(out.Row(r), i, Blend(Get(src.Row(r - 1), i), Get(src.Row(r), i), Get(src.Row(r + 1), i), i));
      Put(out.Row(last), i, Edge(Get(src.Row(last), i), Get(src.Row(last - 1), i), i));
    }
  }
};

// Nine rows feed four field averages (the last one reads rows 6 and 8) and give the blend seven
// middle rows between its two edges, enough to split into three bands.
constexpr int32_t kRows = 9;

KEVRA_KERNEL_CASE(DeinterlaceRowKernels) {
  for (const Shape& shape : kShapes) {
    const deint::RowKernels k = deint::Select(ctx.Caps(), shape.layout, shape.sixteen);
    // The expected rounding follows the kernels actually selected, not the name of the level.
    const Model model{shape, k.simd};
    const Model plainModel{shape, false};
    for (int32_t width : ctx.Widths()) {
      const std::string what = std::string(shape.name) + " width " + std::to_string(width);
      const int32_t bytes = RowBytes(shape, width);
      // The unit of count depends on the kernel family: in the rounding test below, plain kernels
      // get 1 for one pixel or sample, while SIMD ones get the length in bytes. Hence k.simd goes
      // in here, and a count made for one family must not be handed to the other.
      const int32_t count = deint::RowCount(k.simd, shape.layout, width, bytes);
      kcheck::Plane src(ctx, bytes, kRows);
      const auto before = src.Snapshot();
      const int64_t sp = src.Pitch();

      // Two-row average over every other row (the field step of modes 3 and 4).
      kcheck::Plane want(ctx, bytes, 4, false), got(ctx, bytes, 4, false);
      model.FieldAverage(src, want);
      // Doubling the pitch steps over the other field. The second input starts at row 2 and
      // advances alike, so the pairs are rows 0+2, 2+4, 4+6 and 6+8.
      k.average(src.Row(0), 2 * sp, got.Row(0), got.Pitch(), {src.Row(2)}, count, 4);
      ctx.ExpectSame(want, got, "average " + what);

      // [1 2 1] whole plane, and the same plane built from top, middle and bottom bands.
      kcheck::Plane wantBlend(ctx, bytes, kRows, false), whole(ctx, bytes, kRows, false),
          bands(ctx, bytes, kRows, false);
      model.WholeBlend(src, wantBlend);
      // The row argument counts middle rows only; the two edge rows come on top, so 7 stands for
      // all 9 rows.
      k.blend.whole(src.Row(0), sp, whole.Row(0), whole.Pitch(), {}, count, kRows - 2);
      ctx.ExpectSame(wantBlend, whole, "blend whole " + what);
      const int64_t dp = bands.Pitch();
      // Top writes its edge and 2 middle rows, 0 to 2. Middle and bottom take as source the row
      // above their first output: middle reads rows 2 to 6 for outputs 3 to 5, bottom reads 5 to 8
      // for outputs 6 and 7 and the closing edge 8. A wrong offset would show as a seam against
      // the whole-plane result.
      k.blend.top(src.Row(0), sp, bands.Row(0), dp, {}, count, 2);
      k.blend.middle(src.Row(2), sp, bands.Row(3), dp, {}, count, 3);
      k.blend.bottom(src.Row(5), sp, bands.Row(6), dp, {}, count, 2);
      ctx.ExpectSame(wantBlend, bands, "blend bands " + what);
      ctx.ExpectUntouched(src, before, "source " + what);

      // In place gives the plain rounding, whatever the level.
      kcheck::Plane wantPlain(ctx, bytes, kRows, false), inPlace(ctx, bytes, kRows, false);
      // Two separate one-row line buffers: in place, a row's original samples are still needed for
      // the row below after it has been overwritten.
      kcheck::Plane line0(ctx, bytes, 1, false), line1(ctx, bytes, 1, false);
      plainModel.WholeBlend(src, wantPlain);
      for (int32_t r = 0; r < kRows; ++r) std::memcpy(inPlace.Row(r), src.Row(r), static_cast<size_t>(bytes));
      k.inPlace(inPlace.Row(0), inPlace.Pitch(), inPlace.Row(0), inPlace.Pitch(), {line0.Row(0), line1.Row(0)}, count,
                kRows - 2);
      ctx.ExpectSame(wantPlain, inPlace, "blend in place " + what);
      EXPECT_TRUE(line0.GuardsIntact() && line1.GuardsIntact()) << what;
    }
  }
}

// The in-place [1 2 1] of file mode: every level against the plain in-place
// member bit for bit, on planes of 2 to 9 rows, of noise and of the extreme
// samples only (0 and the top value, where a lane would overflow); the padding
// after each row and after the line buffers' row kept; then on tight rows whose
// last row, and line buffers whose one row, end against a fence.
KEVRA_KERNEL_CASE(DeinterlaceBlendInPlace) {
  for (const Shape& shape : kShapes) {
    const deint::PlainKernels& plain = deint::PlainKernelsFor(shape.layout, shape.sixteen);
    const deint::RowKernels k = deint::Select(ctx.Caps(), shape.layout, shape.sixteen);
    for (int32_t width : ctx.Widths()) {
      const int32_t bytes = RowBytes(shape, width);
      // Two counts for the same row, as the plain reference and the selected kernel may measure it
      // in different units.
      const int32_t plainCount = deint::RowCount(false, shape.layout, width, bytes);
      const int32_t count = deint::RowCount(k.simd, shape.layout, width, bytes);
      // Two rows leave no middle row, only the edges; three leave exactly one.
      for (int32_t rows : {2, 3, 9}) {
        for (bool extremes : {false, true}) {
          const std::string what = std::string(shape.name) + " width " + std::to_string(width) + " rows " +
                                   std::to_string(rows) + (extremes ? " extremes" : "");
          kcheck::Plane want(ctx, bytes, rows), got(ctx, bytes, rows, false);
          // Each byte follows its own low bit, so a 16-bit sample can also become 0x00FF or
          // 0xFF00.
          if (extremes)
            for (int32_t y = 0; y < rows; ++y)
              for (int32_t x = 0; x < bytes; ++x) want.Row(y)[x] = (want.Row(y)[x] & 1) ? 0xFF : 0;
          // Copied after the extremes are applied, so both kernels start from identical rows.
          for (int32_t y = 0; y < rows; ++y) std::memcpy(got.Row(y), want.Row(y), static_cast<size_t>(bytes));
          kcheck::Plane wantLines(ctx, bytes, 2), gotLines(ctx, bytes, 2);
          const auto padding = got.Padding(), linePadding = gotLines.Padding();
          plain.inPlace(want.Row(0), want.Pitch(), want.Row(0), want.Pitch(), {wantLines.Row(0), wantLines.Row(1)},
                        plainCount, rows - 2);
          k.inPlace(got.Row(0), got.Pitch(), got.Row(0), got.Pitch(), {gotLines.Row(0), gotLines.Row(1)}, count, rows - 2);
          ctx.ExpectSame(want, got, "in place " + what);
          ctx.ExpectPaddingUntouched(got, padding, "in place " + what);
          ctx.ExpectPaddingUntouched(gotLines, linePadding, "line buffers " + what);
          EXPECT_TRUE(gotLines.GuardsIntact()) << what;

          kcheck::FencedRows fwant(ctx, bytes, rows), fgot(ctx, bytes, rows);
          for (int32_t y = 0; y < rows; ++y) std::memcpy(fgot.Row(y), fwant.Row(y), static_cast<size_t>(bytes));
          kcheck::FencedRows wantLine0(ctx, bytes, 1), wantLine1(ctx, bytes, 1), line0(ctx, bytes, 1),
              line1(ctx, bytes, 1);
          plain.inPlace(fwant.Row(0), fwant.Pitch(), fwant.Row(0), fwant.Pitch(), {wantLine0.Row(0), wantLine1.Row(0)},
                        plainCount, rows - 2);
          k.inPlace(fgot.Row(0), fgot.Pitch(), fgot.Row(0), fgot.Pitch(), {line0.Row(0), line1.Row(0)}, count, rows - 2);
          ctx.ExpectSame(fwant, fgot, "fenced in place " + what);
        }
      }
    }
  }
}

// The stated values where the plain and the SIMD rounding part.
TEST(DeinterlaceKernels, PlainAndSimdRounding) {
  const deint::PlainKernels& rgb = deint::PlainKernelsFor(RowLayout::Rgb, false);
  const deint::SimdKernels& sse2 = deint::Deinterlace_u8_sse2();
  // The fourth samples, 255 and 0, tell the families apart: plain zeroes that place, SIMD averages
  // it to (255 + 0 + 1) >> 1 = 128.
  alignas(16) uint8_t a[16] = {10, 20, 30, 255}, b[16] = {11, 21, 31, 0}, d[16] = {};
  // With a single row the pitches are never needed to reach another, so 0 will do. Count is 1
  // pixel here and 16 bytes for the SIMD call.
  rgb.average(a, 0, d, 0, {b}, 1, 1);
  EXPECT_EQ((std::vector<int>{10, 20, 30, 0}), (std::vector<int>{d[0], d[1], d[2], d[3]}));
  sse2.average(a, 0, d, 0, {b}, 16, 1);
  EXPECT_EQ((std::vector<int>{11, 21, 31, 128}), (std::vector<int>{d[0], d[1], d[2], d[3]}));

  const deint::PlainKernels& plane = deint::PlainKernelsFor(RowLayout::Plane, false);
  uint8_t lo = 0, hi = 255, out = 0;
  plane.average(&lo, 0, &out, 0, {&hi}, 1, 1);
  EXPECT_EQ(127, out);
  sse2.average(&lo, 0, &out, 0, {&hi}, 1, 1);
  EXPECT_EQ(128, out);

  // Three rows one byte apart: [1 2 1] of 0, 0, 1 and of 10, 20, 30.
  uint8_t col[3] = {0, 0, 1};
  plane.blend.middle(col, 1, &out, 1, {}, 1, 1);
  EXPECT_EQ(0, out);
  sse2.blend.middle(col, 1, &out, 1, {}, 1, 1);
  EXPECT_EQ(1, out);
  // 10, 20, 30 comes out as 20 both ways: (10 + 40 + 30 + 2) >> 2, and Up(Up(10, 30), 20).
  uint8_t ramp[3] = {10, 20, 30};
  plane.blend.middle(ramp, 1, &out, 1, {}, 1, 1);
  EXPECT_EQ(20, out);
  sse2.blend.middle(ramp, 1, &out, 1, {}, 1, 1);
  EXPECT_EQ(20, out);

  const uint16_t w1 = 65535, w2 = 65534;
  uint16_t w = 0;
  const auto* b1 = reinterpret_cast<const uint8_t*>(&w1);
  const auto* b2 = reinterpret_cast<const uint8_t*>(&w2);
  auto* bw = reinterpret_cast<uint8_t*>(&w);
  // The sum 131069 does not fit 16 bits; halved it is 65534 rounded down and 65535 rounded up.
  // Count is 1 sample here, 2 bytes below.
  deint::PlainKernelsFor(RowLayout::Plane, true).average(b1, 0, bw, 0, {b2}, 1, 1);
  EXPECT_EQ(65534, w);
  deint::Deinterlace_u16_sse2().average(b1, 0, bw, 0, {b2}, 2, 1);
  EXPECT_EQ(65535, w);
}

}  // namespace
