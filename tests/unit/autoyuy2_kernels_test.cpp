// AutoYUY2's band kernels at every CPU level against the rules written out
// sample by sample (autoyuy2_model.h): every output layout, both sample sizes,
// the four modes, odd widths, bands of four rows, rows off any alignment,
// samples above the stated depth, and tight rows that end against a fence.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "autoyuy2_model.h"
#include "frame/kernels/upsample420/upsample420.h"
#include "kernel_checker.h"

namespace {

using upsample420::Mode;
using upsample420::Output;

// One output layout with its sample size. `deep` stands for samples of two bytes; the sizes of
// rows and the reads and writes of samples follow from it.
struct Shape {
  Output output;
  bool deep;
  const char* name;
};
// Packed layouts are listed at 8 bits only: the table of plain kernels has no deep entry for them,
// and the first case below asserts that a kernel is found for each shape and mode.
constexpr Shape kShapes[] = {{Output::Planar, false, "planar8"},
                             {Output::Planar, true, "planar16"},
                             {Output::Yuyv, false, "yuyv"},
                             {Output::Uyvy, false, "uyvy"}};

// The multiples of a sample by 3, 5 and 7, as three blocks laid end to end in one array. With 256
// entries to a block, 5 * v is at 256 + v. The deep table needs 32-bit entries, since 7 * 65535 =
// 458745 does not fit in 16 bits.
struct Tables {
  std::vector<uint16_t> eight = std::vector<uint16_t>(3 * upsample420::kWeightEntries8);
  std::vector<uint32_t> deep = std::vector<uint32_t>(3 * upsample420::kWeightEntriesDeep);
  Tables() {
    upsample420::FillChromaWeightTables(eight.data(), upsample420::kWeightEntries8);
    upsample420::FillChromaWeightTables(deep.data(), upsample420::kWeightEntriesDeep);
  }
};
// Filled on first use and then shared as read-only data, so that the many small frames of a run
// don't each fill tables of 65536 entries to a block.
const Tables& TheTables() {
  static const Tables t;
  return t;
}

// Here x counts samples, not bytes. The copy through memcpy is needed because an odd extra pitch
// puts 16-bit rows at odd addresses, where a plain uint16_t read would be undefined.
uint32_t Get(const uint8_t* row, int32_t x, bool deep) {
  if (!deep) return row[x];
  uint16_t v;
  std::memcpy(&v, row + 2 * x, 2);
  return v;
}
// The counterpart of Get. The value is cut to the sample size, so callers keep v within 255 or
// 65535.
void Set(uint8_t* row, int32_t x, bool deep, uint32_t v) {
  if (!deep) {
    row[x] = static_cast<uint8_t>(v);
    return;
  }
  const uint16_t w = static_cast<uint16_t>(v);
  std::memcpy(row + 2 * x, &w, 2);
}

// Declared without a body: a Frame over a row type other than the two specialised below would not
// link.
template <class P>
std::unique_ptr<P> MakeRows(kcheck::Context& ctx, int32_t bytes, int32_t rows, int32_t extraPitch);
template <>
std::unique_ptr<kcheck::Plane> MakeRows(kcheck::Context& ctx, int32_t bytes, int32_t rows, int32_t extraPitch) {
  return std::make_unique<kcheck::Plane>(ctx, bytes, rows, true, extraPitch);
}
// Fenced rows have no use for an extra pitch, so the argument is dropped.
template <>
std::unique_ptr<kcheck::FencedRows> MakeRows(kcheck::Context& ctx, int32_t bytes, int32_t rows, int32_t) {
  return std::make_unique<kcheck::FencedRows>(ctx, bytes, rows);
}

// A 4:2:0 source and a destination of the shape, in rows of type P
// (kcheck::Plane or kcheck::FencedRows), both of seeded noise.
template <class P>
struct Frame {
  // Chroma width rounds up, so 7 luma samples have 4 chroma samples, and h must be even for h / 2
  // chroma rows to cover the frame. The planes get different extra pitches, 5, 7 and 5 in the
  // source for an extraPitch of 5, so that a kernel stepping one plane by the pitch of another
  // reads the wrong bytes.
  Frame(kcheck::Context& ctx, const Shape& s, int32_t w, int32_t h, uint32_t maxValue, int32_t extraPitch)
      : shape(s), width(w), height(h), chromaWidth((w + 1) / 2) {
    const int32_t u = s.deep ? 2 : 1;
    src[0] = MakeRows<P>(ctx, w * u, h, extraPitch);
    src[1] = MakeRows<P>(ctx, chromaWidth * u, h / 2, extraPitch + 2);
    src[2] = MakeRows<P>(ctx, chromaWidth * u, h / 2, extraPitch);
    if (s.output == Output::Planar) {
      dst[0] = MakeRows<P>(ctx, w * u, h, 3 * extraPitch);
      dst[1] = MakeRows<P>(ctx, chromaWidth * u, h, extraPitch);
      dst[2] = MakeRows<P>(ctx, chromaWidth * u, h, 2 * extraPitch);
    } else {
      // Two pixels share four bytes, and an odd last pixel still takes a whole group: width 7
      // gives 16 bytes. The other two destination planes stay null.
      dst[0] = MakeRows<P>(ctx, 4 * chromaWidth, h, extraPitch);
    }
    // Noise bytes would give 16-bit samples of any value, so they are drawn again from 0 to
    // maxValue. The 8-bit planes keep their noise, and maxValue has no effect on them.
    if (s.deep) {
      for (auto& plane : src)
        for (int32_t r = 0; r < plane->Rows(); ++r)
          for (int32_t x = 0; x < plane->RowBytes() / 2; ++x)
            Set(plane->Row(r), x, true, ctx.Random().Below(maxValue + 1));
    }
  }

  // The pointers are those of the whole planes, not of the band; `first` and `end` (exclusive) are
  // rows of the frame. A band can thus read chroma rows that belong to its neighbours, which the
  // blends at its edges need.
  upsample420::Band BandOf(int32_t first, int32_t end) const {
    upsample420::Band b{};
    for (int p = 0; p < 3; ++p) {
      b.src[p] = src[p]->Row(0);
      b.srcPitch[p] = src[p]->Pitch();
      if (dst[p]) {
        b.dst[p] = dst[p]->Row(0);
        b.dstPitch[p] = dst[p]->Pitch();
      }
    }
    b.width = width;
    b.height = height;
    b.first = first;
    b.end = end;
    return b;
  }

  // Copies a chroma plane out of its padded rows into the form the model takes, widening samples
  // of either size.
  ay2_model::Plane Chroma(int plane) const {
    ay2_model::Plane c(chromaWidth, height / 2);
    for (int32_t r = 0; r < c.rows; ++r)
      for (int32_t x = 0; x < c.width; ++x) c.At(r, x) = Get(src[plane]->Row(r), x, shape.deep);
    return c;
  }

  // The destination against the model; empty when it matches.
  std::string Mismatch(int mode, uint32_t threshold, int bitDepth) const {
    // The model upsamples the whole frame at once and knows nothing of bands, so a kernel that
    // treats the edge of a band as the edge of the picture shows up here.
    const ay2_model::Plane cb = ay2_model::Upsample(Chroma(1), mode, threshold, bitDepth);
    const ay2_model::Plane cr = ay2_model::Upsample(Chroma(2), mode, threshold, bitDepth);
    for (int32_t i = 0; i < height; ++i) {
      const std::string at = "row " + std::to_string(i);
      // In a packed row luma and chroma are woven together, so the wanted row is built whole and
      // compared at once; the message can name the row but not the sample.
      if (shape.output != Output::Planar) {
        const std::vector<uint8_t> want =
            ay2_model::PackRow(src[0]->Row(i), width, cb, cr, i, shape.output == Output::Uyvy);
        if (std::memcmp(want.data(), dst[0]->Row(i), want.size()) != 0) return "packed " + at;
        continue;
      }
      // Luma must come through unchanged. It is compared before the chroma, over the row's own
      // bytes without the padding.
      if (std::memcmp(src[0]->Row(i), dst[0]->Row(i), static_cast<size_t>(src[0]->RowBytes())) != 0)
        return "luma " + at;
      for (int32_t x = 0; x < chromaWidth; ++x) {
        for (const auto& [plane, want] : {std::pair{1, &cb}, std::pair{2, &cr}}) {
          const uint32_t got = Get(dst[plane]->Row(i), x, shape.deep);
          if (got != want->At(i, x))
            return "plane " + std::to_string(plane) + " " + at + " sample " + std::to_string(x) + ": want " +
                   std::to_string(want->At(i, x)) + ", got " + std::to_string(got);
        }
      }
    }
    return {};
  }

  // A reference, so the shape has to outlive the frame.
  const Shape& shape;
  int32_t width, height, chromaWidth;
  std::unique_ptr<P> src[3], dst[3];
};

// Runs the kernel over the frame in bands of `step` rows as the filter's jobs
// do, each band with comb rows of its own holding junk.
template <class P>
void RunBands(upsample420::UpsampleKernel kernel, const Frame<P>& f, int32_t step, uint8_t threshold, uint8_t bitDepth) {
  // The last band is cut at the height. The junk in the comb rows matters: a kernel that used such
  // a row before filling it would differ from the model, which zeroed memory could hide. They hold
  // one byte for each chroma sample, for deep frames too.
  const Tables& t = TheTables();
  for (int32_t first = 0; first < f.height; first += step) {
    std::vector<std::vector<uint8_t>> rows(6, std::vector<uint8_t>(static_cast<size_t>(f.chromaWidth), 0xCD));
    upsample420::UpsampleParams params{};
    params.weights8 = t.eight.data();
    params.weightsDeep = t.deep.data();
    params.threshold = threshold;
    params.bitDepth = bitDepth;
    // Six rows make two sets of three: comb[0] takes rows 0 to 2 and comb[1] rows 3 to 5.
    for (int r = 0; r < 3; ++r) params.comb[0][r] = rows[r].data(), params.comb[1][r] = rows[3 + r].data();
    upsample420::RunBand(kernel, f.shape.output, f.shape.deep, f.BandOf(first, std::min(first + step, f.height)), params);
  }
}

// Asks for the kernel the way a machine with the capabilities of the level under test would, so a
// level without a kernel of its own is checked with the one Select falls back to.
upsample420::UpsampleKernel Selected(kcheck::Context& ctx, Output output, Mode mode, bool deep) {
  return upsample420::Select(ctx.Caps(), output, mode, deep).kernel;
}

// The largest sample and the stated depth are kept apart so that they can disagree: {65535, 10}
// feeds samples far above the 1023 that ten bits allow.
struct Depth {
  uint32_t maxValue;
  uint8_t bitDepth;
};

KEVRA_KERNEL_CASE(AutoYUY2MatchesTheRules) {
  for (const Shape& shape : kShapes) {
    const std::vector<Depth> depths = shape.deep ? std::vector<Depth>{{1023, 10}, {65535, 16}, {65535, 10}}
                                                 : std::vector<Depth>{{255, 8}};
    for (const Depth& depth : depths) {
      for (int mode = 0; mode < 4; ++mode) {
        const upsample420::UpsampleKernel kernel = Selected(ctx, shape.output, Mode(mode), shape.deep);
        ASSERT_NE(nullptr, kernel);
        // Modes 0 and 1 run with a single threshold; the later two run with 0 as well as a larger
        // one, as their output can depend on it.
        const std::vector<uint8_t> thresholds = mode >= 2 ? std::vector<uint8_t>{0, 40} : std::vector<uint8_t>{4};
        for (int32_t width : {1, 2, 7, 33, 64, 65, 721}) {
          // Multiples of four, as the bands are, and at least 8. They give 4, 6 and 18 chroma
          // rows.
          for (int32_t height : {8, 12, 36}) {
            for (uint8_t threshold : thresholds) {
              // Bands of four rows in rows off any alignment; one band in aligned rows.
              for (int32_t step : {4, height}) {
                // The odd 5 moves successive rows through different alignments and leaves padding
                // behind each row for the check on stray writes.
                const int32_t extra = step == 4 ? 5 : 0;
                const std::string what = std::string(shape.name) + " max " + std::to_string(depth.maxValue) +
                                         " b " + std::to_string(depth.bitDepth) + " mode " +
                                         std::to_string(mode) + " " + std::to_string(width) + "x" +
                                         std::to_string(height) + " threshold " + std::to_string(threshold) +
                                         " bands of " + std::to_string(step) + " extra pitch " +
                                         std::to_string(extra);
                Frame<kcheck::Plane> f(ctx, shape, width, height, depth.maxValue, extra);
                // Both are taken before the kernel runs, as there is nothing to compare with
                // afterwards. Null planes are skipped, and since those come last, padding[p] still
                // belongs to dst[p].
                std::vector<std::vector<uint8_t>> before, padding;
                for (const auto& p : f.src) before.push_back(p->Snapshot());
                for (const auto& p : f.dst)
                  if (p) padding.push_back(p->Padding());
                RunBands(kernel, f, step, threshold, depth.bitDepth);
                const std::string mismatch = f.Mismatch(mode, threshold, depth.bitDepth);
                ASSERT_EQ("", mismatch) << what << " [level " << ctx.Level().name << "]";
                for (int p = 0; p < 3; ++p) ctx.ExpectUntouched(*f.src[p], before[p], "source " + what);
                for (size_t p = 0; p < padding.size(); ++p) {
                  ctx.ExpectPaddingUntouched(*f.dst[p], padding[p], "destination " + what);
                  EXPECT_TRUE(f.dst[p]->GuardsIntact()) << what;
                }
              }
            }
          }
        }
      }
    }
  }
}

// Rows of their own length whose last one ends against an inaccessible page:
// a kernel that reads or writes one byte past a row stops the test.
KEVRA_KERNEL_CASE(AutoYUY2TightRows) {
  for (const Shape& shape : kShapes) {
    for (int mode = 0; mode < 4; ++mode) {
      const upsample420::UpsampleKernel kernel = Selected(ctx, shape.output, Mode(mode), shape.deep);
      for (int32_t width : kcheck::Context::Widths()) {
        // Twelve rows in bands of four give a first, a middle and a last band, so the handling of
        // the top, the inside and the bottom all meet the fence.
        Frame<kcheck::FencedRows> f(ctx, shape, width, 12, shape.deep ? 65535 : 255, 0);
        RunBands(kernel, f, 4, 4, shape.deep ? 16 : 8);
        EXPECT_EQ("", f.Mismatch(mode, 4, shape.deep ? 16 : 8))
            << shape.name << " mode " << mode << " width " << width << " [level " << ctx.Level().name << "]";
      }
    }
  }
}

// Every pair of 8-bit samples, and the extremes of 16-bit ones with a spread
// of others, through the three blends: o(1) is 3:1, o(2) 5:3 and o(3) 7:1 of
// rows 0 to 3 in interlaced mode, o(1) 3:1 in progressive mode.
KEVRA_KERNEL_CASE(AutoYUY2EveryPairOfSamples) {
  if (ctx.BottomUp()) return;  // one row order is enough for the arithmetic
  for (const bool deep : {false, true}) {
    // Each pair becomes one column of chroma, so a single wide frame holds them all: 65536 columns
    // at 8 bits.
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    if (!deep) {
      for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = 0; b < 256; ++b) pairs.emplace_back(a, b);
    } else {
      // The values crowd where sums carry or saturate: near zero, around half the range and at the
      // top. The stride of 61 steps over most of them, so the last loop pairs the edges with each
      // other.
      const uint32_t edges[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 32767, 32768, 65528, 65531, 65532, 65533, 65534, 65535};
      for (uint32_t a : edges)
        for (uint32_t b = 0; b < 65536; b += 61) pairs.emplace_back(a, b), pairs.emplace_back(b, a);
      for (uint32_t a : edges)
        for (uint32_t b : edges) pairs.emplace_back(a, b);
    }
    const int32_t cw = static_cast<int32_t>(pairs.size());
    const Shape shape{Output::Planar, deep, deep ? "planar16" : "planar8"};
    Frame<kcheck::Plane> f(ctx, shape, 2 * cw, 8, 65535, 0);
    for (int32_t x = 0; x < cw; ++x) {
      // c0 = c1 = a, c2 = c3 = b: interlaced o(2) = 5:3 (a, b), o(3) = 7:1 (a, b).
      for (int32_t r = 0; r < 4; ++r) Set(f.src[1]->Row(r), x, deep, r < 2 ? pairs[x].first : pairs[x].second);
      // c0 = a, c1 = b: progressive o(1) = 3:1 (a, b).
      Set(f.src[2]->Row(0), x, deep, pairs[x].first);
      // Row 2 and row 3 repeat b, so the blends further down see a flat column and o(1) is the one
      // that mixes a with b in that order.
      for (int32_t r = 1; r < 4; ++r) Set(f.src[2]->Row(r), x, deep, pairs[x].second);
    }
    // Both modes read the same source; the second run overwrites the destination of the first,
    // which has been checked by then.
    for (const Mode mode : {Mode::Progressive, Mode::Interlaced}) {
      RunBands(Selected(ctx, Output::Planar, mode, deep), f, 8, 4, deep ? 16 : 8);
      EXPECT_EQ("", f.Mismatch(static_cast<int>(mode), 4, deep ? 16 : 8))
          << (deep ? "16-bit" : "8-bit") << " mode " << int(mode) << " [level " << ctx.Level().name << "]";
    }
  }
}

// One column repeated across a row wide enough for whole vectors and a tail.
struct Column {
  Mode mode;
  uint8_t threshold;
  uint8_t bitDepth;  // 8: planar 8-bit; above: planar 16-bit at that depth
  std::vector<uint32_t> source;
  std::vector<uint32_t> want;  // output rows; fewer than 2K: only the first ones are checked
  const char* what;
};

// Results worked by hand, so kernels and model cannot agree on the same mistake. Progressive:
// {100, 20, ...} gives (3 * 100 + 20) / 4 = 80, then (3 * 20 + 100) / 4 = 40. Interlaced rows
// blend chroma rows of one parity: {10, 200, 50, 0} gives (5 * 10 + 3 * 50) / 8 = 25 and (7 * 200
// + 0) / 8 = 175.
KEVRA_KERNEL_CASE(AutoYUY2WorkedColumns) {
  const std::vector<uint32_t> alternating = {100, 120, 100, 120, 100, 120, 100, 120};
  std::vector<uint32_t> alternating10, alternating16;
  // The same column scaled to each depth, 100 becoming 400 and 25600. The mark scales alike: 239
  // becomes 956 at 10 bits and 61184 at 16.
  for (uint32_t v : alternating) alternating10.push_back(v << 2), alternating16.push_back(v << 8);
  // The 97 is 3 below the row above it and 6 below the next, so threshold 3 marks it and 4 does
  // not. Unmarked, the blends round to nearest: (3 * 97 + 100) / 4 = 97.75 gives 98, and (3 * 103
  // + 97) / 4 = 101.5 gives 102.
  const std::vector<uint32_t> extremum = {100, 100, 100, 97, 103, 103, 103, 103};
  // In the combed columns the first and last four output rows carry no mark, which is why a
  // picture of 8 rows has none at all. A flat column stays unmarked even at threshold 0.
  const Column columns[] = {
      {Mode::Progressive, 4, 8, {100, 20, 60, 60}, {100, 80, 40, 30}, "progressive edges"},
      {Mode::Interlaced, 4, 8, {10, 200, 50, 0}, {10, 200, 25, 175}, "interlaced first group"},
      {Mode::Interlaced, 4, 8, {0, 8, 16, 24, 32, 40}, {0, 8, 6, 10, 14, 18, 22, 26}, "interlaced general group"},
      {Mode::Automatic, 4, 8, alternating, {100, 120, 100, 120, 100, 120, 100, 120, 100, 120, 100, 120, 100, 120,
                                            100, 120}, "combed column takes the fields"},
      {Mode::Automatic, 0, 8, {50, 50, 50, 50, 50, 50, 50, 50}, std::vector<uint32_t>(16, 50), "flat column"},
      {Mode::Test, 0, 8, {50, 50, 50, 50, 50, 50, 50, 50}, std::vector<uint32_t>(16, 50), "flat column, no mark"},
      {Mode::Test, 3, 8, extremum, {100, 100, 100, 100, 100, 239, 239, 239, 239, 103, 103, 103, 103, 103, 103, 103},
       "threshold 3 marks the rows that read 97"},
      {Mode::Test, 4, 8, extremum, {100, 100, 100, 100, 100, 99, 98, 99, 102, 103, 103, 103, 103, 103, 103, 103},
       "threshold 4 marks nothing"},
      {Mode::Test, 4, 10, alternating10, {400, 480, 400, 480, 956, 956, 956, 956, 956, 956, 956, 956, 400, 480, 400,
                                          480}, "10-bit mark"},
      {Mode::Test, 4, 16, alternating16, {25600, 30720, 25600, 30720, 61184, 61184}, "16-bit mark"},
      {Mode::Test, 4, 8, {100, 120, 100, 120}, {100, 120, 100, 120, 100, 120, 100, 120}, "8 rows: no mark"},
  };
  for (const Column& c : columns) {
    const bool deep = c.bitDepth > 8;
    const Shape shape{Output::Planar, deep, "planar"};
    // K chroma rows give 2K output rows. With 45 samples to a row, sample 0 falls in the first
    // vector and sample 44 past the last full one of 16 bytes, so the two samples checked cover
    // both ends.
    const int32_t K = static_cast<int32_t>(c.source.size()), cw = 45;
    Frame<kcheck::Plane> f(ctx, shape, 2 * cw, 2 * K, 65535, 0);
    for (int p = 1; p <= 2; ++p)
      for (int32_t r = 0; r < K; ++r)
        for (int32_t x = 0; x < cw; ++x) Set(f.src[p]->Row(r), x, deep, c.source[r]);
    RunBands(Selected(ctx, Output::Planar, c.mode, deep), f, 4, c.threshold, c.bitDepth);
    for (int p = 1; p <= 2; ++p)
      for (size_t i = 0; i < c.want.size(); ++i)
        for (int32_t x : {0, cw - 1})
          ASSERT_EQ(c.want[i], Get(f.dst[p]->Row(static_cast<int32_t>(i)), x, deep))
              << c.what << ": plane " << p << " row " << i << " sample " << x << " [level " << ctx.Level().name << "]";
  }
}

// Pins the layout the kernels index into: block k starts at k times the entry count, shown here
// with the sizes written out, and the largest samples must not wrap.
TEST(AutoYUY2Kernels, ChromaWeightTables) {
  std::vector<uint16_t> t(3 * 256);
  upsample420::FillChromaWeightTables(t.data(), 256);
  for (uint32_t v : {0u, 1u, 128u, 255u}) {
    EXPECT_EQ(3 * v, t[v]);
    EXPECT_EQ(5 * v, t[256 + v]);
    EXPECT_EQ(7 * v, t[512 + v]);
  }
  std::vector<uint32_t> d(3 * 65536);
  upsample420::FillChromaWeightTables(d.data(), 65536);
  EXPECT_EQ(3u * 65535, d[65535]);
  EXPECT_EQ(5u * 1023, d[65536 + 1023]);
  EXPECT_EQ(7u * 65535, d[2 * 65536 + 65535]);
}

// Packed outputs have no AVX2 kernels; automatic and test modes are plain at every level.
TEST(AutoYUY2Kernels, LevelsThatHaveKernels) {
  // Of gives null where a level has no kernel for the combination, and Select then has to go on to
  // a lower level.
  for (const Output o : {Output::Yuyv, Output::Uyvy}) {
    EXPECT_EQ(nullptr, upsample420::Upsample_avx2().Of(o, Mode::Progressive, false));
    EXPECT_NE(nullptr, upsample420::Upsample_avx().Of(o, Mode::Interlaced, false));
    EXPECT_EQ(nullptr, upsample420::Upsample_plain().Of(o, Mode::Progressive, true));
  }
  for (const Mode m : {Mode::Automatic, Mode::Test}) {
    EXPECT_EQ(nullptr, upsample420::Upsample_sse2().Of(Output::Planar, m, false));
    EXPECT_NE(nullptr, upsample420::Upsample_plain().Of(Output::Planar, m, true));
  }
  // With every feature flag set, packed output still ends at the AVX kernel because AVX2 has none,
  // while planar interlaced takes AVX2. Automatic mode ends at a plain kernel, reported by `simd`
  // being false.
  const CpuCaps all = CpuCaps::FromFlags(~0u, true);
  EXPECT_EQ(upsample420::Upsample_avx().Of(Output::Yuyv, Mode::Progressive, false),
            upsample420::Select(all, Output::Yuyv, Mode::Progressive, false).kernel);
  EXPECT_EQ(upsample420::Upsample_avx2().Of(Output::Planar, Mode::Interlaced, true),
            upsample420::Select(all, Output::Planar, Mode::Interlaced, true).kernel);
  EXPECT_FALSE(upsample420::Select(all, Output::Planar, Mode::Automatic, false).simd);
  // Without the AVX flags the choice must stop at SSE2, although higher kernels exist for this
  // layout.
  const CpuCaps sse2 = CpuCaps::FromFlags(CpuFeatureFlags::Sse2 | CpuFeatureFlags::Sse41, true);
  EXPECT_EQ(upsample420::Upsample_sse2().Of(Output::Uyvy, Mode::Interlaced, false),
            upsample420::Select(sse2, Output::Uyvy, Mode::Interlaced, false).kernel);
}

}  // namespace
