// Median's band kernel and its split and merge, at every CPU level, against the
// definition of the median (median_model.h) and against byte shuffles written
// out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "filters/spatial/median/kernels/kernels.h"
#include "filters/spatial/median/kernels/networks.h"
#include "kernel_checker.h"
#include "khost/host.h"
#include "median_model.h"

namespace {

using median::BandArgs;
using median::Window;

constexpr uint8_t kSentinel = 0xEE;

struct BandCase {
  int window;
  int radius;
  int32_t width, rows;
  const char* why;
};

// Every method and its limits: the 3x3 and 5x5 networks, the line networks up
// to 31 inputs and the sliding histograms past them, the square histogram with
// 16-bit and 32-bit counts and over several strips, and spans shorter than a
// vector, one vector and a bit, and many.
const BandCase kBandCases[] = {
    {1, 0, 37, 9, "radius 0 copies"},
    {1, 1, 9, 7, "3x3, spans below a vector"},
    {1, 1, 35, 12, "3x3, a vector and a bit"},
    {1, 1, 200, 9, "3x3, many vectors"},
    {1, 2, 37, 13, "5x5 network"},
    {1, 3, 70, 17, "smallest square histogram"},
    {1, 5, 61, 29, "square radius 5"},
    {1, 3, 1000, 9, "square histogram over three strips"},
    {1, 20, 75, 60, "square radius 20"},
    {1, 50, 120, 110, "square radius 50"},
    {1, 128, 259, 258, "32-bit counts"},
    {1, 4, 8, 40, "narrower than the window: copied"},
    {2, 1, 33, 5, "3-sample line"},
    {2, 2, 19, 4, "5-sample line"},
    {2, 7, 50, 6, "15-sample line"},
    {2, 15, 70, 4, "31-sample line, the longest network"},
    {2, 16, 70, 4, "33 samples, the sliding histogram"},
    {2, 50, 140, 3, "horizontal radius 50"},
    {3, 1, 33, 9, "3-sample column"},
    {3, 2, 17, 12, "5-sample column"},
    {3, 15, 40, 45, "31-sample column"},
    {3, 16, 40, 45, "33-sample column, the sliding histograms"},
    {3, 20, 300, 50, "vertical histograms over three strips"},
    {3, 50, 20, 120, "vertical radius 50"},
    {3, 6, 30, 12, "shorter than the window: copied"},
};

// Row cuts of a plane into bands: whole, single rows, and uneven bands, some
// shorter than the radius.
std::vector<std::pair<int32_t, int32_t>> Cuts(int32_t rows, int variant) {
  std::vector<std::pair<int32_t, int32_t>> bands;
  if (variant == 0) return {{0, rows}};
  const int32_t steps[] = {1, 3, 2, 7, 1, 5};
  int32_t y = 0;
  for (int i = 0; y < rows; ++i) {
    const int32_t h = variant == 1 ? 1 : steps[i % 6];
    bands.push_back({y, std::min(rows, y + h)});
    y += h;
  }
  return bands;
}

// Three kinds of content: uniform noise, a few close values (ties everywhere),
// and black and white.
void Shape(kcheck::Plane& p, int kind) {
  for (int32_t y = 0; y < p.Rows(); ++y)
    for (int32_t x = 0; x < p.RowBytes(); ++x) {
      uint8_t& v = p.Row(y)[x];
      if (kind == 1) v = static_cast<uint8_t>(100 + v % 4);
      else if (kind == 2) v = v & 1 ? 255 : 0;
    }
}

KEVRA_KERNEL_CASE(MedianBand) {
  const median::Kernels& k = median::Select(ctx.Caps());
  for (const BandCase& c : kBandCases) {
    std::vector<uint8_t> scratch(median::BandScratchBytes(c.radius) + 64);
    uint8_t* aligned = scratch.data() + (64 - reinterpret_cast<uintptr_t>(scratch.data()) % 64) % 64;
    for (int kind = 0; kind < 3; ++kind) {
      const median_model::Settings s{c.window, c.radius, kind == 1 ? 0 : 17, kind == 2};
      kcheck::Plane src(ctx, c.width, c.rows);
      Shape(src, kind);
      const std::vector<uint8_t> before = src.Snapshot();
      const std::vector<uint8_t> want = median_model::Filtered({src.Row(0), src.Pitch(), c.width, c.rows}, s);
      for (int variant = 0; variant < 3; ++variant) {
        kcheck::Plane dst(ctx, c.width, c.rows, false);
        for (int32_t y = 0; y < c.rows; ++y) std::memset(dst.Row(y), kSentinel, static_cast<size_t>(c.width));
        const std::vector<uint8_t> padding = dst.Padding();
        for (const auto& [first, end] : Cuts(c.rows, variant)) {
          const BandArgs a{first, end, c.radius, static_cast<uint8_t>(s.threshold), s.test,
                           static_cast<Window>(c.window), aligned};
          k.band(src.Row(0), src.Pitch(), dst.Row(0), dst.Pitch(), a, c.width, c.rows);
        }
        const std::string what = std::string(c.why) + ", content " + std::to_string(kind) + ", cut " +
                                 std::to_string(variant);
        for (int32_t y = 0; y < c.rows; ++y) {
          for (int32_t x = 0; x < c.width; ++x) {
            const uint8_t w = want[static_cast<size_t>(y) * c.width + x];
            if (dst.Row(y)[x] != w) {
              ADD_FAILURE() << what << ": row " << y << " column " << x << ": want " << int(w) << ", got "
                            << int(dst.Row(y)[x]) << " [" << ctx.Level().name << (ctx.BottomUp() ? ", bottom-up" : "")
                            << "]";
              return;
            }
          }
        }
        ctx.ExpectPaddingUntouched(dst, padding, what);
        EXPECT_TRUE(dst.GuardsIntact()) << what;
        ctx.ExpectUntouched(src, before, what);
      }
    }
  }
}

// The worked window: rows (3, 9, 255), (7, 0, 4), (255, 255, 1) around a
// centre 0 have the median 7.
TEST(MedianBand, WorkedSquareWindow) {
  const uint8_t rows[3][3] = {{3, 9, 255}, {7, 0, 4}, {255, 255, 1}};
  const struct {
    uint8_t threshold;
    bool test;
    uint8_t centre;
  } cases[] = {{6, false, 7}, {7, false, 0}, {6, true, 255}, {7, true, 0}};
  for (const auto& c : cases) {
    uint8_t out[3][3];
    std::memset(out, kSentinel, sizeof out);
    std::vector<uint8_t> scratch(median::BandScratchBytes(1));
    median::Median_u8_plain().band(&rows[0][0], 3, &out[0][0], 3,
                                          BandArgs{0, 3, 1, c.threshold, c.test, Window::Square, scratch.data()}, 3,
                                          3);
    EXPECT_EQ(c.centre, out[1][1]) << int(c.threshold) << " " << c.test;
    for (int i = 0; i < 9; ++i) {
      if (i == 4) continue;
      EXPECT_EQ((&rows[0][0])[i], (&out[0][0])[i]) << "border sample " << i;
    }
  }
}

// A row 10, 200, 10, 10: the second sample's window (10, 200, 10) gives 10.
TEST(MedianBand, WorkedHorizontalWindow) {
  const uint8_t row[4] = {10, 200, 10, 10};
  for (uint8_t t : {0, 189, 190}) {
    uint8_t out[4];
    std::memset(out, kSentinel, sizeof out);
    std::vector<uint8_t> scratch(median::BandScratchBytes(1));
    median::Median_u8_plain().band(row, 4, out, 4, BandArgs{0, 1, 1, t, false, Window::Horizontal, scratch.data()},
                                          4, 1);
    const uint8_t want[4] = {10, static_cast<uint8_t>(t < 190 ? 10 : 200), 10, 10};
    EXPECT_EQ(0, std::memcmp(want, out, 4)) << int(t);
  }
}

// XRGB split and merge against the byte layout written out here, on frame
// rows exactly as long as their pixels and fenced after the last one, so that
// a byte touched past a row faults; the planes' padding stays as it was.
// (Packed 4:2:2 frames take the shared split and merge, checked with ChromaShift's.)
KEVRA_KERNEL_CASE(MedianXrgbSplitMerge) {
  const median::Kernels& k = median::Select(ctx.Caps());
  for (int32_t width : ctx.Widths()) {
    const int32_t rows = 3;
    const std::string what = "width " + std::to_string(width);
    kcheck::FencedRows frame(ctx, 4 * width, rows);
    // The three planes at one pitch, as the filter lays them out.
    kcheck::Plane planes(ctx, width, 3 * rows, false);
    const auto plane = [&](int p) { return planes.Row(p * rows); };
    const int64_t pitch = planes.Pitch();
    const std::vector<uint8_t> padding = planes.Padding();
    k.splitXrgb(frame.Row(0), frame.Pitch(), plane(0), pitch, {plane(1), plane(2)}, width, rows);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < width; ++x)
        for (int p = 0; p < 3; ++p)
          ASSERT_EQ(frame.Row(y)[4 * x + 2 - p], plane(p)[y * pitch + x]) << what << ": plane " << p << " row " << y;
    ctx.ExpectPaddingUntouched(planes, padding, what + ", split");

    // Other planes merged into the frame: B, G, R from them, X as 0.
    for (int32_t y = 0; y < 3 * rows; ++y) ctx.Random().Fill(planes.Row(y), static_cast<size_t>(width));
    k.mergeXrgb(plane(0), pitch, frame.Row(0), frame.Pitch(), {plane(1), plane(2)}, width, rows);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t want[4] = {plane(2)[y * pitch + x], plane(1)[y * pitch + x], plane(0)[y * pitch + x], 0};
        ASSERT_EQ(0, std::memcmp(want, frame.Row(y) + 4 * x, 4)) << what << ": merged row " << y << " pixel " << x;
      }
  }
}

// The worked pixel: XRGB with X = 0x80 comes back with X = 0.
TEST(MedianXrgbSplitMerge, FourthByteComesBackAsZero) {
  for (const median::Kernels* k : {&median::Median_u8_plain(), &median::Select(CpuCaps::FromFlags(
                                                                    khost::NativeCpuFeatures(), true))}) {
    uint8_t xrgb[4] = {10, 20, 30, 0x80}, r = 0, g = 0, b = 0;
    k->splitXrgb(xrgb, 4, &r, 1, {&g, &b}, 1, 1);
    EXPECT_EQ(30, r);
    EXPECT_EQ(20, g);
    EXPECT_EQ(10, b);
    k->mergeXrgb(&r, 1, xrgb, 4, {&g, &b}, 1, 1);
    const uint8_t want[4] = {10, 20, 30, 0};
    EXPECT_EQ(0, std::memcmp(want, xrgb, 4));
  }
}

// A network applied to plain values.
template <int C>
uint8_t Select(uint8_t (&v)[C]) {
  constexpr const median::net::Network& n = median::net::kNetwork<C>;
  for (int s = 0; s < n.count; ++s) {
    const median::net::Step& st = n.steps[s];
    const uint8_t low = std::min(v[st.a], v[st.b]), high = std::max(v[st.a], v[st.b]);
    if (st.min) v[st.a] = low;
    if (st.max) v[st.b] = high;
  }
  return v[n.output];
}

// Every network selects the median of every input of zeros and ones, which by
// the 0-1 principle is every input: 64 inputs at a time, one per bit, where
// min is AND and max is OR. Input number i has its wire w at bit w of i.
template <int C>
void ExpectSelectsTheMedianOfEveryInput() {
  constexpr const median::net::Network& n = median::net::kNetwork<C>;
  const uint64_t low[6] = {0xAAAAAAAAAAAAAAAAull, 0xCCCCCCCCCCCCCCCCull, 0xF0F0F0F0F0F0F0F0ull,
                           0xFF00FF00FF00FF00ull, 0xFFFF0000FFFF0000ull, 0xFFFFFFFF00000000ull};
  uint64_t above[65] = {};  // above[t]: the inputs 0..63 with more than t ones
  for (int t = 0; t <= 64; ++t)
    for (int bit = 0; bit < 64; ++bit)
      if (__builtin_popcount(static_cast<unsigned>(bit)) > t) above[t] |= uint64_t{1} << bit;
  for (uint64_t base = 0; base < (uint64_t{1} << C); base += 64) {
    uint64_t wire[C];
    for (int i = 0; i < C; ++i) wire[i] = i < 6 ? low[i] : ((base >> i) & 1 ? ~uint64_t{0} : 0);
    for (int s = 0; s < n.count; ++s) {
      const median::net::Step& st = n.steps[s];
      const uint64_t a = wire[st.a], b = wire[st.b];
      if (st.min) wire[st.a] = a & b;
      if (st.max) wire[st.b] = a | b;
    }
    // The median is 1 when more than C / 2 of the inputs are.
    const int ones = __builtin_popcountll(base), need = C / 2 - ones;
    const uint64_t want = need < 0 ? ~uint64_t{0} : above[need];
    const uint64_t valid = C >= 6 ? ~uint64_t{0} : (uint64_t{1} << (1 << C)) - 1;
    ASSERT_EQ(want & valid, wire[n.output] & valid) << C << " inputs, from input " << base;
  }
}

// Seeded inputs of few values (ties everywhere) against a sort.
template <int C>
void ExpectSelectsTheMedianOfRandomInputs() {
  kcheck::Rng rng(C);
  for (int round = 0; round < 20000; ++round) {
    uint8_t v[C], sorted[C];
    for (int i = 0; i < C; ++i) sorted[i] = v[i] = static_cast<uint8_t>(rng.Below(round % 2 ? 4 : 256));
    std::sort(sorted, sorted + C);
    ASSERT_EQ(sorted[C / 2], Select<C>(v)) << C << " inputs, round " << round;
  }
}

TEST(MedianNetworks, EachSelectsTheMedian) {
  ExpectSelectsTheMedianOfEveryInput<3>();
  ExpectSelectsTheMedianOfEveryInput<5>();
  ExpectSelectsTheMedianOfEveryInput<7>();
  ExpectSelectsTheMedianOfEveryInput<9>();
  ExpectSelectsTheMedianOfEveryInput<11>();
  ExpectSelectsTheMedianOfEveryInput<13>();
  ExpectSelectsTheMedianOfEveryInput<15>();
  ExpectSelectsTheMedianOfEveryInput<17>();
  ExpectSelectsTheMedianOfEveryInput<19>();
  ExpectSelectsTheMedianOfEveryInput<21>();
  ExpectSelectsTheMedianOfEveryInput<23>();
  ExpectSelectsTheMedianOfEveryInput<25>();
  ExpectSelectsTheMedianOfRandomInputs<27>();
  ExpectSelectsTheMedianOfRandomInputs<29>();
  ExpectSelectsTheMedianOfRandomInputs<31>();
}

}  // namespace
