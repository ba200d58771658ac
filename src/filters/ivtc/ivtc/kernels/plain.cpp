// The plain members, the definition of every result, and the tables the
// levels share (the conversion's, and the HD index maps with their blocks).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "filters/ivtc/ivtc/kernels/forms.h"
#include "filters/ivtc/ivtc/kernels/resample_rows.h"
#include "frame/kernels/upsample420/upsample420.h"

namespace ivtc {

// Each entry is a product scaled by 64 and rounded to the nearest integer by floor(x + 0.5), which
// rounds negative products the same way as positive ones. All entries fit int16_t: the largest,
// luma[255], is 17837, but its sum with a large uToBlue entry passes 32767.
YuvToRgbTables BuildYuvToRgbTables() {
  YuvToRgbTables t{};
  for (int i = 0; i < 256; ++i) {
    // The extra 32 is half of 64 and sits in this table alone, since each colour takes luma once.
    // Luma 235 gives floor(16314.624 + 32.5) = 16347, and 16347 >> 6 is 255; luma 16 gives 32,
    // which shifts to 0.
    t.luma[i] = static_cast<int16_t>(std::floor(((i - 16) * 1.164) * 64 + 32 + 0.5));
    t.vToRed[i] = static_cast<int16_t>(std::floor(((i - 128) * 1.596) * 64 + 0.5));
    // Both green tables hold already negated products, so they are added to luma like the others.
    t.vToGreen[i] = static_cast<int16_t>(std::floor(0.5 - ((i - 128) * 0.813) * 64));
    t.uToGreen[i] = static_cast<int16_t>(std::floor(0.5 - ((i - 128) * 0.391) * 64));
    t.uToBlue[i] = static_cast<int16_t>(std::floor(((i - 128) * 2.018) * 64 + 0.5));
  }
  return t;
}

namespace {

using forms::At;

// The per-row steps that the shared forms templates are instantiated with. Each works pixel by
// pixel (Row pair by pair), so no width needs a separate tail.
struct PlainOps {
  template <int L>
  static void Row(const uint8_t* s, uint8_t* d, int32_t pairs, const YuvToRgbTables& t) {
    for (int32_t j = 0; j < pairs; ++j) forms::PackedPair<L>(s + 4 * j, d + 8 * j, t);
  }
  static void Comb(const uint8_t* x, const uint8_t* u, const uint8_t* d, uint8_t* map, int32_t w, uint8_t t) {
    for (int32_t p = 0; p < w; ++p) map[p] = forms::CombPixel(x + 4 * p, u + 4 * p, d + 4 * p, t);
  }
  static void Diff(const uint8_t* p, const uint8_t* q, uint8_t* out, int32_t w) {
    for (int32_t x = 0; x < w; ++x) forms::DiffPixel(p + 4 * x, q + 4 * x, out + 4 * x);
  }
  static CombSums Sum(const uint8_t* d0, const uint8_t* d1, const uint8_t* m0, const uint8_t* m1, int32_t w,
                      uint8_t* masked0, uint8_t* masked1) {
    CombSums s{0, 0};
    for (int32_t x = 0; x < w; ++x) forms::SumPixel(d0, d1, m0, m1, x, masked0, masked1, s);
    return s;
  }
  static uint32_t Sad(const uint8_t* x, const uint8_t* y, int32_t w) {
    uint32_t s = 0;
    for (int32_t p = 0; p < w; ++p) s += forms::SadPixel(x + 4 * p, y + 4 * p);
    return s;
  }
};

// The band's rows up-sampled into the YUYV work image, then converted from there.
void Planar420ToRgbPlain(const Planar420Args& a, int32_t first, int32_t end, uint8_t* scratch, int32_t stride,
                         const YuvToRgbTables& tables) {
  // Only the destination changes in this copy. The work image is addressed by absolute frame row,
  // so it needs room for the whole height, and bands with disjoint rows can share it.
  Planar420Args toWork = a;
  toWork.dst = a.work;
  toWork.dstPitch = a.workPitch;
  Planar420ToYuyv(toWork, first, end, scratch, stride);
  forms::PackedToRgb<PlainOps, 0>(At(a.work, first * a.workPitch), a.workPitch, At(a.dst, first * a.dstPitch),
                                  a.dstPitch, a.width, end - first, tables);
}

// The entries are positional and must follow the field order of LevelKernels. The last,
// fieldSadSingle, is null because the plain fieldSad takes odd and even widths alike.
constexpr LevelKernels kPlain{
    &forms::PackedToRgb<PlainOps, 0>,     &forms::PackedToRgb<PlainOps, 1>,     &Planar420ToRgbPlain,
    &forms::CombDifference<PlainOps>,     &forms::MapSum<PlainOps>,             &forms::MapSumHistogram<PlainOps>,
    &forms::FieldSad<PlainOps>,           nullptr,
};

// --- 4:2:0 to YUYV

}  // namespace

const LevelKernels& Kernels_plain() { return kPlain; }

void BuildChromaWeightTables(uint16_t (&tables)[3 * 256]) {
  upsample420::FillChromaWeightTables(tables, upsample420::kWeightEntries8);
}

void Planar420ToYuyv(const Planar420Args& args, int32_t first, int32_t end, uint8_t* scratch, int32_t scratchStride) {
  upsample420::UpsampleParams p{};
  p.weights8 = args.weights;
  p.threshold = kChromaCombThreshold;
  p.bitDepth = 8;
  // Plane 0 takes scratch rows 0 to 2 and plane 1 rows 3 to 5, so bands running at once must not
  // share scratch.
  for (int plane = 0; plane < 2; ++plane)
    for (int k = 0; k < 3; ++k) p.comb[plane][k] = scratch + (plane * 3 + k) * int64_t{scratchStride};
  const upsample420::Band band{{args.y, args.u, args.v},
                               {args.yPitch, args.uPitch, args.vPitch},
                               {args.dst, nullptr, nullptr},
                               {args.dstPitch, 0, 0},
                               args.width,
                               args.height,
                               first,
                               end};
  // The automatic mode has plain kernels only, at every level.
  upsample420::Upsample(CpuCaps{}, upsample420::Output::Yuyv, upsample420::Mode::Automatic, false, band, p);
}

// --- HD resample

namespace {
// The blocks of `outputs` entries of a column map over a row of `width`
// samples: as few loads as the widest block needs, each block's loads starting
// at its first column or as far right as the row lets them.
void FillShuffles(HdShuffles& t, const int32_t* columns, int32_t outputs, int32_t width) {
  const int32_t blocks = (outputs + 15) / 16;
  const auto start = [&](int32_t b) { return std::min(16 * b, outputs - 16); };
  int32_t loads = 0;
  // The columns ascend, so last minus first is a block's span. From 1920 samples to 720 outputs,
  // block 0 runs from column 1 to 41: 40 / 16 + 1 = 3 loads.
  for (int32_t b = 0; b < blocks; ++b) loads = std::max(loads, (columns[start(b) + 15] - columns[start(b)]) / 16 + 1);
  // The width test also keeps width - 16 * loads, the limit for base below, from going negative.
  t.loads = loads <= kHdShuffleLoads && 16 * loads <= width ? loads : 0;
  if (t.loads == 0) return;
  for (int32_t b = 0; b < blocks; ++b) {
    const int32_t* c = columns + start(b);
    // Moving the base left keeps the last load inside the row. In the 1920 example the last block
    // starts at output 704, column 1878, but its base is 1920 - 48 = 1872; its last column, 1918,
    // is then byte 14 of load 2.
    t.base[b] = std::min(c[0], width - 16 * loads);
    for (int k = 0; k < kHdShuffleLoads; ++k)
      for (int j = 0; j < 16; ++j) {
        const int32_t at = c[j] - t.base[b] - 16 * k;
        // Exactly one load holds each output's column; 0x80 makes the byte shuffle give 0 in the
        // others, so the loads can be combined by OR. Loads past t.loads get 0x80 throughout.
        t.masks[b][k][j] = at >= 0 && at < 16 ? static_cast<uint8_t>(at) : 0x80;
      }
  }
}
}  // namespace

HdIndexMaps BuildHdIndexMaps(int32_t width, int32_t height, int32_t chromaWidth, int32_t chromaHeight) {
  HdIndexMaps m{};
  const auto fill = [](int32_t* map, int32_t n, int32_t size) {
    const double step = static_cast<double>(n) / size;
    // Takes the source sample under the centre of output e, so the last index stays below size.
    for (int32_t e = 0; e < n; ++e) map[e] = static_cast<int32_t>(std::floor((e + 0.5) / step));
  };
  fill(m.column, kHdWidth, width);
  fill(m.chromaColumn, kHdWidth / 2, chromaWidth);
  // Rows are counted within one field, hence the halved height. For 1080 rows, entry 0 is
  // floor(0.5 * 2.25) = 1, so output rows 0 and 1 take source rows 2 and 3.
  fill(m.fieldRow, kHdHeight / 2, height >> 1);
  fill(m.chromaFieldRow, kHdHeight / 4, chromaHeight >> 1);
  // The blocks are derived from the column maps, so those must be filled first.
  FillShuffles(m.lumaShuffles, m.column, kHdWidth, width);
  FillShuffles(m.chromaShuffles, m.chromaColumn, kHdWidth / 2, chromaWidth);
  return m;
}

namespace {
struct PlainResampleRow {
  static constexpr int32_t kAhead = 0;
  // A call of its own a row: inlined into the walk, the loop loses its
  // pointers to the stack.
  [[gnu::noinline]] static void Row(const uint8_t* s, uint8_t* d, const resample::PlaneRows& p) {
    const int32_t* columns = p.columns;
    const int32_t outputs = p.outputs;
    for (int32_t e = 0; e < outputs; ++e) d[e] = s[columns[e]];
  }
};
}  // namespace

void ResampleHd(const ResampleArgs& a, int32_t first, int32_t end, int32_t chromaFirst, int32_t chromaEnd) {
  resample::Resample<PlainResampleRow>(a, first, end, chromaFirst, chromaEnd);
}

// --- Comb-map filter

void KeepCombPoints(const MapFilterArgs& a, int32_t first, int32_t end) {
  forms::KeepCombPoints<forms::PlainMapRows>(a, first, end);
}

// Grow overwrites the map that Keep reads and reads Keep's work rows up to two beyond its own.
// Every band's Keep must therefore be finished before a Grow starts on the same frame.
void GrowCombPoints(const MapFilterArgs& a, int32_t first, int32_t end) {
  forms::GrowCombPoints<forms::PlainMapRows>(a, first, end);
}

}  // namespace ivtc

namespace ivtc {
namespace {
constexpr MapFilterKernels kMapFilterPlain{&KeepCombPoints, &GrowCombPoints};
}  // namespace
const MapFilterKernels& MapFilter_plain() { return kMapFilterPlain; }
}  // namespace ivtc
