#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "filters/interlace/crossconversion/kernels/kernels.h"
#include "kernel_checker.h"

namespace ccc {
namespace {

// The integer weights stand in for 5/6, 1/6 and 2/6 with an error of at most
// 2/3 of a step per sample times 255 (and 383 for M): four output steps at worst.
constexpr int kWeightsTolerance = 4;

CrossConversionTables Tables() {
  CrossConversionTables t;
  BuildCrossConversionTables(t);
  return t;
}

TEST(CrossConversionTables, SpotValues) {
  const CrossConversionTables t = Tables();
  EXPECT_EQ(384, t.t0[128]);
  EXPECT_EQ(6827, t.t1[128]);
  EXPECT_EQ(1365, t.t2[128]);
  EXPECT_EQ(2731, t.t3[128]);
  EXPECT_EQ(13600, t.t1[255]);
  EXPECT_EQ(2720, t.t2[255]);
  EXPECT_EQ(5440, t.t3[255]);
  EXPECT_EQ(-2709, t.t4[0]);    // m = -127
  EXPECT_EQ(0, t.t4[127]);      // m = 0
  EXPECT_EQ(8171, t.t4[510]);   // m = 383
}

// The exact integer forms the packed SIMD kernels compute in place of the
// tables, and the two multiply-high divisions by 3 they compute them with.
TEST(CrossConversionTables, ExactIntegerForms) {
  const CrossConversionTables t = Tables();
  const auto third = [](int x) { return x >= 0 ? x / 3 : -((2 - x) / 3); };  // floor(x / 3)
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(3 * v, t.t0[v]) << v;
    EXPECT_EQ((160 * v + 1) / 3, t.t1[v]) << v;
    EXPECT_EQ((32 * v + 1) / 3, t.t2[v]) << v;
    EXPECT_EQ((64 * v + 1) / 3, t.t3[v]) << v;
  }
  for (int m = -127; m <= 383; ++m) {
    EXPECT_EQ(third(64 * m + 1), t.t4[m + 127]) << m;
    EXPECT_EQ(third(64 * m + 1), (64 * (m + 127) + 3) / 3 - 2710) << m;
  }
  for (uint32_t x = 0; x < 32768; ++x) ASSERT_EQ(x / 3, (x * 21846u) >> 16) << x;
  for (uint32_t x = 0; x < 65536; ++x) ASSERT_EQ(x / 3, ((x * 43691u) >> 16) >> 1) << x;
}

using Column = std::array<uint8_t, 9>;  // rows g-1 .. g+7
using Result = std::array<uint8_t, 6>;  // rows g .. g+5

struct ColumnCase {
  const char* what;
  Column in;
  bool full;
  Result plain;
  Result weights;
};

const ColumnCase kColumns[] = {
    {"linear ramp", {20, 40, 60, 80, 100, 120, 140, 160, 180}, false, {40, 60, 80, 100, 120, 140},
     {40, 60, 81, 100, 119, 140}},
    {"alternating, limited: row g copied unclamped", {255, 0, 255, 0, 255, 0, 255, 0, 255}, false,
     {0, 170, 170, 16, 170, 170}, {0, 167, 167, 16, 167, 167}},
    {"lowest M, the widest gap", {255, 255, 255, 0, 0, 0, 255, 255, 255}, true, {255, 255, 128, 0, 128, 255},
     {255, 255, 124, 0, 124, 255}},
    {"uniform 16", {16, 16, 16, 16, 16, 16, 16, 16, 16}, false, {16, 16, 16, 16, 16, 16}, {16, 16, 16, 16, 16, 16}},
    {"uniform 235", {235, 235, 235, 235, 235, 235, 235, 235, 235}, false, {235, 235, 235, 235, 235, 235},
     {235, 235, 235, 235, 235, 235}},
};

// One group at row 1 of a 9-row plane whose every column is `in`; the width
// takes the SSE2 kernel through its 16- and 8-sample steps and its scalar tail.
std::vector<Result> RunColumn(CorrectGroupKernel kernel, const ColumnCase& c, int width) {
  const int pitch = 64;
  std::vector<uint8_t> src(9 * pitch, 0x5A), dst(9 * pitch, 0xEE);
  for (int y = 0; y < 9; ++y) std::memset(&src[y * pitch], c.in[y], width);
  const CrossConversionTables t = Tables();
  const CorrectionArgs args{&t, uint8_t(c.full ? 0 : 16), uint8_t(c.full ? 255 : 235), 1};
  std::memcpy(&dst[pitch], &src[pitch], width);  // row g is the caller's copy
  kernel(&src[pitch], pitch, &dst[pitch], pitch, args, width, 1);
  std::vector<Result> out(width);
  for (int x = 0; x < width; ++x)
    for (int k = 0; k < 6; ++k) out[x][k] = dst[(1 + k) * pitch + x];
  for (int y = 1; y < 7; ++y)
    for (int x = width; x < pitch; ++x) EXPECT_EQ(0xEE, dst[y * pitch + x]) << "row " << y << " byte " << x;
  return out;
}

TEST(CrossConversionGroup, WorkedColumnsOnEachArithmetic) {
  for (const ColumnCase& c : kColumns) {
    SCOPED_TRACE(c.what);
    for (int width : {1, 8, 29}) {
      for (const Result& r : RunColumn(&CorrectGroup_u8_plain, c, width)) EXPECT_EQ(c.plain, r);
      for (const Result& r : RunColumn(&CorrectGroup_u8_weights, c, width)) EXPECT_EQ(c.weights, r);
      for (const Result& r : RunColumn(&CorrectGroup_u8_sse2, c, width)) EXPECT_EQ(c.weights, r);
    }
  }
}

TEST(CrossConversionPlacement, GroupCountsAt1080Rows) {
  const int counts[6] = {178, 178, 179, 179, 179, 179};
  for (int p = 0; p < 6; ++p) {
    const int n = CorrectionGroupCount(1080, p);
    EXPECT_EQ(counts[p], n) << "phase " << p;
    EXPECT_LE(6 - p + 6 * (n - 1) + 7, 1079) << "the last group reads inside the frame";
    EXPECT_GT(6 - p + 6 * n + 7, 1079) << "one more group would read past it";
  }
  EXPECT_EQ(0, CorrectionGroupCount(13, 0));
  EXPECT_EQ(1, CorrectionGroupCount(14, 0));
  EXPECT_EQ(1, CorrectionGroupCount(9, 5));
}

// A plane through CorrectPlane at the checked level, against the plain tables
// within the weights' gap and, above plain, exactly against the weights'
// scalar arithmetic. Neither padding nor guards may change.
KEVRA_KERNEL_CASE(CrossConversionCorrectPlane) {
  const CrossConversionTables t = Tables();
  for (int32_t width : ctx.Widths()) {
    for (int phase : {0, 3, 5}) {
      for (bool full : {false, true}) {
        const int rows = 27;
        kcheck::Plane src(ctx, width, rows);
        kcheck::Plane plain(ctx, width, rows), weights(ctx, width, rows), got(ctx, width, rows);
        const auto before = src.Snapshot();
        std::vector<uint8_t> padding;
        for (int y = 0; y < rows; ++y) padding.insert(padding.end(), got.Row(y) + width, got.Row(y) + ((width + 63) & ~63));
        const CorrectionArgs args{&t, uint8_t(full ? 0 : 16), uint8_t(full ? 255 : 235), 1};
        const auto run = [&](kcheck::Plane& dst, CorrectGroupKernel k) {
          CorrectPlane(src.Data(), dst.Data(), src.Pitch(), dst.Pitch(), width, rows, phase, width, 0, k, args);
        };
        run(plain, &CorrectGroup_u8_plain);
        run(weights, &CorrectGroup_u8_weights);
        const CorrectGroupKernel chosen = Select(ctx.Caps()).planar;
        run(got, chosen);
        const std::string what = "width " + std::to_string(width) + " phase " + std::to_string(phase) +
                                 (full ? " full" : " limited");
        if (ctx.Level().level == CpuLevel::Plain) {
          ctx.ExpectSame(plain, got, what);
        } else {
          ctx.ExpectSame(weights, got, what);
          ctx.ExpectClose(plain, got, kWeightsTolerance, false, what);
        }
        ctx.ExpectUntouched(src, before, what);
        std::vector<uint8_t> after;
        for (int y = 0; y < rows; ++y) after.insert(after.end(), got.Row(y) + width, got.Row(y) + ((width + 63) & ~63));
        EXPECT_EQ(padding, after) << what << ": wrote past the row";
      }
    }
    // One group on tight rows against a fence: the source's row g-1 or g+7 and
    // the destination's row g+5 end where memory ends.
    const CorrectionArgs args{&t, 16, 235, 1};
    const CorrectGroupKernel chosen = Select(ctx.Caps()).planar;
    const CorrectGroupKernel reference =
        ctx.Level().level == CpuLevel::Plain ? &CorrectGroup_u8_plain : &CorrectGroup_u8_weights;
    kcheck::FencedRows src(ctx, width, 9), want(ctx, width, 6), got(ctx, width, 6);
    for (int y = 0; y < 6; ++y) std::memcpy(got.Row(y), want.Row(y), static_cast<size_t>(width));
    reference(src.Row(1), src.Pitch(), want.Row(0), want.Pitch(), args, width, 1);
    chosen(src.Row(1), src.Pitch(), got.Row(0), got.Pitch(), args, width, 1);
    ctx.ExpectSame(want, got, "fenced width " + std::to_string(width));
  }
}

// Packed luma (YUYV from byte 0, UYVY from byte 1): every level against the
// plain tables bit for bit, through CorrectPlane, and as a bare kernel over a
// destination of noise whose chroma bytes and bytes around the luma must stay
// as they were. Samples of 0 and 255 only reach the ends of M and of the sums.
KEVRA_KERNEL_CASE(CrossConversionPacked) {
  const CrossConversionTables t = Tables();
  const CorrectGroupKernel chosen = Select(ctx.Caps()).packed;
  for (int32_t width : ctx.Widths()) {
    const int32_t pairs = (width + 1) / 2, rowBytes = 4 * pairs, count = 2 * pairs;
    for (int lumaOffset : {0, 1}) {
      for (bool full : {false, true}) {
        for (bool extremes : {false, true}) {
          const std::string what = std::string(lumaOffset ? "uyvy" : "yuyv") + " width " + std::to_string(width) +
                                   (full ? " full" : " limited") + (extremes ? " 0/255" : "");
          const int rows = 27;
          kcheck::Plane src(ctx, rowBytes, rows);
          if (extremes)
            for (int y = 0; y < rows; ++y)
              for (int x = 0; x < rowBytes; ++x) src.Row(y)[x] = (src.Row(y)[x] & 1) ? 255 : 0;
          const auto before = src.Snapshot();
          const CorrectionArgs args{&t, uint8_t(full ? 0 : 16), uint8_t(full ? 255 : 235), 2};

          for (int phase : {0, 2, 5}) {
            kcheck::Plane want(ctx, rowBytes, rows), got(ctx, rowBytes, rows);
            const auto padding = got.Padding();
            const auto run = [&](kcheck::Plane& dst, CorrectGroupKernel k) {
              CorrectPlane(src.Data(), dst.Data(), src.Pitch(), dst.Pitch(), rowBytes, rows, phase, count, lumaOffset,
                           k, args);
            };
            run(want, &CorrectGroup_u8_plain);
            run(got, chosen);
            const std::string at = what + " phase " + std::to_string(phase);
            ctx.ExpectSame(want, got, at);
            ctx.ExpectPaddingUntouched(got, padding, at);
          }

          // One group at row 1 of the first nine rows, over noise.
          kcheck::Plane want(ctx, rowBytes, 9), got(ctx, rowBytes, 9, false);
          for (int y = 0; y < 9; ++y) std::memcpy(got.Row(y), want.Row(y), static_cast<size_t>(rowBytes));
          const auto padding = got.Padding();
          CorrectGroup_u8_plain(src.Row(1) + lumaOffset, src.Pitch(), want.Row(1) + lumaOffset, want.Pitch(), args,
                                count, 1);
          chosen(src.Row(1) + lumaOffset, src.Pitch(), got.Row(1) + lumaOffset, got.Pitch(), args, count, 1);
          ctx.ExpectSame(want, got, "bare kernel " + what);
          ctx.ExpectPaddingUntouched(got, padding, "bare kernel " + what);
          ctx.ExpectUntouched(src, before, what);

          // The same group on tight rows against a fence: the source's row g-1
          // or g+7 and the destination's row g+5 end where memory ends.
          kcheck::FencedRows fsrc(ctx, rowBytes, 9), fwant(ctx, rowBytes, 6), fgot(ctx, rowBytes, 6);
          for (int y = 0; y < 6; ++y) std::memcpy(fgot.Row(y), fwant.Row(y), static_cast<size_t>(rowBytes));
          CorrectGroup_u8_plain(fsrc.Row(1) + lumaOffset, fsrc.Pitch(), fwant.Row(0) + lumaOffset, fwant.Pitch(), args,
                                count, 1);
          chosen(fsrc.Row(1) + lumaOffset, fsrc.Pitch(), fgot.Row(0) + lumaOffset, fgot.Pitch(), args, count, 1);
          ctx.ExpectSame(fwant, fgot, "fenced " + what);
        }
      }
    }
  }
}

}  // namespace
}  // namespace ccc
