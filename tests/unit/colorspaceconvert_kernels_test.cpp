// ColorSpaceConvert's kernels: the stated rows and frame, every 8-bit triplet
// against the double-precision reference, the chroma interpolation rules on
// odd sizes, and every SIMD member against the plain one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "colour_reference.h"
#include "csc_model.h"
#include "filters/colour/colorspaceconvert/kernels/kernels.h"
#include "khost/host.h"
#include "kernel_checker.h"

namespace {

using colour::ColorMatrix;
using colour_reference::kAll;

csc::Conversion Build(ColorMatrix in, bool inFull, ColorMatrix out, bool outFull) {
  const colour::SampleRange ri = colour::GetSampleRange(inFull, 8), ro = colour::GetSampleRange(outFull, 8);
  csc::Conversion c;
  csc::BuildConversion(
      colour::YCbCrConversionCoefficients(colour::GetLumaWeights(in), ri, colour::GetLumaWeights(out), ro), ro, c);
  return c;
}

const csc::Conversion& Bt709ToBt601() {
  static const csc::Conversion c = Build(ColorMatrix::Bt709, false, ColorMatrix::Bt601, false);
  return c;
}

// What each level runs, plain first.
std::vector<std::pair<std::string, const csc::RowKernels*>> Levels(const csc::Conversion& c) {
  std::vector<std::pair<std::string, const csc::RowKernels*>> levels;
  for (const kcheck::LevelInfo& l : kcheck::AvailableLevels())
    levels.emplace_back(l.name, &csc::Select(CpuCaps::FromFlags(l.flags, true), c));
  return levels;
}

// The SIMD members' arithmetic in 16-bit lanes, one entry at a time: every
// table of every pair of matrices and ranges comes out of it exactly.
TEST(ColorSpaceConvertKernels, EveryTableHasItsExactForm) {
  for (ColorMatrix in : kAll)
    for (bool inFull : {false, true})
      for (ColorMatrix out : kAll)
        for (bool outFull : {false, true}) {
          const csc::Conversion c = Build(in, inFull, out, outFull);
          SCOPED_TRACE(testing::Message() << int(in) << inFull << " to " << int(out) << outFull);
          ASSERT_TRUE(c.simd);
          for (int x = 0; x < 3; ++x)
            for (int y = 0; y < 3; ++y) {
              const csc::ExactTerm& e = c.exact[x][y];
              for (uint32_t v = 0; v < 256; ++v) {
                const auto high = static_cast<uint16_t>((((v << 8) & 0xFFFF) * e.f) >> 16);
                const auto fraction = static_cast<uint16_t>(static_cast<uint16_t>(high + e.r) >> 8);
                const auto entry = static_cast<int16_t>(static_cast<uint16_t>(v * static_cast<uint16_t>(e.q)) + fraction);
                ASSERT_LE(high + e.r, 65535) << "table " << x << y << " entry " << v;
                ASSERT_EQ(c.fixed.t[x][y][v], entry) << "table " << x << y << " entry " << v;
              }
            }
        }
}

struct Pixel {
  uint8_t y, cb, cr;
};

// Planar 4:4:4 rows of the stated samples, each level, on rows long enough for the vectors.
TEST(ColorSpaceConvertKernels, StatedSamplesOnPlanarRows) {
  struct Case {
    ColorMatrix in;
    bool inFull;
    ColorMatrix out;
    bool outFull;
    Pixel from, to;
  } cases[] = {
      {ColorMatrix::Bt709, false, ColorMatrix::Bt601, false, {63, 102, 240}, {82, 90, 240}},
      {ColorMatrix::Bt709, false, ColorMatrix::Bt601, false, {235, 128, 128}, {235, 128, 128}},
      {ColorMatrix::Bt709, false, ColorMatrix::Bt601, false, {16, 128, 128}, {16, 128, 128}},
      {ColorMatrix::Bt601, false, ColorMatrix::Bt601, true, {16, 16, 240}, {0, 1, 255}},
      {ColorMatrix::Bt601, false, ColorMatrix::Bt601, true, {235, 128, 128}, {255, 128, 128}},
      {ColorMatrix::Bt601, true, ColorMatrix::Bt601, false, {255, 0, 255}, {235, 16, 240}},
  };
  constexpr int kWidth = 37;
  for (const Case& t : cases) {
    const csc::Conversion c = Build(t.in, t.inFull, t.out, t.outFull);
    for (const auto& [name, kernels] : Levels(c)) {
      std::vector<uint8_t> y(kWidth, t.from.y), cb(kWidth, t.from.cb), cr(kWidth, t.from.cr);
      const csc::PlanarRows rows{{y.data(), cb.data(), cr.data()}, {0, 0, 0}, {y.data(), cb.data(), cr.data()}, {0, 0, 0}};
      kernels->planar444(rows, kWidth, 1, c);
      for (int x = 0; x < kWidth; ++x) {
        ASSERT_EQ(t.to.y, y[x]) << name << " x " << x;
        ASSERT_EQ(t.to.cb, cb[x]) << name << " x " << x;
        ASSERT_EQ(t.to.cr, cr[x]) << name << " x " << x;
      }
    }
  }
}

// The stated YUYV row is two pairs: 128 100 128 160 | 128 200 128 60 gives
// 131 97 127 162 | 122 207 122 56. Repeated, every pair but the last takes the
// means with the next pair, so the second pair's Y1 becomes the first pair's.
TEST(ColorSpaceConvertKernels, StatedPackedAndPlanarPairs) {
  const csc::Conversion& c = Bt709ToBt601();
  const uint8_t in[2][4] = {{128, 100, 128, 160}, {128, 200, 128, 60}};
  const uint8_t first[4] = {131, 97, 127, 162}, inner[4] = {122, 207, 127, 56}, last[4] = {122, 207, 122, 56};
  for (const auto& [name, kernels] : Levels(c)) {
    for (int pairs : {2, 22}) {
      SCOPED_TRACE(name + ", " + std::to_string(pairs) + " pairs");
      const auto expected = [&](int k) { return k + 1 == pairs ? last : k % 2 == 0 ? first : inner; };
      for (bool yuyv : {true, false}) {
        std::vector<uint8_t> row(4 * pairs);
        for (int k = 0; k < pairs; ++k)
          for (int b = 0; b < 4; ++b) row[4 * k + (yuyv ? b : b ^ 1)] = in[k % 2][b];
        const csc::PlanarRows rows{{row.data()}, {0}, {row.data()}, {0}};
        (yuyv ? kernels->yuyv : kernels->uyvy)(rows, 2 * pairs, 1, c);
        for (int k = 0; k < pairs; ++k)
          for (int b = 0; b < 4; ++b) ASSERT_EQ(expected(k)[b], row[4 * k + (yuyv ? b : b ^ 1)]) << "pair " << k;
      }
      std::vector<uint8_t> y(2 * pairs), cb(pairs), cr(pairs);
      for (int k = 0; k < pairs; ++k) {
        y[2 * k] = in[k % 2][0];
        y[2 * k + 1] = in[k % 2][2];
        cb[k] = in[k % 2][1];
        cr[k] = in[k % 2][3];
      }
      const csc::PlanarRows rows{{y.data(), cb.data(), cr.data()}, {0, 0, 0}, {y.data(), cb.data(), cr.data()}, {0, 0, 0}};
      kernels->planar422(rows, 2 * pairs, 1, c);
      for (int k = 0; k < pairs; ++k) {
        ASSERT_EQ(expected(k)[0], y[2 * k]) << "planar pair " << k;
        ASSERT_EQ(expected(k)[2], y[2 * k + 1]) << "planar pair " << k;
        ASSERT_EQ(expected(k)[1], cb[k]) << "planar pair " << k;
        ASSERT_EQ(expected(k)[3], cr[k]) << "planar pair " << k;
      }
    }
  }
}

// A separate 4:2:0 frame of planes with their own pitches.
struct Frame420 {
  int width, height, columns, rows;
  std::vector<uint8_t> src[3], dst[3];
  Frame420(int w, int h, uint8_t fill) : width(w), height(h), columns((w + 1) / 2), rows((h + 1) / 2) {
    for (int p = 0; p < 3; ++p) {
      const size_t n = p == 0 ? size_t(w) * h : size_t(columns) * rows;
      src[p].assign(n, 0);
      dst[p].assign(n, fill);
    }
  }
  csc::Frame420 View() {
    const int64_t pitch[3] = {width, columns, columns};
    return {{{src[0].data(), src[1].data(), src[2].data()},
             {pitch[0], pitch[1], pitch[2]},
             {dst[0].data(), dst[1].data(), dst[2].data()},
             {pitch[0], pitch[1], pitch[2]}},
            width,
            height};
  }
  void Run(const csc::RowKernels& k, const csc::Conversion& c) {
    const csc::Frame420 f = View();
    csc::ConvertLuma420(f, 0, height, k, c);
    csc::ConvertChroma420(f, 0, rows, k, c);
  }
};

TEST(ColorSpaceConvertKernels, StatedFrame420) {
  const csc::Conversion& c = Bt709ToBt601();
  for (const auto& [name, kernels] : Levels(c)) {
    Frame420 f(4, 4, 0xEE);
    std::fill(f.src[0].begin(), f.src[0].end(), 128);
    f.src[1] = {100, 200, 150, 50};
    f.src[2] = {160, 60, 128, 128};
    f.Run(*kernels, c);
    const std::vector<uint8_t> luma = {131, 127, 122, 122, 131, 126, 122, 122, 131, 126, 121, 121, 130, 125, 120, 120};
    EXPECT_EQ(luma, f.dst[0]) << name;
    EXPECT_EQ((std::vector<uint8_t>{97, 207, 150, 51}), f.dst[1]) << name;
    EXPECT_EQ((std::vector<uint8_t>{162, 56, 126, 134}), f.dst[2]) << name;
  }
}

// Every (Y, Cb, Cr) of 8 bits, for every pair of matrices and ranges, within
// one code of the reference: through the 4:4:4 rows at this processor's best
// level, and for a matrix change and a range change also at the plain level
// (which the checker holds every level to).
TEST(ColorSpaceConvertKernels, EveryTripletWithinOneOfTheReference) {
  const CpuCaps best = CpuCaps::FromFlags(khost::NativeCpuFeatures(), true);
  std::vector<uint8_t> in[3], out[3];
  for (int p = 0; p < 3; ++p) {
    in[p].resize(256 * 256);
    out[p].resize(256 * 256);
  }
  // One Cb a call: 256 rows of Cr, each the 256 values of Y.
  for (int cr = 0; cr < 256; ++cr)
    for (int y = 0; y < 256; ++y) {
      in[0][cr * 256 + y] = static_cast<uint8_t>(y);
      in[2][cr * 256 + y] = static_cast<uint8_t>(cr);
    }
  const auto sweep = [&](ColorMatrix mi, bool inFull, ColorMatrix mo, bool outFull, const csc::RowKernels& k,
                         const csc::Conversion& c) {
    const colour_reference::Mat m = colour_reference::Composed(mi, mo);
    int worst = 0;
    for (int cb = 0; cb < 256; ++cb) {
      std::fill(in[1].begin(), in[1].end(), static_cast<uint8_t>(cb));
      const csc::PlanarRows rows{{in[0].data(), in[1].data(), in[2].data()},
                                 {256, 256, 256},
                                 {out[0].data(), out[1].data(), out[2].data()},
                                 {256, 256, 256}};
      k.planar444(rows, 256, 256, c);
      for (int cr = 0; cr < 256; ++cr) {
        const auto at0 = colour_reference::Exact(m, inFull, outFull, 0, cb, cr);
        const auto at255 = colour_reference::Exact(m, inFull, outFull, 255, cb, cr);
        const uint8_t* got[3] = {&out[0][cr * 256], &out[1][cr * 256], &out[2][cr * 256]};
        for (int x = 0; x < 3; ++x) {
          const double step = (at255[x] - at0[x]) / 255;
          // A linear code that rounds alike at both ends rounds alike between them.
          const int want0 = colour_reference::Encode(at0[x], outFull, x);
          if (want0 == colour_reference::Encode(at255[x], outFull, x)) {
            // One code for every Y: the outputs are one of the codes within one of it.
            const auto [lo, hi] = std::minmax_element(got[x], got[x] + 256);
            worst = std::max({worst, std::abs(want0 - *lo), std::abs(want0 - *hi)});
          } else {
            // Encode with a floor the compiler can vectorise: codes stay far above -4096.
            const double lo = outFull ? 0 : 16, hi = outFull ? 255 : (x == 0 ? 235 : 240);
            int32_t want[256];
            for (int y = 0; y < 256; ++y)
              want[y] = static_cast<int32_t>(std::clamp(at0[x] + y * step + 0.5 + 4096.0, lo + 4096.0, hi + 4096.5));
            int32_t far = 0;
            for (int y = 0; y < 256; ++y) far = std::max(far, std::abs(want[y] - 4096 - int32_t{got[x][y]}));
            worst = std::max(worst, far);
          }
        }
      }
    }
    return worst;
  };
  for (ColorMatrix mi : kAll)
    for (bool inFull : {false, true})
      for (ColorMatrix mo : kAll)
        for (bool outFull : {false, true}) {
          const csc::Conversion c = Build(mi, inFull, mo, outFull);
          EXPECT_LE(sweep(mi, inFull, mo, outFull, csc::Select(best, c), c), 1)
              << int(mi) << inFull << " to " << int(mo) << outFull;
        }
  const struct {
    ColorMatrix mi;
    bool inFull;
    ColorMatrix mo;
    bool outFull;
  } plain[] = {{ColorMatrix::Bt709, false, ColorMatrix::Bt601, false},
               {ColorMatrix::Bt601, true, ColorMatrix::Bt601, false}};
  for (const auto& p : plain) {
    const csc::Conversion c = Build(p.mi, p.inFull, p.mo, p.outFull);
    EXPECT_LE(sweep(p.mi, p.inFull, p.mo, p.outFull, csc::PlainKernels(), c), 1)
        << "plain " << int(p.mi) << p.inFull << " to " << int(p.mo) << p.outFull;
  }
}

// The plain members against the rules written out sample by sample, on small
// and odd sizes: every destination sample written (two fills), nothing past
// the row of an odd-width 4:2:2 row touched.
TEST(ColorSpaceConvertKernels, ChromaInterpolationOnOddSizes) {
  const csc::Conversion& c = Bt709ToBt601();
  kcheck::Rng rng(17);
  for (int w : {1, 2, 3, 4, 5, 9, 40, 41}) {
    for (int h : {1, 2, 3, 4, 5, 7}) {
      for (uint8_t fill : {0x00, 0xFF}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << " fill " << int(fill));
        Frame420 f(w, h, fill);
        for (auto& p : f.src) rng.Fill(p.data(), p.size());
        f.Run(csc::PlainKernels(), c);
        csc_model::Frame in{csc_model::Layout::Planar420, w, h, 3, {}, {w, f.columns, f.columns}, {h, f.rows, f.rows}};
        for (int p = 0; p < 3; ++p) in.plane[p] = f.src[p];
        csc_model::Frame got = in;
        for (int p = 0; p < 3; ++p) got.plane[p] = f.dst[p];
        EXPECT_EQ("", csc_model::FirstDifference(csc_model::Apply(in, c.fixed), got));
      }
    }
  }
  for (int w : {1, 3, 5, 17, 41}) {
    const int pairs = (w + 1) / 2;
    std::vector<uint8_t> y(w + 1), cb(pairs), cr(pairs);
    rng.Fill(y.data(), y.size());
    rng.Fill(cb.data(), cb.size());
    rng.Fill(cr.data(), cr.size());
    csc_model::Frame in{csc_model::Layout::Planar422, w, 1, 3, {y, cb, cr}, {w + 1, pairs, pairs}, {1, 1, 1}};
    const csc::PlanarRows rows{{y.data(), cb.data(), cr.data()}, {0, 0, 0}, {y.data(), cb.data(), cr.data()}, {0, 0, 0}};
    csc::PlainKernels().planar422(rows, w, 1, c);
    csc_model::Frame want = csc_model::Apply(in, c.fixed);
    csc_model::Frame got{csc_model::Layout::Planar422, w, 1, 3, {y, cb, cr}, {w + 1, pairs, pairs}, {1, 1, 1}};
    EXPECT_EQ("", csc_model::FirstDifference(want, got)) << "width " << w;  // byte w included: left as it was
  }
}

// The conversions the checker runs: a matrix change, both range changes, an identity.
std::vector<csc::Conversion> CheckedConversions() {
  return {Bt709ToBt601(), Build(ColorMatrix::Bt601, false, ColorMatrix::Bt601, true),
          Build(ColorMatrix::Bt2020, true, ColorMatrix::Smpte240M, false),
          Build(ColorMatrix::Fcc, false, ColorMatrix::Fcc, false)};
}

// The checked conversions take the SIMD members of every shape: a matrix
// change keeps Y from Y whole, a range change drops the cross tables, both
// or neither.
TEST(ColorSpaceConvertKernels, CheckedConversionsCoverEveryShape) {
  std::vector<int> shapes;
  for (const csc::Conversion& c : CheckedConversions()) shapes.push_back(c.shape);
  EXPECT_EQ((std::vector<int>{1, 2, 0, 3}), shapes);
}

// Planar and packed rows at the checked level against the plain ones: in place
// on rows that end at an inaccessible page, and from a source to a separate
// destination whose padding must stay as it was.
KEVRA_KERNEL_CASE(ColorSpaceConvertRows) {
  constexpr int kRows = 3;
  for (const csc::Conversion& c : CheckedConversions()) {
    const csc::RowKernels& plain = csc::PlainKernels();
    const csc::RowKernels& got = csc::Select(ctx.Caps(), c);
    struct Layout {
      const char* name;
      csc::RowsFn plain, got;
      int planes;
      bool chromaHalf;  // chroma planes of (width + 1) / 2 samples
      bool packed;
    } layouts[] = {{"yuyv", plain.yuyv, got.yuyv, 1, false, true},
                   {"uyvy", plain.uyvy, got.uyvy, 1, false, true},
                   {"444", plain.planar444, got.planar444, 3, false, false},
                   {"422", plain.planar422, got.planar422, 3, true, false}};
    for (const Layout& l : layouts) {
      for (int32_t width : ctx.Widths()) {
        const std::string what = std::string(l.name) + " width " + std::to_string(width);
        const auto bytes = [&](int p) {
          if (l.packed) return 4 * ((width + 1) / 2);
          return p > 0 && l.chromaHalf ? (width + 1) / 2 : width;
        };
        // In place, fenced.
        std::vector<std::unique_ptr<kcheck::FencedRows>> want, have;
        for (int p = 0; p < l.planes; ++p) {
          want.push_back(std::make_unique<kcheck::FencedRows>(ctx, bytes(p), kRows));
          have.push_back(std::make_unique<kcheck::FencedRows>(ctx, bytes(p), kRows));
          for (int r = 0; r < kRows; ++r) std::memcpy(have[p]->Row(r), want[p]->Row(r), size_t(bytes(p)));
        }
        const auto rowsOf = [&](std::vector<std::unique_ptr<kcheck::FencedRows>>& v) {
          csc::PlanarRows rows{};
          for (int p = 0; p < l.planes; ++p) {
            rows.src[p] = rows.dst[p] = v[p]->Row(0);
            rows.srcPitch[p] = rows.dstPitch[p] = v[p]->Pitch();
          }
          return rows;
        };
        l.plain(rowsOf(want), width, kRows, c);
        l.got(rowsOf(have), width, kRows, c);
        for (int p = 0; p < l.planes; ++p) ctx.ExpectSame(*want[p], *have[p], what + " in place, plane " + std::to_string(p));
        // Separate destination.
        std::vector<std::unique_ptr<kcheck::Plane>> src, ref, out;
        csc::PlanarRows a{}, b{};
        for (int p = 0; p < l.planes; ++p) {
          src.push_back(std::make_unique<kcheck::Plane>(ctx, bytes(p), kRows));
          ref.push_back(std::make_unique<kcheck::Plane>(ctx, bytes(p), kRows));
          out.push_back(std::make_unique<kcheck::Plane>(ctx, bytes(p), kRows));
          a.src[p] = b.src[p] = src[p]->Row(0);
          a.srcPitch[p] = b.srcPitch[p] = src[p]->Pitch();
          a.dst[p] = ref[p]->Row(0);
          b.dst[p] = out[p]->Row(0);
          a.dstPitch[p] = ref[p]->Pitch();
          b.dstPitch[p] = out[p]->Pitch();
        }
        std::vector<std::vector<uint8_t>> before, padding;
        for (int p = 0; p < l.planes; ++p) {
          before.push_back(src[p]->Snapshot());
          padding.push_back(out[p]->Padding());
        }
        l.plain(a, width, kRows, c);
        l.got(b, width, kRows, c);
        for (int p = 0; p < l.planes; ++p) {
          const std::string plane = what + ", plane " + std::to_string(p);
          ctx.ExpectSame(*ref[p], *out[p], plane);
          ctx.ExpectUntouched(*src[p], before[p], plane);
          ctx.ExpectPaddingUntouched(*out[p], padding[p], plane);
        }
      }
    }
  }
}

// Whole 4:2:0 frames at the checked level against the plain ones, each plane's
// last row against an inaccessible page.
KEVRA_KERNEL_CASE(ColorSpaceConvert420) {
  for (const csc::Conversion& c : CheckedConversions()) {
    const csc::RowKernels& got = csc::Select(ctx.Caps(), c);
    for (int32_t width : ctx.Widths()) {
      for (int32_t height : {1, 2, 3, 6, 9}) {
        const std::string what = "width " + std::to_string(width) + " height " + std::to_string(height);
        const int32_t cw = (width + 1) / 2, ch = (height + 1) / 2;
        kcheck::FencedRows src[3] = {{ctx, width, height}, {ctx, cw, ch}, {ctx, cw, ch}};
        kcheck::FencedRows want[3] = {{ctx, width, height}, {ctx, cw, ch}, {ctx, cw, ch}};
        kcheck::FencedRows have[3] = {{ctx, width, height}, {ctx, cw, ch}, {ctx, cw, ch}};
        const auto frame = [&](kcheck::FencedRows* dst) {
          csc::Frame420 f{};
          for (int p = 0; p < 3; ++p) {
            f.planes.src[p] = src[p].Row(0);
            f.planes.srcPitch[p] = src[p].Pitch();
            f.planes.dst[p] = dst[p].Row(0);
            f.planes.dstPitch[p] = dst[p].Pitch();
          }
          f.width = width;
          f.height = height;
          return f;
        };
        for (auto [dst, k] : {std::pair{want, &csc::PlainKernels()}, std::pair{have, &got}}) {
          const csc::Frame420 f = frame(dst);
          csc::ConvertLuma420(f, 0, height, *k, c);
          csc::ConvertChroma420(f, 0, ch, *k, c);
        }
        for (int p = 0; p < 3; ++p) ctx.ExpectSame(want[p], have[p], what + ", plane " + std::to_string(p));
      }
    }
  }
}

}  // namespace
