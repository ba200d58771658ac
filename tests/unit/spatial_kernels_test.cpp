// ChromaShift's plane moves and XRGB conversion, AddBorder's pattern fill and
// WideSreen's bright-pixel test, each against a reference written here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "filters/spatial/addborder/kernels/kernels.h"
#include "filters/spatial/chromashift/kernels/kernels.h"
#include "filters/spatial/widescreen/kernels/kernels.h"
#include "frame/image_description.h"
#include "chromashift_model.h"
#include "kernel_checker.h"

namespace {

// A plane at a chosen pitch (its sign: bottom-up), with guard bytes around
// the rows it spans.
class TestPlane {
 public:
  TestPlane(int32_t width, int32_t rows, int64_t pitch) : width_(width), rows_(rows), pitch_(pitch) {
    const size_t span = static_cast<size_t>(std::llabs(pitch)) * static_cast<size_t>(rows);
    bytes_.assign(span + 2 * kGuard, kGuardByte);
    uint8_t* first = bytes_.data() + kGuard;
    row0_ = pitch < 0 ? first + static_cast<size_t>(-pitch) * static_cast<size_t>(rows - 1) : first;
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < width; ++x) At(x, y) = static_cast<uint8_t>(1 + (y * 37 + x * 11) % 250);
  }
  uint8_t& At(int32_t x, int32_t y) { return row0_[pitch_ * y + x]; }
  uint8_t* Data() { return row0_; }
  int64_t Pitch() const { return pitch_; }
  bool GuardsIntact() const {
    for (size_t i = 0; i < kGuard; ++i)
      if (bytes_[i] != kGuardByte || bytes_[bytes_.size() - 1 - i] != kGuardByte) return false;
    return true;
  }

 private:
  static constexpr size_t kGuard = 64;
  static constexpr uint8_t kGuardByte = 0xA5;
  int32_t width_, rows_;
  int64_t pitch_;
  std::vector<uint8_t> bytes_;
  uint8_t* row0_;
};

// Every layout a plane can come in: rows back to back (one block move) or
// with a gap, top-down or bottom-up.
std::vector<int64_t> Pitches(int32_t width) { return {width, -int64_t{width}, width + 13, -(width + 13)}; }

TEST(ChromaShiftMoves, EachPrimitiveAgainstTheIndexMapping) {
  struct Case {
    const char* name;
    int32_t dx, dy, width, rows;
    bool moves;  // false: k is 0 or not below the dimension, the plane stays
  } cases[] = {
      {"left 3", -3, 0, 10, 4, true},     {"right 4", 4, 0, 9, 3, true},   {"up 2", 0, -2, 5, 7, true},
      {"down 1", 0, 1, 6, 5, true},       {"left 1 of 2", -1, 0, 2, 3, true}, {"up 4 of 5", 0, -4, 3, 5, true},
      {"left and down", -2, 3, 8, 6, true}, {"right and up", 5, -1, 7, 4, true},
      {"left by the width", -10, 0, 10, 2, false}, {"right past the width", 12, 0, 10, 2, false},
      {"up by the height", 0, -5, 4, 5, false},    {"down past the height", 0, 9, 4, 5, false},
      {"none", 0, 0, 4, 4, false},
  };
  constexpr uint8_t kFill = 0xF1;
  for (const Case& c : cases) {
    for (const int64_t pitch : Pitches(c.width)) {
      SCOPED_TRACE(std::string(c.name) + " pitch " + std::to_string(pitch));
      TestPlane plane(c.width, c.rows, pitch), original(c.width, c.rows, pitch), other(c.width, c.rows, -pitch);
      for (int32_t y = 0; y < c.rows; ++y)
        for (int32_t x = 0; x < c.width; ++x) other.At(x, y) = 0;
      // In place, and from the original into a plane of the other row order.
      cshift::MovePlane(plane.Data(), pitch, plane.Data(), pitch, {c.dx, c.dy, kFill}, c.width, c.rows);
      cshift::MovePlane(original.Data(), pitch, other.Data(), -pitch, {c.dx, c.dy, kFill}, c.width, c.rows);
      // A sample that stays within the width after the horizontal part and
      // within the height after the vertical one; moves of a whole dimension
      // or more leave that dimension alone.
      const int32_t dx = std::abs(c.dx) < c.width ? c.dx : 0, dy = std::abs(c.dy) < c.rows ? c.dy : 0;
      for (int32_t y = 0; y < c.rows; ++y)
        for (int32_t x = 0; x < c.width; ++x) {
          const int32_t sx = x - dx, sy = y - dy;
          const bool inside = sx >= 0 && sx < c.width && sy >= 0 && sy < c.rows;
          ASSERT_EQ(inside ? original.At(sx, sy) : kFill, plane.At(x, y)) << "x " << x << " y " << y;
          ASSERT_EQ(plane.At(x, y), other.At(x, y)) << "to another plane: x " << x << " y " << y;
        }
      EXPECT_TRUE(plane.GuardsIntact());
      EXPECT_TRUE(other.GuardsIntact());
      if (!c.moves) {
        for (int32_t y = 0; y < c.rows; ++y)
          for (int32_t x = 0; x < c.width; ++x) ASSERT_EQ(original.At(x, y), plane.At(x, y));
      }
    }
  }
}

TEST(ChromaShiftPacked, SplitAndMergeByteOrder) {
  // Two pairs: YUYV bytes Y0 U0 Y1 V0 Y2 U1 Y3 V1, UYVY bytes U0 Y0 V0 Y1 U1 Y2 V1 Y3.
  const uint8_t yuyv[8] = {10, 20, 11, 30, 12, 21, 13, 31};
  const uint8_t uyvy[8] = {20, 10, 30, 11, 21, 12, 31, 13};
  for (int luma : {0, 1}) {
    const uint8_t* packed = luma ? uyvy : yuyv;
    uint8_t y[4], cb[2], cr[2], back[8];
    const cshift::PackedPlanes planes{cb, cr, 2, luma};
    cshift::SplitPacked_u8_plain(packed, 8, y, 4, planes, 2, 1);
    EXPECT_EQ((std::vector<uint8_t>{10, 11, 12, 13}), std::vector<uint8_t>(y, y + 4)) << luma;
    EXPECT_EQ((std::vector<uint8_t>{20, 21}), std::vector<uint8_t>(cb, cb + 2)) << luma;
    EXPECT_EQ((std::vector<uint8_t>{30, 31}), std::vector<uint8_t>(cr, cr + 2)) << luma;
    cshift::MergePacked_u8_plain(y, 4, back, 8, planes, 2, 1);
    EXPECT_EQ(0, std::memcmp(packed, back, 8)) << luma;
  }
}

// Each level against the plain members, both byte orders, fenced packed rows.
KEVRA_KERNEL_CASE(ChromaShiftPackedSplitMerge) {
  const cshift::PackedKernels chosen = cshift::Select(ctx.Caps(), cshift::ConversionTables{}).packed;
  for (int32_t width : ctx.Widths()) {
    const int32_t pairs = (width + 1) / 2, rows = 3;
    for (int luma : {0, 1}) {
      const std::string what = std::string(luma ? "uyvy" : "yuyv") + " pairs " + std::to_string(pairs);
      kcheck::FencedRows src(ctx, 4 * pairs, rows), want(ctx, 4 * pairs, rows), merged(ctx, 4 * pairs, rows);
      kcheck::Plane py(ctx, 2 * pairs, rows), pcb(ctx, pairs, rows), pcr(ctx, pairs, rows);
      kcheck::Plane gy(ctx, 2 * pairs, rows), gcb(ctx, pairs, rows), gcr(ctx, pairs, rows);
      const cshift::PackedPlanes plain{pcb.Data(), pcr.Data(), pcb.Pitch(), luma};
      const cshift::PackedPlanes got{gcb.Data(), gcr.Data(), gcb.Pitch(), luma};
      cshift::SplitPacked_u8_plain(src.Row(0), src.Pitch(), py.Data(), py.Pitch(), plain, pairs, rows);
      chosen.split(src.Row(0), src.Pitch(), gy.Data(), gy.Pitch(), got, pairs, rows);
      ctx.ExpectSame(py, gy, "split Y " + what);
      ctx.ExpectSame(pcb, gcb, "split Cb " + what);
      ctx.ExpectSame(pcr, gcr, "split Cr " + what);
      cshift::MergePacked_u8_plain(py.Data(), py.Pitch(), want.Row(0), want.Pitch(), plain, pairs, rows);
      chosen.merge(py.Data(), py.Pitch(), merged.Row(0), merged.Pitch(), plain, pairs, rows);
      ctx.ExpectSame(src, merged, "merge " + what);
      ctx.ExpectSame(want, merged, "merge " + what);
    }
  }
}

// Packed rows moved across where they are, against taking them apart,
// moving each plane and putting them back; fenced, both byte orders, odd
// widths, every move up to the edges.
KEVRA_KERNEL_CASE(ChromaShiftPackedAcross) {
  const cshift::MovePackedAcrossFn across = cshift::Select(ctx.Caps(), cshift::ConversionTables{}).packed.across;
  if (across == nullptr) return;
  for (int32_t width : {1, 2, 3, 7, 16, 17, 33, 64, 65}) {
    const int32_t pairs = (width + 1) / 2, rows = 2;
    for (int luma : {0, 1}) {
      for (int32_t lumaX : {-(width - 1), -1, 0, 1, width - 1}) {
        for (int32_t cbX : {-(pairs - 1), 0, 3}) {
          const int32_t crX = pairs > 1 ? 1 : 0;
          if (std::abs(lumaX) >= width || std::abs(cbX) >= pairs) continue;  // the caller's to leave out
          const std::string what = std::string(luma ? "uyvy" : "yuyv") + " width " + std::to_string(width) +
                                   " moves " + std::to_string(lumaX) + " " + std::to_string(cbX) + " " +
                                   std::to_string(crX);
          kcheck::FencedRows want(ctx, 4 * pairs, rows), got(ctx, 4 * pairs, rows);
          for (int y = 0; y < rows; ++y) std::memcpy(got.Row(y), want.Row(y), static_cast<size_t>(4 * pairs));
          kcheck::Plane py(ctx, 2 * pairs, rows), pcb(ctx, pairs, rows), pcr(ctx, pairs, rows);
          const cshift::PackedPlanes planes{pcb.Data(), pcr.Data(), pcb.Pitch(), luma};
          cshift::SplitPacked_u8_plain(want.Row(0), want.Pitch(), py.Data(), py.Pitch(), planes, pairs, rows);
          cshift::MovePlane(py.Data(), py.Pitch(), py.Data(), py.Pitch(), {lumaX, 0, 16}, width, rows);
          cshift::MovePlane(pcb.Data(), pcb.Pitch(), pcb.Data(), pcb.Pitch(), {cbX, 0, 128}, pairs, rows);
          cshift::MovePlane(pcr.Data(), pcr.Pitch(), pcr.Data(), pcr.Pitch(), {crX, 0, 128}, pairs, rows);
          cshift::MergePacked_u8_plain(py.Data(), py.Pitch(), want.Row(0), want.Pitch(), planes, pairs, rows);
          std::vector<uint8_t> line(static_cast<size_t>(12 * pairs));
          const cshift::AcrossParams params{luma, lumaX, cbX, crX, 16, line.data()};
          kcheck::FencedRows copy(ctx, 4 * pairs, rows);
          for (int y = 0; y < rows; ++y) std::memcpy(copy.Row(y), got.Row(y), static_cast<size_t>(4 * pairs));
          // In place, and from the rows as they were into others.
          across(got.Row(0), got.Pitch(), got.Row(0), got.Pitch(), params, width, rows);
          ctx.ExpectSame(want, got, what);
          kcheck::FencedRows into(ctx, 4 * pairs, rows);
          across(copy.Row(0), copy.Pitch(), into.Row(0), into.Pitch(), params, width, rows);
          ctx.ExpectSame(want, into, "into other rows, " + what);
        }
      }
    }
  }
}

// The colour coefficients of an image side, as the image description derives them.
ImageSide Side(ImageMatrix matrix, bool full) {
  ImageSide s;
  s.matrix = matrix;
  s.fullRange = full ? 1 : 0;
  s.bitDepth = 8;
  DescribeSampling(s);
  return s;
}

struct Colour {
  ImageMatrix matrix;
  bool full;
};
const Colour kColours[] = {{ImageMatrix::Bt601, true}, {ImageMatrix::Bt601, false}, {ImageMatrix::Bt709, true},
                           {ImageMatrix::Bt709, false}};

cshift::XrgbParams ArgsFor(const cshift::ConversionTables& t, bool full, uint8_t* cb = nullptr, uint8_t* cr = nullptr) {
  const uint8_t lo = full ? 0 : 16;
  return {&t, cb, cr, lo, uint8_t(full ? 255 : 235), lo, uint8_t(full ? 255 : 240), lo, uint8_t(full ? 255 : 240)};
}

// The tables against the textbook conversion worked out here in double
// precision: each stays within one step of it.
TEST(ChromaShiftTables, CloseToTheTextbookConversion) {
  for (const Colour& c : kColours) {
    SCOPED_TRACE(std::to_string(int(c.matrix)) + (c.full ? " full" : " limited"));
    cshift::ConversionTables t;
    cshift::BuildConversionTables(Side(c.matrix, c.full), t);
    const double kr = c.matrix == ImageMatrix::Bt709 ? 0.2126 : 0.299, kb = c.matrix == ImageMatrix::Bt709 ? 0.0722 : 0.114;
    const double kg = 1 - kr - kb;
    const double ys = c.full ? 1 : 219.0 / 255, cs = c.full ? 1 : 224.0 / 255, yo = c.full ? 0 : 16;
    uint8_t y, cb, cr;
    const cshift::XrgbParams args = ArgsFor(t, c.full, &cb, &cr);
    for (int r = 0; r < 256; r += 15)
      for (int g = 0; g < 256; g += 17)
        for (int b = 0; b < 256; b += 51) {
          const uint8_t px[4] = {uint8_t(b), uint8_t(g), uint8_t(r), 0};
          cshift::UnpackXrgb_u8_plain(px, 4, &y, 1, args, 1, 1);
          const double ey = (kr * r + kg * g + kb * b) * ys + yo;
          const double ecb = (b - (kr * r + kg * g + kb * b)) / (2 * (1 - kb)) * cs + 128;
          const double ecr = (r - (kr * r + kg * g + kb * b)) / (2 * (1 - kr)) * cs + 128;
          const auto near = [](double want, int got, int lo, int hi) {
            return std::abs(std::clamp(want, double(lo), double(hi)) - got) <= 1.0;
          };
          ASSERT_TRUE(near(ey, y, args.yMin, args.yMax)) << r << " " << g << " " << b << ": Y " << int(y) << " for " << ey;
          ASSERT_TRUE(near(ecb, cb, args.cbMin, args.cbMax)) << r << " " << g << " " << b << ": Cb " << int(cb);
          ASSERT_TRUE(near(ecr, cr, args.crMin, args.crMax)) << r << " " << g << " " << b << ": Cr " << int(cr);
          // And back: from limited range within a step or two of the pixel.
          uint8_t out[4];
          cshift::PackXrgb_u8_plain(&y, 1, out, 4, args, 1, 1);
          EXPECT_LE(std::abs(out[2] - r), 2);
          EXPECT_LE(std::abs(out[1] - g), 2);
          EXPECT_LE(std::abs(out[0] - b), 2);
          EXPECT_EQ(0, out[3]);
        }
  }
}

// Each table's 16-bit form worked out here, step by step modulo 2^16, at every
// entry; and a table that bends has none.
TEST(ChromaShiftTables, SixteenBitFormsExactOrRefused) {
  const auto byHand = [](const cshift::Form16& f, int i) {
    const uint32_t v = uint32_t(uint16_t(f.mul * i)) + ((uint32_t(i + f.add) * f.frac) >> 16) + uint16_t(f.base);
    return int16_t(uint16_t(v));
  };
  for (const Colour& c : kColours) {
    cshift::ConversionTables t;
    cshift::BuildConversionTables(Side(c.matrix, c.full), t);
    ASSERT_TRUE(t.form16Exact) << int(c.matrix) << " " << c.full;
    // AVX2's members pair R's and G's muls: each a signed byte, the two within 128.
    ASSERT_TRUE(t.bytePairs) << int(c.matrix) << " " << c.full;
    for (int s = 0; s < cshift::kPairedSums; ++s) {
      const int r = t.form16[cshift::kSumTables[s][0]].mul, g = t.form16[cshift::kSumTables[s][1]].mul;
      EXPECT_LE(std::abs(r) + std::abs(g), 128) << s;
    }
    for (int k = 0; k < cshift::kTables; ++k) {
      const cshift::Form16& f = t.form16[k];
      for (int i = 0; i < 256; ++i) {
        ASSERT_LE(i + f.add, 0xFFFF) << "table " << k;
        ASSERT_EQ(t.t[k][i], byHand(f, i)) << "table " << k << " entry " << i;
      }
    }
  }
  // XRGB's own tables, rounded to the nearest, all read Y's, Cb's and Cr's samples 32768 up.
  cshift::ConversionTables xrgb;
  cshift::BuildConversionTables(kevra_test::XrgbSide(), xrgb);
  EXPECT_TRUE(xrgb.halfUnpack);
  int16_t bent[256];
  for (int i = 0; i < 256; ++i) bent[i] = static_cast<int16_t>(i < 128 ? i : 3 * i);
  cshift::Form16 form;
  EXPECT_FALSE(cshift::FitForm16(bent, form));
  // Entries 32 * i / 3, a slope of 10.67 that no 16-bit multiply holds alone.
  int16_t steep[256];
  for (int i = 0; i < 256; ++i) steep[i] = static_cast<int16_t>(32 * i / 3 - 700);
  ASSERT_TRUE(cshift::FitForm16(steep, form));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(steep[i], byHand(form, i)) << i;
}

// Every level against the plain tables, bit for bit, on noise and on the
// extremes, both ways; rows fenced so that a byte read past them faults.
// Also with each table adding its own add to its samples, as for tables whose
// forms share none (unpacking's 32768, packing's of Cb and of Cr).
KEVRA_KERNEL_CASE(ChromaShiftXrgb) {
  for (const Colour& c : kColours) {
    for (const bool half : {true, false}) {
      cshift::ConversionTables t;
      cshift::BuildConversionTables(Side(c.matrix, c.full), t);
      t.halfUnpack = t.halfUnpack && half;
      t.packShared = t.packShared && half;
      const cshift::XrgbKernels chosen = cshift::Select(ctx.Caps(), t).xrgb;
      for (int32_t width : ctx.Widths()) {
        const std::string what = "width " + std::to_string(width) + " matrix " + std::to_string(int(c.matrix)) +
                                 (c.full ? " full" : " limited") + (half ? "" : " own adds");
        constexpr int rows = 3;
        kcheck::FencedRows src(ctx, 4 * width, rows), got(ctx, 4 * width, rows);
        kcheck::Plane py(ctx, width, rows), pcb(ctx, width, rows), pcr(ctx, width, rows);
        kcheck::Plane gy(ctx, width, rows), gcb(ctx, width, rows), gcr(ctx, width, rows);
        kcheck::FencedRows want(ctx, 4 * width, rows);
        for (int x = 0; x < 4 * width; x += 7) src.Row(1)[x] = 255;
        for (int x = 3; x < 4 * width; x += 5) src.Row(2)[x] = 0;
        cshift::UnpackXrgb_u8_plain(src.Row(0), src.Pitch(), py.Data(), py.Pitch(),
                                    ArgsFor(t, c.full, pcb.Data(), pcr.Data()), width, rows);
        chosen.unpack(src.Row(0), src.Pitch(), gy.Data(), gy.Pitch(), ArgsFor(t, c.full, gcb.Data(), gcr.Data()), width,
                      rows);
        ctx.ExpectSame(py, gy, "unpack Y " + what);
        ctx.ExpectSame(pcb, gcb, "unpack Cb " + what);
        ctx.ExpectSame(pcr, gcr, "unpack Cr " + what);
        // Noise planes (any byte, not only what unpacking gives) back to pixels.
        kcheck::Plane ny(ctx, width, rows), ncb(ctx, width, rows), ncr(ctx, width, rows);
        const cshift::XrgbParams noise = ArgsFor(t, c.full, ncb.Data(), ncr.Data());
        cshift::PackXrgb_u8_plain(ny.Data(), ny.Pitch(), want.Row(0), want.Pitch(), noise, width, rows);
        chosen.pack(ny.Data(), ny.Pitch(), got.Row(0), got.Pitch(), noise, width, rows);
        ctx.ExpectSame(want, got, "pack " + what);
      }
    }
  }
}

TEST(WideScreenBright, ThePixelTest) {
  struct Case {
    uint32_t pixel;
    bool kept;
  } cases[] = {{0x7FC81FC8u, false},  // R 200, G 31, B 200
               {0x5A202020u, true},   // 32, 32, 32 with its fourth byte
               {0x00FFFFFFu, true},  {0xFF1FFFFFu, false}, {0xFFFF1FFFu, false}, {0xFFFFFF1Fu, false},
               {0xFFFF0000u, false}, {0x00E0E0E0u, true}};
  for (const Case& c : cases) {
    uint32_t out = 0xDEADBEEF;
    widescreen::KeepBright_u8_plain(reinterpret_cast<const uint8_t*>(&c.pixel), 4, reinterpret_cast<uint8_t*>(&out), 4,
                                    {}, 1, 1);
    EXPECT_EQ(c.kept ? c.pixel : 0u, out) << std::hex << c.pixel;
  }
}

// Each level against the plain member on bytes around the threshold, in
// place and to another row, fenced.
KEVRA_KERNEL_CASE(WideScreenKeepBright) {
  const widescreen::KeepBrightFn chosen = widescreen::Select(ctx.Caps());
  for (int32_t width : ctx.Widths()) {
    constexpr int rows = 3;
    kcheck::FencedRows src(ctx, 4 * width, rows), want(ctx, 4 * width, rows), got(ctx, 4 * width, rows);
    for (int y = 0; y < rows; ++y)
      for (int32_t x = 0; x < 4 * width; ++x)
        src.Row(y)[x] = static_cast<uint8_t>(ctx.Random().Below(64) + (x % 9 == 0) * 190);
    widescreen::KeepBright_u8_plain(src.Row(0), src.Pitch(), want.Row(0), want.Pitch(), {}, width, rows);
    chosen(src.Row(0), src.Pitch(), got.Row(0), got.Pitch(), {}, width, rows);
    ctx.ExpectSame(want, got, "width " + std::to_string(width));
    chosen(src.Row(0), src.Pitch(), src.Row(0), src.Pitch(), {}, width, rows);
    ctx.ExpectSame(want, src, "in place, width " + std::to_string(width));
  }
}

TEST(AddBorderFill, PatternFromItsLowByteAtEveryLength) {
  for (const uint32_t pattern : {0x51F05AF0u, 0x80808080u, 0x00102030u}) {
    for (int64_t n = 0; n < 21; ++n) {
      std::vector<uint8_t> row(static_cast<size_t>(n) + 8, 0xEE);
      border::FillPattern(row.data() + 4, n, pattern);
      for (int64_t i = 0; i < n; ++i)
        ASSERT_EQ(static_cast<uint8_t>(pattern >> (8 * (i % 4))), row[static_cast<size_t>(4 + i)]) << n << " " << i;
      for (int i = 0; i < 4; ++i) ASSERT_EQ(0xEE, row[static_cast<size_t>(i)]);
      for (size_t i = static_cast<size_t>(n) + 4; i < row.size(); ++i) ASSERT_EQ(0xEE, row[i]) << n;
    }
  }
}

}  // namespace
