// IVTC's deinterlacing kernels: every blend member of every level this
// processor runs against a model of the rounding its level states (written
// here in floating point), whole and cut into bands, on seeded noise of widths
// 4 to 9, 720 and 721 in both row orders, from one image and from two, and on
// fenced rows; the comb map and the choice by the map against models of their
// rules; and the kernel each layout, level, width and target takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "filters/ivtc/ivtc/kernels/deinterlace/kernels.h"
#include "filters/ivtc/ivtc/kernels/kernels.h"
#include "ivtc_blend_model.h"
#include "kernel_checker.h"

namespace {

using ivtc::BlendLayout;
using ivtc::BlendPath;
using ivtc::FieldBlendFn;

using ivtcmodel::Blend;
using ivtcmodel::Round;
using ivtcmodel::Rows;
using ivtcmodel::Rule;

// Row bytes a member is run on, by the pixel width.
enum class Unit { Bytes, Rgb32, Packed };

struct Member {
  std::string name;
  FieldBlendFn blend;
  bool trilinear;
  Rule rule;
  Unit unit;
};

// Plain members are listed unconditionally, the others only where caps has their instruction set.
// Each is paired with the rule it rounds by, so the same noise may have different expected bytes
// at different levels.
std::vector<Member> MembersAt(const CpuCaps& caps) {
  const ivtc::BlendKernels& p = ivtc::BlendKernels_plain();
  using namespace ivtcmodel;
  std::vector<Member> m = {
      {"plain bilinear", p.bilinear, false, kPlain, Unit::Bytes},
      {"plain trilinear", p.trilinear, true, kPlain, Unit::Bytes},
      {"plain rgb32 bilinear", p.bilinearRgb32, false, kPlainRgb32Bilinear, Unit::Rgb32},
      {"plain rgb32 trilinear", p.trilinearRgb32, true, kPlainRgb32Trilinear, Unit::Rgb32},
      {"plain yuyv luma bilinear", p.bilinearYuyvLuma, false, kPlainYuyvLuma, Unit::Packed},
      {"plain yuyv luma trilinear", p.trilinearYuyvLuma, true, kPlainYuyvLuma, Unit::Packed},
      {"plain uyvy luma bilinear", p.bilinearUyvyLuma, false, kPlainUyvyLuma, Unit::Packed},
      {"plain uyvy luma trilinear", p.trilinearUyvyLuma, true, kPlainUyvyLuma, Unit::Packed},
      {"plain comb bilinear", p.combBilinear, false, kPlainRgb32Bilinear, Unit::Rgb32},
      {"plain comb trilinear", p.combTrilinear, true, kPlainCombTrilinear, Unit::Rgb32},
  };
  if (caps.mmx) m.push_back({"mmx trilinear", ivtc::BlendKernels_mmx().trilinear, true, kMmx, Unit::Bytes});
  if (caps.integerSse) {
    const ivtc::BlendKernels& k = ivtc::BlendKernels_isse();
    m.push_back({"isse bilinear", k.bilinear, false, kIsse, Unit::Bytes});
    m.push_back({"isse comb bilinear", k.combBilinear, false, kIsse, Unit::Rgb32});
    m.push_back({"isse comb trilinear", k.combTrilinear, true, kIsse, Unit::Rgb32});
  }
  for (bool avx : {false, true}) {
    // AVX does not replace SSE2 here: a processor with both adds both tables, so the SSE2 kernels
    // stay covered.
    if (avx ? !caps.avx : !caps.sse2) continue;
    const ivtc::BlendKernels& k = avx ? ivtc::BlendKernels_avx() : ivtc::BlendKernels_sse2();
    const std::string level = avx ? "avx" : "sse2";
    m.push_back({level + " bilinear", k.bilinear, false, kVector, Unit::Bytes});
    m.push_back({level + " trilinear", k.trilinear, true, kVector, Unit::Bytes});
  }
  return m;
}

// Byte-wise members get two lengths, one byte per sample and four per pixel, so width 5 runs 5 and
// 20 bytes. A packed row holds whole four-byte units of two pixels, so an odd width rounds up: 5
// pixels take 3 units, 12 bytes.
std::vector<int32_t> RowBytesOf(Unit unit, int32_t width) {
  switch (unit) {
    case Unit::Rgb32: return {4 * width};
    case Unit::Packed: return {4 * ((width + 1) / 2)};
    default: return {width, 4 * width};
  }
}

// As byte rows, 4 to 9 are shorter than a 16-byte register, which leaves only edge handling; 720
// is a multiple of 16 and 721 is not.
const int32_t kWidths[] = {4, 5, 6, 7, 8, 9, 720, 721};

// Field-row cuts of a pass over n rows: one band, and three of uneven sizes.
std::vector<std::vector<int32_t>> Cuts(int32_t n) {
  // Below four rows an uneven cut would hold an empty band: n = 3 would give 0, 1, 1, 3. At n = 5
  // the cuts are 0, 1, 2, 5 and 0, 3, 4, 5, with single-row bands at both ends.
  if (n < 4) return {{0, n}};
  return {{0, n}, {0, 1, n / 2, n}, {0, n - 2, n - 1, n}};
}

// Copies two fields into frame order for the model, even rows from a and odd rows from b. The
// pitches are those of whole frames, so a field advances by two of them per row, and b must
// already point at an odd row.
Rows Woven(const uint8_t* a, int64_t aPitch, const uint8_t* b, int64_t bPitch, int32_t n, int32_t bytes) {
  Rows f;
  for (int32_t i = 0; i < n; ++i) {
    f.emplace_back(a + 2 * i * aPitch, a + 2 * i * aPitch + bytes);
    f.emplace_back(b + 2 * i * bPitch, b + 2 * i * bPitch + bytes);
  }
  return f;
}

// Compares only the bytes the model has, so padding plays no part. An empty string means equal;
// otherwise the text locates the first difference.
template <class Image>
std::string FirstDifference(const Rows& want, const Image& got) {
  for (size_t r = 0; r < want.size(); ++r)
    for (size_t x = 0; x < want[r].size(); ++x)
      if (want[r][x] != got.Row(static_cast<int32_t>(r))[x])
        return "row " + std::to_string(r) + " byte " + std::to_string(x) + ": model " + std::to_string(want[r][x]) +
               ", got " + std::to_string(got.Row(static_cast<int32_t>(r))[x]);
  return "";
}

// Entries of cut are boundaries: band k covers field rows cut[k] up to but not including cut[k +
// 1]. Every band gets the same args, so a kernel must find its rows, and neighbours across a
// band's edge, from the whole pass.
void Run(FieldBlendFn blend, const ivtc::FieldBlendArgs& args, const std::vector<int32_t>& cut) {
  for (size_t k = 0; k + 1 < cut.size(); ++k) blend(args, cut[k], cut[k + 1]);
}

KEVRA_KERNEL_CASE(IvtcFieldBlends) {
  for (const Member& m : MembersAt(ctx.Caps())) {
    ASSERT_NE(nullptr, m.blend) << m.name;
    for (int32_t width : kWidths)
      for (int32_t bytes : RowBytesOf(m.unit, width))
        for (int32_t n : {2, 5}) {
          for (bool twoImages : {false, true}) {
            kcheck::Plane first(ctx, bytes, 2 * n), second(ctx, bytes, 2 * n, true, 64);
            const uint8_t* a = first.Row(0);
            const uint8_t* b = twoImages ? second.Row(1) : first.Row(1);
            const int64_t bPitch = twoImages ? second.Pitch() : first.Pitch();
            const Rows want = Blend(Woven(a, first.Pitch(), b, bPitch, n, bytes), m.trilinear, m.rule);
            const auto before = first.Snapshot(), beforeSecond = second.Snapshot();
            for (const auto& cut : Cuts(n)) {
              const std::string what = m.name + " bytes " + std::to_string(bytes) + " rows " + std::to_string(2 * n) +
                                       (twoImages ? " two images" : "") + " in " + std::to_string(cut.size() - 1) +
                                       " bands";
              // A new target for each cut, so a row one cut leaves unwritten cannot pass on the
              // bytes of the cut before.
              kcheck::Plane got(ctx, bytes, 2 * n, false);
              const auto padding = got.Padding();
              Run(m.blend, {a, b, first.Pitch(), bPitch, got.Row(0), got.Pitch(), bytes, n}, cut);
              EXPECT_EQ("", FirstDifference(want, got)) << what;
              EXPECT_TRUE(got.GuardsIntact()) << what;
              ctx.ExpectPaddingUntouched(got, padding, what);
              ctx.ExpectUntouched(first, before, what);
              ctx.ExpectUntouched(second, beforeSecond, what);
            }
          }
          // Rows without padding, the last one before an inaccessible page.
          kcheck::FencedRows src(ctx, bytes, 2 * n), got(ctx, bytes, 2 * n);
          const Rows want =
              Blend(Woven(src.Row(0), src.Pitch(), src.Row(1), src.Pitch(), n, bytes), m.trilinear,
                    m.rule);
          // The last cut is the whole pass for n = 2 and 0, 3, 4, 5 for n = 5, where the last
          // field row is a band by itself. An access past the end of the last row faults here even
          // if it leaves no wrong byte.
          Run(m.blend, {src.Row(0), src.Row(1), src.Pitch(), src.Pitch(), got.Row(0), got.Pitch(), bytes, n},
              Cuts(n).back());
          EXPECT_EQ("", FirstDifference(want, got)) << m.name << " fenced bytes " << bytes;
        }
  }
}

// --- Comb map

struct Layout {
  const char* name;
  ivtc::CombMapFn map;
  int32_t (*bytes)(int32_t width);
  std::vector<int32_t> (*samples)(int32_t pixel);  // the bytes the test reads
};

// One combed sample is enough to mark a pixel. For pixel 5 the samples are bytes 20, 21 and 22 in
// RGB32, leaving out the fourth byte, byte 10 in YUYV, 11 in UYVY and 5 in a plane.
const Layout kMapLayouts[] = {
    {"rgb32", &ivtc::CombMapRgb32, [](int32_t w) { return 4 * w; },
     [](int32_t p) { return std::vector<int32_t>{4 * p, 4 * p + 1, 4 * p + 2}; }},
    {"yuyv", &ivtc::CombMapYuyvLuma, [](int32_t w) { return 4 * ((w + 1) / 2); },
     [](int32_t p) { return std::vector<int32_t>{4 * (p / 2) + 2 * (p % 2)}; }},
    {"uyvy", &ivtc::CombMapUyvyLuma, [](int32_t w) { return 4 * ((w + 1) / 2); },
     [](int32_t p) { return std::vector<int32_t>{4 * (p / 2) + 2 * (p % 2) + 1}; }},
    {"plane", &ivtc::CombMapPlane, [](int32_t w) { return w; }, [](int32_t p) { return std::vector<int32_t>{p}; }},
};

// Both neighbours must lie on the same side of x and each differ from it by strictly more than t.
// With t = 15, 200 between 100 and 110 is combed, 100 between 80 and 120 is not. An equal
// neighbour fails even at t = 0, and t = 255 marks nothing, as bytes differ by 255 at most.
bool Combed(int x, int u, int d, int t) { return (u > x) == (d > x) && std::abs(x - u) > t && std::abs(x - d) > t; }

KEVRA_KERNEL_CASE(IvtcCombMaps) {
  for (const Layout& l : kMapLayouts)
    for (int32_t width : kWidths)
      for (uint32_t maxValue : {255u, 3u})
        for (int threshold : {0, 1, 15, 255}) {
          const int32_t n = 6, bytes = l.bytes(width);
          kcheck::Plane first(ctx, bytes, 2 * n, false), second(ctx, bytes, 2 * n, false, 64);
          // Noise limited to 3 makes neighbours often equal or exactly 1 apart, where thresholds 0
          // and 1 must compare strictly; full-range noise seldom lands there.
          for (kcheck::Plane* p : {&first, &second})
            for (int32_t y = 0; y < 2 * n; ++y) ctx.Random().Fill(p->Row(y), static_cast<size_t>(bytes), maxValue);
          const Rows f = Woven(first.Row(0), first.Pitch(), second.Row(1), second.Pitch(), n, bytes);
          const int64_t stride = ivtc::CombMapStride(width);
          for (const auto& cut : Cuts(n)) {
            // 0xA5 is neither 0 nor 1, so a pixel the kernel skips fails the comparison below, and
            // a write past the width shows.
            std::vector<uint8_t> map(static_cast<size_t>(stride * 2 * n), 0xA5);
            const ivtc::CombMapArgs args{first.Row(0), second.Row(1), first.Pitch(), second.Pitch(), map.data(),
                                         stride,       width,         n,             static_cast<uint8_t>(threshold)};
            for (size_t k = 0; k + 1 < cut.size(); ++k) l.map(args, cut[k], cut[k + 1]);
            for (int32_t r = 0; r < 2 * n; ++r)
              for (int32_t p = 0; p < width; ++p) {
                // The first and last frame rows lack a neighbour, and the kernel must still write
                // them as 0.
                bool want = false;
                if (r > 0 && r + 1 < 2 * n)
                  for (int32_t s : l.samples(p)) want |= Combed(f[r][s], f[r - 1][s], f[r + 1][s], threshold);
                ASSERT_EQ(want ? 1 : 0, map[r * stride + p])
                    << l.name << " width " << width << " threshold " << threshold << " max " << maxValue << " row "
                    << r << " pixel " << p << " in " << cut.size() - 1 << " bands";
              }
            // Nothing past the width.
            for (int32_t r = 0; r < 2 * n; ++r)
              for (int64_t x = width; x < stride; ++x) ASSERT_EQ(0xA5, map[r * stride + x]) << l.name << " row " << r;
          }
        }
}

// --- The choice by the map

struct ApplyCase {
  const char* name;
  ivtc::ApplyMapFn apply;
  int32_t unitBytes;
  bool chroma;
};

KEVRA_KERNEL_CASE(IvtcApplyMaps) {
  const ApplyCase cases[] = {{"rgb32", &ivtc::ApplyMapRgb32, 4, false},
                             {"packed", &ivtc::ApplyMapPacked, 4, false},
                             {"plane", &ivtc::ApplyMapPlane, 1, false},
                             {"chroma", &ivtc::ApplyMapChroma, 1, true}};
  for (const ApplyCase& c : cases)
    for (int32_t width : kWidths) {
      // Units of a row, and the frame rows of the map.
      const int32_t units = c.unitBytes == 4 && std::string(c.name) == "packed" ? (width + 1) / 2
                            : c.chroma                                          ? (width + 1) / 2
                                                                                : width;
      // The target has 2 * n rows in every case, but the chroma map describes a luma plane twice
      // as high: 24 rows against 12.
      const int32_t n = 6, mapRows = c.chroma ? 4 * n : 2 * n, bytes = c.unitBytes * units;
      const int64_t stride = ivtc::CombMapStride(width);
      // Of the draws 0 to 4, two give 0, two give 1 and one gives 2. The 1s past the width are a
      // trap: at width 5 the last packed or chroma unit spans columns 4 and 5, and a kernel
      // heeding column 5 would take the blend without cause.
      std::vector<uint8_t> map(static_cast<size_t>(stride * mapRows));
      // 2 counts as unmarked; columns past the width are never read.
      for (int32_t r = 0; r < mapRows; ++r)
        for (int64_t x = 0; x < stride; ++x) map[r * stride + x] = x < width ? static_cast<uint8_t>(ctx.Random().Below(5) % 3) : 1;
      kcheck::Plane first(ctx, bytes, 2 * n), second(ctx, bytes, 2 * n, true, 64), blend(ctx, bytes, 2 * n);
      const auto marked = [&](int32_t r, int32_t x) { return x < width && map[r * stride + x] == 1; };
      for (const auto& cut : Cuts(n)) {
        kcheck::Plane got(ctx, bytes, 2 * n, false);
        // Both units and width go in, as a unit count cannot tell whether the last unit has one
        // pixel or two: 3 packed units may be width 5 or 6.
        const ivtc::ApplyMapArgs args{first.Row(0), second.Row(1), first.Pitch(), second.Pitch(), blend.Row(0),
                                      blend.Pitch(), got.Row(0),  got.Pitch(),   map.data(),     stride,
                                      units,         width,       n};
        for (size_t k = 0; k + 1 < cut.size(); ++k) c.apply(args, cut[k], cut[k + 1]);
        for (int32_t r = 0; r < 2 * n; ++r)
          for (int32_t j = 0; j < units; ++j) {
            bool take;
            if (c.chroma) {
              // A chroma row follows two luma rows of its own field: row 2 looks at map rows 4 and
              // 6, row 3 at 5 and 7. The last row, 11, reaches 21 and 23, the end of the map.
              const int32_t luma = r % 2 == 0 ? 2 * r : 2 * r - 1;
              take = marked(luma, 2 * j) || marked(luma, 2 * j + 1) || marked(luma + 2, 2 * j) ||
                     marked(luma + 2, 2 * j + 1);
            } else if (std::string(c.name) == "packed") {
              take = marked(r, 2 * j) || marked(r, 2 * j + 1);
            } else {
              take = marked(r, j);
            }
            const uint8_t* frame = r % 2 == 0 ? first.Row(r) : second.Row(r);
            const uint8_t* from = take ? blend.Row(r) : frame;
            ASSERT_EQ(0, std::memcmp(from + c.unitBytes * j, got.Row(r) + c.unitBytes * j, c.unitBytes))
                << c.name << " width " << width << " row " << r << " unit " << j << (take ? " (blend)" : " (frame)");
          }
        EXPECT_TRUE(got.GuardsIntact()) << c.name;
      }
    }
}

// --- The kernel each blend takes

TEST(IvtcBlendChoice, ByLayoutLevelWidthAndTarget) {
  // The isse set has integer SSE without MMX, while sse2 and avx also carry the lower levels,
  // which decide the result when the target is not aligned.
  CpuCaps none{}, mmx{}, isse{}, sse2{}, avx{};
  mmx.mmx = true;
  isse.integerSse = true;
  sse2.integerSse = sse2.sse2 = sse2.mmx = true;
  avx = sse2;
  avx.avx = true;
  // Luma-only requests take the plain kernel, and an aligned target the highest vector level.
  // Otherwise bilinear falls to integer SSE and trilinear to MMX, depending on row bytes: 24 is a
  // multiple of 8 and takes IsseWide, 20 only of 4 and takes IsseNarrow, 18 of neither and takes
  // Plain, for MMX too. RGB32 widths 6 and 5 give the same 24 and 20 bytes.
  const struct {
    CpuCaps caps;
    BlendLayout layout;
    int32_t width;
    bool trilinear, lumaOnly, aligned;
    BlendPath path;
  } cases[] = {
      {avx, BlendLayout::Rgb32, 5, true, false, true, BlendPath::Avx},
      {avx, BlendLayout::Rgb32, 5, true, false, false, BlendPath::Mmx},
      {sse2, BlendLayout::Rgb32, 5, false, false, true, BlendPath::Sse2},
      {sse2, BlendLayout::Rgb32, 5, false, false, false, BlendPath::IsseNarrow},
      {sse2, BlendLayout::Rgb32, 6, false, false, false, BlendPath::IsseWide},
      {none, BlendLayout::Rgb32, 6, false, false, true, BlendPath::Plain},
      {isse, BlendLayout::Rgb32, 6, true, false, false, BlendPath::Plain},
      {mmx, BlendLayout::Rgb32, 6, false, false, false, BlendPath::Plain},
      {isse, BlendLayout::Yuyv, 6, false, false, false, BlendPath::IsseNarrow},
      {isse, BlendLayout::Uyvy, 8, false, false, false, BlendPath::IsseWide},
      {mmx, BlendLayout::Yuyv, 7, true, false, false, BlendPath::Mmx},
      {avx, BlendLayout::Yuyv, 8, true, true, true, BlendPath::Plain},
      {avx, BlendLayout::Uyvy, 8, false, true, false, BlendPath::Plain},
      {avx, BlendLayout::Plane, 18, false, false, true, BlendPath::Avx},
      {isse, BlendLayout::Plane, 18, false, false, false, BlendPath::Plain},
      {isse, BlendLayout::Plane, 20, false, false, false, BlendPath::IsseNarrow},
      {isse, BlendLayout::Plane, 24, false, false, false, BlendPath::IsseWide},
      {mmx, BlendLayout::Plane, 18, true, false, false, BlendPath::Plain},
      {mmx, BlendLayout::Plane, 20, true, false, false, BlendPath::Mmx},
  };
  for (const auto& c : cases) {
    const ivtc::BlendChoice got = ivtc::ChooseFieldBlend(c.caps, c.layout, c.width, c.trilinear, c.lumaOnly, c.aligned);
    EXPECT_EQ(c.path, got.path) << static_cast<int>(c.layout) << " width " << c.width << " trilinear " << c.trilinear
                                << " luma " << c.lumaOnly << " aligned " << c.aligned;
    EXPECT_NE(nullptr, got.kernel);
  }
  // The comb choice takes no layout, width or alignment, and stays at integer SSE even with AVX:
  // the member list above has comb kernels only in the plain and integer SSE tables.
  EXPECT_EQ(BlendPath::IsseNarrow, ivtc::ChooseCombBlend(avx, true).path);
  EXPECT_EQ(BlendPath::Plain, ivtc::ChooseCombBlend(mmx, false).path);
}

}  // namespace
