// IVTC's analysis kernels: every member of every level this processor runs
// against the plain member, whole and cut into bands, on seeded noise of widths
// 4 to 9, around the 16- and 32-byte steps, 720 and 721 (both row orders); the plain-only passes against models
// of their rules written here; and fixtures with values worked by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "filters/ivtc/ivtc/ivtc_jobs.h"
#include "filters/ivtc/ivtc/ivtc_kernel_table.h"
#include "filters/ivtc/ivtc/kernels/kernels.h"
#include "kernel_checker.h"
#include "khost/host.h"

namespace {

const int32_t kWidths[] = {4, 5, 6, 7, 8, 9, 720, 721};
// Around the 32-byte steps as well: eight pixels (a comb map of 32 bytes, 16
// pairs of a conversion), with the 16-byte and the plain ends after them.
const int32_t kWiderWidths[] = {4, 5, 6, 7, 8, 9, 15, 16, 17, 31, 32, 33, 40, 63, 64, 65, 720, 721};

// One instruction set's members; null where it has none of a pass.
struct Members {
  const char* name;
  const ivtc::LevelKernels* kernels;
  ivtc::Planar420ToRgbFn streamed;
  const ivtc::MapFilterKernels* mapFilter;
  ivtc::ResampleHdFn resample;
};

// The members a context's flags allow, each taken directly whatever the
// width, plain among them (its band cuts are checked like the others').
std::vector<Members> MembersAt(const CpuCaps& caps) {
  std::vector<Members> sets{
      {"plain", &ivtc::Kernels_plain(), nullptr, &ivtc::MapFilter_plain(), &ivtc::ResampleHd}};
  if (caps.integerSse) sets.push_back({"isse", &ivtc::Kernels_isse(), nullptr, nullptr, nullptr});
  if (caps.sse2)
    sets.push_back({"sse2", &ivtc::Kernels_sse2(), ivtc::Planar420ToRgbStreamed_sse2(), &ivtc::MapFilter_sse2(),
                    ivtc::ResampleHd_sse2()});
  if (caps.avx)
    sets.push_back({"avx", &ivtc::Kernels_avx(), ivtc::Planar420ToRgbStreamed_avx(), &ivtc::MapFilter_avx(),
                    ivtc::ResampleHd_avx()});
  if (caps.avx && caps.avx2)
    sets.push_back({"avx2", &ivtc::Kernels_avx2(), ivtc::Planar420ToRgbStreamed_avx2(), nullptr, nullptr});
  return sets;
}

// The members of this processor.
std::vector<Members> NativeMembers() { return MembersAt(CpuCaps::FromFlags(khost::NativeCpuFeatures(), true)); }

std::string Describe(const char* pass, const Members& level, int32_t width) {
  return std::string(pass) + " " + level.name + " width " + std::to_string(width);
}

// Field-row cuts of a pass over `rows` rows: one band, and three of uneven sizes.
std::vector<std::vector<int32_t>> Cuts(int32_t rows) {
  return {{0, rows}, {0, 1, rows / 2, rows}, {0, rows - 2, rows - 1, rows}};
}

// A comb map: one byte a pixel at a positive stride, with a guard after it.
struct Map {
  Map(int32_t width, int32_t rows, uint8_t fill = 0xA5)
      : stride(ivtc::CombMapStride(width)), rows(rows), bytes(static_cast<size_t>(stride * rows + 64), fill) {}
  uint8_t* Row(int32_t y) { return bytes.data() + y * stride; }
  const uint8_t* Row(int32_t y) const { return bytes.data() + y * stride; }
  bool operator==(const Map& other) const { return bytes == other.bytes; }
  int64_t stride;
  int32_t rows;
  std::vector<uint8_t> bytes;
};

std::string FirstDifference(const Map& want, const Map& got, int32_t width) {
  for (int32_t y = 0; y < want.rows; ++y)
    for (int32_t x = 0; x < want.stride; ++x)
      if (want.Row(y)[x] != got.Row(y)[x])
        return "map row " + std::to_string(y) + " column " + std::to_string(x) + ": plain " +
               std::to_string(want.Row(y)[x]) + ", got " + std::to_string(got.Row(y)[x]) +
               (x >= width ? " (past the width)" : "");
  return "the guard after the map";
}

// The 3i, 5i, 7i tables of the 4:2:0 up-sampling.
const uint16_t* Weights() {
  static uint16_t tables[3 * 256];
  static const bool built = (ivtc::BuildChromaWeightTables(tables), true);
  return built ? tables : nullptr;
}

// --- Packed 4:2:2 to RGB32

// A row of pairs in which Y, Cb and Cr each run through all 256 values.
void Sweep(kcheck::Plane& src) {
  for (int32_t r = 0; r < src.Rows(); ++r)
    for (int32_t j = 0; j < src.RowBytes() / 4; ++j) {
      uint8_t* p = src.Row(r) + 4 * j;
      p[0] = static_cast<uint8_t>(j + 3 * r);
      p[1] = static_cast<uint8_t>(j * 5 + r);
      p[2] = static_cast<uint8_t>(255 - j);
      p[3] = static_cast<uint8_t>(j * 7 + 11 * r);
    }
}

KEVRA_KERNEL_CASE(IvtcPackedToRgb) {
  const ivtc::YuvToRgbTables tables = ivtc::BuildYuvToRgbTables();
  const ivtc::LevelKernels& plain = ivtc::Kernels_plain();
  for (const Members& level : MembersAt(ctx.Caps())) {
    const ivtc::LevelKernels& k = (*level.kernels);
    if (k.yuyvToRgb == nullptr) continue;
    for (int32_t width : {4, 5, 6, 7, 8, 9, 16, 17, 31, 32, 33, 63, 64, 65, 720, 721, 512}) {
      const int32_t pairs = (width + 1) / 2, rows = 5;
      for (bool uyvy : {false, true}) {
        const std::string what = Describe(uyvy ? "uyvy" : "yuyv", level, width);
        kcheck::Plane src(ctx, 4 * pairs, rows);
        if (width == 512) Sweep(src);
        const auto before = src.Snapshot();
        kcheck::Plane want(ctx, 8 * pairs, rows, false), got(ctx, 8 * pairs, rows, false);
        (uyvy ? plain.uyvyToRgb : plain.yuyvToRgb)(src.Row(0), src.Pitch(), want.Row(0), want.Pitch(), width, rows,
                                                   tables);
        (uyvy ? k.uyvyToRgb : k.yuyvToRgb)(src.Row(0), src.Pitch(), got.Row(0), got.Pitch(), width, rows, tables);
        ctx.ExpectSame(want, got, what);
        ctx.ExpectUntouched(src, before, what);
      }
    }
  }
}

// The 4:2:0 conversion of each level, and its member that stores past the
// caches: the up-sampled rows converted as a YUYV frame converts, whole and in
// bands of 16 rows and more, into rows aligned and not.
KEVRA_KERNEL_CASE(IvtcPlanar420ToRgb) {
  const ivtc::YuvToRgbTables tables = ivtc::BuildYuvToRgbTables();
  for (const Members& level : MembersAt(ctx.Caps())) {
    for (const ivtc::Planar420ToRgbFn convert :
         {(*level.kernels).planar420ToRgb, level.streamed}) {
      if (convert == nullptr) continue;
      for (int32_t width : {4, 5, 6, 7, 8, 9, 16, 17, 31, 32, 33, 47, 63, 64, 65, 720, 721}) {
        const int32_t height = 48, pairs = (width + 1) / 2;
        kcheck::Plane y(ctx, width, height), u(ctx, pairs, height / 2), v(ctx, pairs, height / 2);
        // Flat rows and rows standing out among the noise, so that both forms occur.
        for (int32_t r = 0; r < height / 2; r += 3) std::memset(u.Row(r), r % 2 ? 150 : 100, static_cast<size_t>(pairs));
        for (int32_t r = 1; r < height / 2; r += 4) std::memset(v.Row(r), 90, static_cast<size_t>(pairs));
        // Over the left half, rows in which every sample takes the same form:
        // Cb rising down each column (the frame form; curved, so that the two
        // forms differ) and Cr rows alternating (the field form).
        for (int32_t r = 0; r < height / 2; ++r)
          for (int32_t x = 0; x < pairs / 2; ++x) {
            u.Row(r)[x] = static_cast<uint8_t>(20 + r * r / 3 + x % 3);
            v.Row(r)[x] = static_cast<uint8_t>(r % 2 ? 200 - x % 5 : 60 + x % 7);
          }
        // The plain member leaves its YUYV rows in a work image.
        kcheck::Plane work(ctx, 4 * pairs, height, false);
        const ivtc::Planar420Args source{y.Row(0), u.Row(0),    v.Row(0), y.Pitch(), u.Pitch(),   v.Pitch(), nullptr,
                                         0,        width,       height,   work.Row(0), work.Pitch(), Weights()};
        std::vector<uint8_t> scratch(static_cast<size_t>(ivtc::kPlanar420ScratchRows * pairs));
        kcheck::Plane yuyv(ctx, 4 * pairs, height, false), want(ctx, 8 * pairs, height, false);
        ivtc::Planar420Args toYuyv = source;
        toYuyv.dst = yuyv.Row(0);
        toYuyv.dstPitch = yuyv.Pitch();
        ivtc::Planar420ToYuyv(toYuyv, 0, height, scratch.data(), pairs);
        ivtc::Kernels_plain().yuyvToRgb(yuyv.Row(0), yuyv.Pitch(), want.Row(0), want.Pitch(), width, height, tables);
        for (const auto& cut : std::vector<std::vector<int32_t>>{{0, 48}, {0, 16, 32, 48}, {0, 20, 48}}) {
          for (int32_t extraPitch : {0, 4}) {
            kcheck::Plane got(ctx, 8 * pairs, height, false, extraPitch);
            ivtc::Planar420Args args = source;
            args.dst = got.Row(0);
            args.dstPitch = got.Pitch();
            for (size_t k = 0; k + 1 < cut.size(); ++k) {
              std::vector<uint8_t> bandScratch(scratch.size(), 0xA5);
              convert(args, cut[k], cut[k + 1], bandScratch.data(), pairs, tables);
            }
            ctx.ExpectSame(want, got, Describe("4:2:0", level, width) + " in " + std::to_string(cut.size() - 1) + " bands");
          }
        }
        // Into rows that end where the memory does.
        kcheck::FencedRows fencedWant(ctx, 8 * pairs, height), fencedGot(ctx, 8 * pairs, height);
        for (int32_t r = 0; r < height; ++r) std::memcpy(fencedWant.Row(r), want.Row(r), static_cast<size_t>(8 * pairs));
        ivtc::Planar420Args args = source;
        args.dst = fencedGot.Row(0);
        args.dstPitch = fencedGot.Pitch();
        convert(args, 0, height, scratch.data(), pairs, tables);
        ctx.ExpectSame(fencedWant, fencedGot, Describe("4:2:0 fenced", level, width));
      }
    }
  }
}

// --- Comb map and row differences

// Fields from one image (B one row below A) or from two of different pitches.
struct CombImages {
  CombImages(kcheck::Context& ctx, int32_t width, int32_t fieldRows, bool twoImages, uint32_t maxValue)
      : first(ctx, 4 * width, 2 * fieldRows, false), second(ctx, 4 * width, 2 * fieldRows, false, 64) {
    for (kcheck::Plane* p : {&first, &second})
      for (int32_t y = 0; y < p->Rows(); ++y) ctx.Random().Fill(p->Row(y), static_cast<size_t>(p->RowBytes()), maxValue);
    a = first.Row(0);
    aPitch = first.Pitch();
    b = twoImages ? second.Row(1) : first.Row(1);
    bPitch = twoImages ? second.Pitch() : first.Pitch();
  }
  kcheck::Plane first, second;
  const uint8_t* a;
  const uint8_t* b;
  int64_t aPitch, bPitch;
};

KEVRA_KERNEL_CASE(IvtcCombDifference) {
  const ivtc::LevelKernels& plain = ivtc::Kernels_plain();
  for (const Members& level : MembersAt(ctx.Caps())) {
    const ivtc::CombDifferenceFn comb = (*level.kernels).combDifference;
    for (int32_t width : kWiderWidths) {
      for (bool twoImages : {false, true}) {
        // Full-range noise, and noise of four values where neighbours are often equal.
        for (uint32_t maxValue : {255u, 3u}) {
          const int32_t f = 9;
          CombImages img(ctx, width, f, twoImages, maxValue);
          const auto before = img.first.Snapshot(), beforeSecond = img.second.Snapshot();
          for (uint8_t threshold : {uint8_t{0}, uint8_t{1}, uint8_t{15}, uint8_t{255}}) {
            const std::string what = Describe("comb", level, width) + (twoImages ? " two images" : "") +
                                     " max " + std::to_string(maxValue) + " threshold " + std::to_string(threshold);
            Map wantMap(width, 2 * f);
            kcheck::Plane wantDiff(ctx, 4 * width, 2 * f, false);
            plain.combDifference({img.a, img.b, img.aPitch, img.bPitch, wantMap.Row(0), wantMap.stride,
                                  wantDiff.Row(0), wantDiff.Pitch(), width, f, threshold},
                                 0, f);
            for (const auto& cut : Cuts(f)) {
              Map map(width, 2 * f);
              kcheck::Plane diff(ctx, 4 * width, 2 * f, false);
              const ivtc::CombArgs args{img.a,    img.b,        img.aPitch,  img.bPitch, map.Row(0), map.stride,
                                        diff.Row(0), diff.Pitch(), width, f,          threshold};
              for (size_t k = 0; k + 1 < cut.size(); ++k) comb(args, cut[k], cut[k + 1]);
              const std::string where = what + " in " + std::to_string(cut.size() - 1) + " bands";
              // The map past the width is not the comb pass's to write.
              for (int32_t y = 0; y < 2 * f; ++y)
                ASSERT_EQ(0, std::memcmp(wantMap.Row(y), map.Row(y), static_cast<size_t>(width)))
                    << where << ": " << FirstDifference(wantMap, map, width);
              ctx.ExpectSame(wantDiff, diff, where);
            }
          }
          ctx.ExpectUntouched(img.first, before, "comb source");
          ctx.ExpectUntouched(img.second, beforeSecond, "comb source");
        }
      }
    }
  }
}

// --- Sums over a map

// The widths of the checker and those around the 16-pixel step of the 16-byte members.
const int32_t kSumWidths[] = {4, 5, 6, 7, 8, 9, 15, 16, 17, 20, 31, 36, 720, 721};

KEVRA_KERNEL_CASE(IvtcMapSums) {
  const ivtc::LevelKernels& plain = ivtc::Kernels_plain();
  for (const Members& level : MembersAt(ctx.Caps())) {
    const ivtc::LevelKernels& k = (*level.kernels);
    for (int32_t width : kSumWidths) {
      for (bool asCombWrites : {true, false}) {
        const int32_t f = 7;
        // Colour bytes as the comb pass writes them, their two low bits clear, or
        // any byte at all; the fourth byte random either way: no member may count it.
        kcheck::Plane diff(ctx, 4 * width, 2 * f);
        if (asCombWrites)
          for (int32_t y = 0; y < 2 * f; ++y)
            for (int32_t x = 0; x < 4 * width; ++x)
              if (x % 4 != 3) diff.Row(y)[x] &= 0xFC;
        Map map(width, 2 * f);
        for (int32_t y = 0; y < 2 * f; ++y)
          for (int32_t x = 0; x < width; ++x) map.Row(y)[x] = static_cast<uint8_t>(ctx.Random().Below(4) == 0 ? 0 : ctx.Random().Below(3));
        const std::string what = Describe("sums", level, width) + (asCombWrites ? "" : " any bytes");
        kcheck::Plane wantMasked(ctx, 4 * width, 2 * f, false);
        const ivtc::MapSumArgs wantArgs{diff.Row(0), diff.Pitch(), map.Row(0), map.stride, wantMasked.Row(0),
                                        wantMasked.Pitch(), width};
        // Every histogram starts with counts of its own: the members add to them.
        uint32_t wantHistogram[256];
        for (int v = 0; v < 256; ++v) wantHistogram[v] = static_cast<uint32_t>(v * 3);
        const ivtc::CombSums want = plain.mapSumHistogram(wantArgs, 0, f, wantHistogram);
        // The plain count is every colour byte in the bin of its value, the low two bits cleared.
        uint32_t counted[256] = {};
        for (int32_t y = 0; y < 2 * f; ++y)
          for (int32_t x = 0; x < 4 * width; ++x)
            if (x % 4 != 3) ++counted[diff.Row(y)[x] & 0xFC];
        for (int v = 0; v < 256; ++v) ASSERT_EQ(counted[v] + v * 3, wantHistogram[v]) << what << " bin " << v;
        const ivtc::CombSums wantPlain = plain.mapSum(wantArgs, 0, f);
        EXPECT_EQ(want.differenceTotal, wantPlain.differenceTotal) << what;
        EXPECT_EQ(want.combSum, wantPlain.combSum) << what;
        for (const auto& cut : Cuts(f)) {
          kcheck::Plane masked(ctx, 4 * width, 2 * f, false);
          const ivtc::MapSumArgs args{diff.Row(0), diff.Pitch(), map.Row(0), map.stride, masked.Row(0),
                                      masked.Pitch(), width};
          uint32_t histogram[256];
          for (int v = 0; v < 256; ++v) histogram[v] = static_cast<uint32_t>(v * 3);
          ivtc::CombSums sums{0, 0}, plainSums{0, 0};
          for (size_t b = 0; b + 1 < cut.size(); ++b) {
            const ivtc::CombSums s = k.mapSumHistogram(args, cut[b], cut[b + 1], histogram);
            const ivtc::CombSums p = k.mapSum(args, cut[b], cut[b + 1]);
            sums = {sums.differenceTotal + s.differenceTotal, sums.combSum + s.combSum};
            plainSums = {plainSums.differenceTotal + p.differenceTotal, plainSums.combSum + p.combSum};
          }
          const std::string where = what + " in " + std::to_string(cut.size() - 1) + " bands";
          EXPECT_EQ(want.differenceTotal, sums.differenceTotal) << where;
          EXPECT_EQ(want.combSum, sums.combSum) << where;
          EXPECT_EQ(want.differenceTotal, plainSums.differenceTotal) << where;
          EXPECT_EQ(want.combSum, plainSums.combSum) << where;
          EXPECT_TRUE(std::equal(wantHistogram, wantHistogram + 256, histogram)) << where;
          ctx.ExpectSame(wantMasked, masked, where);
        }
      }
    }
  }
}

// --- Comb-map filter

// Map rows at a positive stride whatever the context's order, the
// highest-addressed row's last byte before an inaccessible page; every byte
// random: 1 in `percentOnes` of a hundred, 0 in most others as comb maps
// hold, and any value in one of fifty.
struct FencedMap {
  FencedMap(kcheck::Context& ctx, int32_t width, int32_t rows, uint32_t percentOnes = 0)
      : rows_(ctx, static_cast<int32_t>(ivtc::CombMapStride(width)), rows), rows(rows) {
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < rows_.RowBytes(); ++x) {
        const uint32_t r = ctx.Random().Below(100);
        Row(y)[x] = static_cast<uint8_t>(r < percentOnes ? 1 : r < 98 ? 0 : ctx.Random().Below(256));
      }
  }
  uint8_t* Row(int32_t y) { return Base() + y * Stride(); }
  uint8_t* Base() { return rows_.Pitch() > 0 ? rows_.Row(0) : rows_.Row(rows - 1); }
  int64_t Stride() const { return rows_.Pitch() > 0 ? rows_.Pitch() : -rows_.Pitch(); }
  std::vector<uint8_t> Bytes() {
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < rows; ++y) out.insert(out.end(), Row(y), Row(y) + Stride());
    return out;
  }
  void CopyFrom(FencedMap& other) {
    for (int32_t y = 0; y < rows; ++y) std::memcpy(Row(y), other.Row(y), static_cast<size_t>(Stride()));
  }
  kcheck::FencedRows rows_;
  int32_t rows;
};

// Keep and grow of each level against plain, whole and in bands of frame rows
// that start on any row, on widths around one, two and three vector steps
// (a row's last step short, whole, or ending in the stride's last bytes), the
// column chunk of 256 and the analysis width.
KEVRA_KERNEL_CASE(IvtcMapFilter) {
  const ivtc::MapFilterKernels& plain = ivtc::MapFilter_plain();
  for (const Members& level : MembersAt(ctx.Caps())) {
    if (level.mapFilter == nullptr) continue;
    const ivtc::MapFilterKernels& k = *level.mapFilter;
    for (int32_t width : {4,  5,  6,  7,  8,  9,  15,  16,  17,  18,  19,  20,  21,  31,  32,  33,
                          34, 35, 47, 48, 49, 255, 258, 259, 262, 263, 720, 721}) {
      for (int32_t rows : {4, 5, 6, 14}) {
        const std::string what = Describe("map filter", level, width) + " rows " + std::to_string(rows);
        // Densities at which the window test and the growth go either way.
        FencedMap map(ctx, width, rows, 40), work(ctx, width, rows, 3);
        const std::vector<uint8_t> mapBefore = map.Bytes(), workBefore = work.Bytes();
        // Keep: plain's work map from the map, then the level's.
        FencedMap wantWork(ctx, width, rows);
        plain.keep({map.Base(), wantWork.Base(), map.Stride(), width, rows}, 0, rows);
        // Grow: from the random work map, so that every byte of it matters.
        FencedMap wantMap(ctx, width, rows);
        wantMap.CopyFrom(map);
        plain.grow({wantMap.Base(), work.Base(), map.Stride(), width, rows}, 0, rows);
        for (const auto& cut : Cuts(rows)) {
          const std::string where = what + " in " + std::to_string(cut.size() - 1) + " bands";
          FencedMap gotWork(ctx, width, rows), gotMap(ctx, width, rows);
          gotMap.CopyFrom(map);
          for (size_t b = 0; b + 1 < cut.size(); ++b)
            k.keep({map.Base(), gotWork.Base(), map.Stride(), width, rows}, cut[b], cut[b + 1]);
          EXPECT_EQ(wantWork.Bytes(), gotWork.Bytes()) << "keep " << where;
          for (size_t b = 0; b + 1 < cut.size(); ++b)
            k.grow({gotMap.Base(), work.Base(), map.Stride(), width, rows}, cut[b], cut[b + 1]);
          EXPECT_EQ(wantMap.Bytes(), gotMap.Bytes()) << "grow " << where;
        }
        EXPECT_EQ(mapBefore, map.Bytes()) << what << ": the keep step's map";
        EXPECT_EQ(workBefore, work.Bytes()) << what << ": the grow step's work map";
      }
    }
  }
}

// --- HD resample

// Source sizes of HD mode: widths whose blocks of 16 outputs take one to six
// loads (a clamped last block among them) and more than six (5000), odd
// chroma widths, chroma rows shorter than a load, heights whose field rows
// repeat (600) or skip.
struct HdSize {
  int32_t width, height;
};
constexpr HdSize kHdSizes[] = {
    {4, 600},     {20, 600},    {33, 600},    {352, 600},   {721, 600},   {723, 602},  {725, 604},
    {727, 606},   {729, 608},   {800, 8},     {1000, 620},  {1280, 720},  {1440, 1080}, {1920, 1080},
    {1921, 1080}, {2048, 1080}, {2880, 640},  {3400, 700},  {3840, 2160}, {4400, 600},  {5000, 610}};

// The three 720x480 output planes, filled with a sentinel.
struct HdPlanes {
  explicit HdPlanes(kcheck::Context& ctx)
      : planes{{ctx, ivtc::kHdWidth, ivtc::kHdHeight, false},
               {ctx, ivtc::kHdWidth / 2, ivtc::kHdHeight / 2, false},
               {ctx, ivtc::kHdWidth / 2, ivtc::kHdHeight / 2, false}} {}
  ivtc::ResampleArgs Args(const uint8_t* const (&src)[3], const int64_t (&pitch)[3], const ivtc::HdIndexMaps& maps) {
    return {{src[0], src[1], src[2]},
            {pitch[0], pitch[1], pitch[2]},
            {planes[0].Row(0), planes[1].Row(0), planes[2].Row(0)},
            {planes[0].Pitch(), planes[1].Pitch(), planes[2].Pitch()},
            &maps};
  }
  kcheck::Plane planes[3];
};

// Every member against plain, whole and in bands, on noise in padded rows of
// both orders and on rows that end where the memory does (each plane one such
// row at pitch 0, so that every output row reads up to the fence).
KEVRA_KERNEL_CASE(IvtcResampleHd) {
  const auto lumaCuts = Cuts(ivtc::kHdHeight / 2), chromaCuts = Cuts(ivtc::kHdHeight / 4);
  for (const HdSize& size : kHdSizes) {
    const int32_t cw = (size.width + 1) / 2, ch = size.height / 2;
    const ivtc::HdIndexMaps maps = ivtc::BuildHdIndexMaps(size.width, size.height, cw, ch);
    // Noise in the rows the maps read (the others are never read).
    kcheck::Plane src[3] = {{ctx, size.width, size.height, false}, {ctx, cw, ch, false}, {ctx, cw, ch, false}};
    for (int p = 0; p < 3; ++p) {
      const int32_t* fieldRows = p == 0 ? maps.fieldRow : maps.chromaFieldRow;
      for (int32_t i = 0; i < (p == 0 ? ivtc::kHdHeight / 2 : ivtc::kHdHeight / 4); ++i)
        for (int parity = 0; parity < 2; ++parity)
          ctx.Random().Fill(src[p].Row(2 * fieldRows[i] + parity), static_cast<size_t>(src[p].RowBytes()));
    }
    const uint8_t* const rows[3] = {src[0].Row(0), src[1].Row(0), src[2].Row(0)};
    const int64_t pitches[3] = {src[0].Pitch(), src[1].Pitch(), src[2].Pitch()};
    const std::vector<uint8_t> before[3] = {src[0].Snapshot(), src[1].Snapshot(), src[2].Snapshot()};
    kcheck::FencedRows fenced[3] = {{ctx, size.width, 1}, {ctx, cw, 1}, {ctx, cw, 1}};
    const uint8_t* const fencedRows[3] = {fenced[0].Row(0), fenced[1].Row(0), fenced[2].Row(0)};
    const int64_t atPitchZero[3] = {0, 0, 0};
    HdPlanes want(ctx), wantFenced(ctx);
    ivtc::ResampleHd(want.Args(rows, pitches, maps), 0, ivtc::kHdHeight / 2, 0, ivtc::kHdHeight / 4);
    ivtc::ResampleHd(wantFenced.Args(fencedRows, atPitchZero, maps), 0, ivtc::kHdHeight / 2, 0, ivtc::kHdHeight / 4);
    std::vector<ivtc::ResampleHdFn> checked;
    for (const Members& level : MembersAt(ctx.Caps())) {
      // Each member once (integer SSE runs plain's, AVX2 the AVX one).
      const ivtc::ResampleHdFn resample = level.resample;
      if (resample == nullptr) continue;
      if (std::find(checked.begin(), checked.end(), resample) != checked.end()) continue;
      checked.push_back(resample);
      const std::string what = Describe("hd resample", level, size.width) + "x" + std::to_string(size.height);
      for (size_t c = 0; c < lumaCuts.size(); ++c) {
        HdPlanes got(ctx);
        std::vector<uint8_t> padding[3];
        for (int p = 0; p < 3; ++p) padding[p] = got.planes[p].Padding();
        for (size_t b = 0; b + 1 < lumaCuts[c].size(); ++b)
          resample(got.Args(rows, pitches, maps), lumaCuts[c][b], lumaCuts[c][b + 1], chromaCuts[c][b],
                   chromaCuts[c][b + 1]);
        for (int p = 0; p < 3; ++p) {
          const std::string where = what + " plane " + std::to_string(p) + " in " +
                                    std::to_string(lumaCuts[c].size() - 1) + " bands";
          ctx.ExpectSame(want.planes[p], got.planes[p], where);
          ctx.ExpectPaddingUntouched(got.planes[p], padding[p], where);
        }
      }
      HdPlanes gotFenced(ctx);
      resample(gotFenced.Args(fencedRows, atPitchZero, maps), 0, ivtc::kHdHeight / 2, 0, ivtc::kHdHeight / 4);
      for (int p = 0; p < 3; ++p)
        ctx.ExpectSame(wantFenced.planes[p], gotFenced.planes[p], what + " fenced plane " + std::to_string(p));
    }
    for (int p = 0; p < 3; ++p) ctx.ExpectUntouched(src[p], before[p], "hd resample source");
  }
}

// --- Field SAD

KEVRA_KERNEL_CASE(IvtcFieldSad) {
  const ivtc::LevelKernels& plain = ivtc::Kernels_plain();
  for (const Members& level : MembersAt(ctx.Caps())) {
    const ivtc::LevelKernels& k = (*level.kernels);
    for (int32_t width : kWiderWidths) {
      const int32_t f = 6;
      kcheck::Plane x(ctx, 4 * width, 2 * f), y(ctx, 4 * width, 2 * f, true, 64);
      const uint32_t want = plain.fieldSad(x.Row(0), x.Pitch(), y.Row(1), y.Pitch(), width, 0, f);
      for (ivtc::FieldSadFn sad : {k.fieldSad, k.fieldSadSingle}) {
        if (sad == nullptr) continue;
        for (const auto& cut : Cuts(f)) {
          uint32_t got = 0;
          for (size_t b = 0; b + 1 < cut.size(); ++b) got += sad(x.Row(0), x.Pitch(), y.Row(1), y.Pitch(), width, cut[b], cut[b + 1]);
          EXPECT_EQ(want, got) << Describe(sad == k.fieldSad ? "sad" : "sad single", level, width) << " in "
                               << cut.size() - 1 << " bands [level " << ctx.Level().name << "]";
        }
      }
    }
  }
}

// --- Rows that end where the memory does

kcheck::FencedRows& Noise(kcheck::Context& ctx, kcheck::FencedRows& rows) {
  for (int32_t y = 0; y < rows.Rows(); ++y) ctx.Random().Fill(rows.Row(y), static_cast<size_t>(rows.RowBytes()));
  return rows;
}

// The packed conversions, the comb pass and the SAD of each level read and
// write nothing past their rows: every image's last row ends before an
// inaccessible page, and the results are plain's.
KEVRA_KERNEL_CASE(IvtcFencedRows) {
  const ivtc::YuvToRgbTables tables = ivtc::BuildYuvToRgbTables();
  const ivtc::LevelKernels& plain = ivtc::Kernels_plain();
  for (const Members& level : MembersAt(ctx.Caps())) {
    const ivtc::LevelKernels& k = (*level.kernels);
    for (int32_t width : kWiderWidths) {
      const int32_t pairs = (width + 1) / 2, f = 3;
      if (k.uyvyToRgb != nullptr) {
        kcheck::FencedRows packed(ctx, 4 * pairs, 2 * f);
        Noise(ctx, packed);
        kcheck::FencedRows wantRgb(ctx, 8 * pairs, 2 * f), gotRgb(ctx, 8 * pairs, 2 * f);
        plain.uyvyToRgb(packed.Row(0), packed.Pitch(), wantRgb.Row(0), wantRgb.Pitch(), width, 2 * f, tables);
        k.uyvyToRgb(packed.Row(0), packed.Pitch(), gotRgb.Row(0), gotRgb.Pitch(), width, 2 * f, tables);
        ctx.ExpectSame(wantRgb, gotRgb, Describe("fenced uyvy", level, width));
      }

      kcheck::FencedRows image(ctx, 4 * width, 2 * f), other(ctx, 4 * width, 2 * f);
      Noise(ctx, image);
      Noise(ctx, other);
      kcheck::FencedRows wantDiff(ctx, 4 * width, 2 * f), gotDiff(ctx, 4 * width, 2 * f);
      Map wantMap(width, 2 * f), gotMap(width, 2 * f);
      const auto comb = [&](ivtc::CombDifferenceFn fn, Map& map, kcheck::FencedRows& diff) {
        fn({image.Row(0), image.Row(1), image.Pitch(), image.Pitch(), map.Row(0), map.stride, diff.Row(0),
            diff.Pitch(), width, f, 7},
           0, f);
      };
      comb(plain.combDifference, wantMap, wantDiff);
      comb(k.combDifference, gotMap, gotDiff);
      ctx.ExpectSame(wantDiff, gotDiff, Describe("fenced comb", level, width));
      for (int32_t y = 0; y < 2 * f; ++y)
        ASSERT_EQ(0, std::memcmp(wantMap.Row(y), gotMap.Row(y), static_cast<size_t>(width)))
            << Describe("fenced comb", level, width) << ": " << FirstDifference(wantMap, gotMap, width);

      const ivtc::FieldSadFn sad =
          width % 2 != 0 && level.kernels->fieldSadSingle != nullptr ? level.kernels->fieldSadSingle : level.kernels->fieldSad;
      EXPECT_EQ(plain.fieldSad(image.Row(1), image.Pitch(), other.Row(1), other.Pitch(), width, 0, f),
                sad(image.Row(1), image.Pitch(), other.Row(1), other.Pitch(), width, 0, f))
          << Describe("fenced sad", level, width);
    }
  }
}

// --- The members Start picks, and their job codes

TEST(IvtcKernelChoice, EachLevelByItsOwnFlagAndTheWidthsItTakes) {
  CpuCaps all;
  all.integerSse = all.sse2 = all.avx = true;
  CpuCaps avx2 = all;
  avx2.avx2 = true;
  CpuCaps isse;
  isse.integerSse = true;
  CpuCaps avxOnly;
  avxOnly.avx = true;
  CpuCaps sse2Only;
  sse2Only.sse2 = true;
  // The members and codes of each choice: plain, integer SSE, SSE2, AVX, AVX with AVX2.
  enum Set { P, I, S, A, A2 };
  struct Codes {
    const ivtc::LevelKernels& k;
    uint8_t yuyv, uyvy, comb, sum, sumHistogram, sad;
  };
  namespace J = IVTCJob;
  const Codes sets[] = {
      {ivtc::Kernels_plain(), J::YuyvToRgbPlain, J::UyvyToRgbPlain, J::CombPlain, J::SumPlain, J::SumHistogramPlain,
       J::SadPlain},
      {ivtc::Kernels_isse(), 0, 0, J::CombIsse, J::SumIsse, J::SumHistogramIsse, J::SadIssePairs},
      {ivtc::Kernels_sse2(), J::YuyvToRgbSse2, J::UyvyToRgbSse2, J::CombSse2, J::SumSse2, J::SumHistogramSse2,
       J::SadSse2},
      {ivtc::Kernels_avx(), J::YuyvToRgbAvx, J::UyvyToRgbAvx, J::CombAvx, J::SumAvx, J::SumHistogramAvx, J::SadAvx},
      {ivtc::Kernels_avx2(), J::YuyvToRgbAvx, J::UyvyToRgbAvx, J::CombAvx, J::SumAvx, J::SumHistogramAvx, J::SadAvx}};
  struct Row {
    const CpuCaps& caps;
    int32_t width;
    Set comb, sums, sad, packed;
  };
  const Row rows[] = {
      {all, 720, A, A, A, A},   {all, 721, I, I, I, A},   {all, 6, A, I, I, A},     {avx2, 720, A2, A2, A2, A2},
      {avx2, 6, A2, I, I, A2},  {sse2Only, 6, S, P, P, S}, {sse2Only, 8, S, S, S, S}, {avxOnly, 5, P, P, P, A},
      {isse, 8, I, I, I, P},    {isse, 5, I, I, I, P},    {CpuCaps{}, 8, P, P, P, P},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE("width " + std::to_string(r.width));
    const ivtc::KernelTable t = ivtc::PickKernelTable(r.caps, r.width);
    const Codes& comb = sets[r.comb];
    const Codes& sums = sets[r.sums];
    const Codes& sad = sets[r.sad];
    const Codes& packed = sets[r.packed];
    EXPECT_EQ(r.width, t.width);
    EXPECT_EQ(comb.k.combDifference, t.comb.kernel);
    EXPECT_EQ(comb.comb, t.comb.code);
    EXPECT_EQ(sums.k.mapSum, t.sum.kernel);
    EXPECT_EQ(sums.sum, t.sum.code);
    EXPECT_EQ(sums.k.mapSumHistogram, t.sumHistogram.kernel);
    EXPECT_EQ(sums.sumHistogram, t.sumHistogram.code);
    // The integer-SSE SAD steps one pixel on odd widths.
    const bool single = r.sad == I && r.width % 2 != 0;
    EXPECT_EQ(single ? sad.k.fieldSadSingle : sad.k.fieldSad, t.sad.kernel);
    EXPECT_EQ(single ? J::SadIsseSingle : sad.sad, t.sad.code);
    EXPECT_EQ(packed.k.yuyvToRgb, t.yuyvToRgb.kernel);
    EXPECT_EQ(packed.yuyv, t.yuyvToRgb.code);
    EXPECT_EQ(packed.k.uyvyToRgb, t.uyvyToRgb.kernel);
    EXPECT_EQ(packed.uyvy, t.uyvyToRgb.code);
    EXPECT_EQ(packed.k.planar420ToRgb, t.planar420ToRgb);
    // The streamed conversion, the resample and the map filter follow the conversions' choice.
    const std::vector<Members> native = MembersAt(r.caps);
    const char* name = r.packed == P ? "plain" : r.packed == S ? "sse2" : r.packed == A ? "avx" : "avx2";
    const auto at = [&](const char* n) {
      return *std::find_if(native.begin(), native.end(), [&](const Members& m) { return std::string(m.name) == n; });
    };
    const Members& chosen = at(name);
    EXPECT_EQ(chosen.streamed != nullptr ? chosen.streamed : ivtc::Kernels_plain().planar420ToRgb,
              t.planar420ToRgbStreamed);
    const Members& filterSet = at(r.packed == A2 ? "avx" : name);
    EXPECT_EQ(filterSet.resample, t.resampleHd);
    EXPECT_EQ(filterSet.mapFilter->keep, t.mapFilter.keep);
    EXPECT_EQ(filterSet.mapFilter->grow, t.mapFilter.grow);
  }
}

// --- Fixtures

kcheck::Context PlainContext(bool bottomUp = false) {
  return kcheck::Context(kcheck::AvailableLevels().front(), 0x1C7Cull, bottomUp);
}

TEST(IvtcConversion, TablesAreTheExactFloorsOfTheirLines) {
  // Slopes over 250 in whole numbers: 74.496 = 18624 / 250 and so on; the
  // double-precision build must land on the same floors.
  const auto floorDiv = [](int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
  const ivtc::YuvToRgbTables t = ivtc::BuildYuvToRgbTables();
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(floorDiv(18624 * (i - 16) + 8125, 250), t.luma[i]) << i;
    EXPECT_EQ(floorDiv(25536 * (i - 128) + 125, 250), t.vToRed[i]) << i;
    EXPECT_EQ(floorDiv(125 - 13008 * (i - 128), 250), t.vToGreen[i]) << i;
    EXPECT_EQ(floorDiv(125 - 6256 * (i - 128), 250), t.uToGreen[i]) << i;
    EXPECT_EQ(floorDiv(32288 * (i - 128) + 125, 250), t.uToBlue[i]) << i;
  }
}

TEST(IvtcConversion, StatedPixels) {
  const ivtc::YuvToRgbTables tables = ivtc::BuildYuvToRgbTables();
  struct Case {
    uint8_t y, u, v;
    uint8_t b, g, r;
  };
  const Case cases[] = {{128, 128, 128, 130, 130, 130}, {16, 128, 128, 0, 0, 0}, {235, 128, 128, 255, 255, 255},
                        {81, 90, 240, 0, 0, 254}};
  for (const Case& c : cases) {
    for (const Members& level : NativeMembers()) {
      const ivtc::LevelKernels& k = (*level.kernels);
      if (k.yuyvToRgb == nullptr) continue;
      // Eight pairs, so that the vector loop runs; the pixels of each layout.
      uint8_t yuyv[32], uyvy[32], out[64];
      for (int j = 0; j < 8; ++j) {
        const uint8_t a[4] = {c.y, c.u, c.y, c.v}, b[4] = {c.u, c.y, c.v, c.y};
        std::memcpy(yuyv + 4 * j, a, 4);
        std::memcpy(uyvy + 4 * j, b, 4);
      }
      for (bool isUyvy : {false, true}) {
        std::memset(out, 0xA5, sizeof out);
        (isUyvy ? k.uyvyToRgb : k.yuyvToRgb)(isUyvy ? uyvy : yuyv, 32, out, 64, 16, 1, tables);
        for (int p = 0; p < 16; ++p) {
          EXPECT_EQ((std::vector<int>{c.b, c.g, c.r, 0}),
                    (std::vector<int>{out[4 * p], out[4 * p + 1], out[4 * p + 2], out[4 * p + 3]}))
              << "Y " << int(c.y) << " U " << int(c.u) << " V " << int(c.v) << " at " << level.name
              << (isUyvy ? " uyvy" : " yuyv") << " pixel " << p;
        }
      }
    }
  }
}

// A 4:2:0 frame of constant luma whose chroma columns follow `chroma(row, column)`.
struct Planar420 {
  Planar420(int32_t width, int32_t height, const std::function<int(int32_t row, int32_t column)>& chroma)
      : width(width), height(height), pairs((width + 1) / 2), y(static_cast<size_t>(width * height), 100),
        u(static_cast<size_t>(pairs * height / 2)), v(u.size()), out(static_cast<size_t>(4 * pairs * height), 0xA5) {
    for (int32_t r = 0; r < height / 2; ++r)
      for (int32_t c = 0; c < pairs; ++c) {
        u[static_cast<size_t>(r * pairs + c)] = static_cast<uint8_t>(chroma(r, c));
        v[static_cast<size_t>(r * pairs + c)] = static_cast<uint8_t>(255 - chroma(r, c));
      }
    for (int32_t r = 0; r < height; ++r)
      for (int32_t x = 0; x < width; ++x) y[static_cast<size_t>(r * width + x)] = static_cast<uint8_t>(r + 2 * x);
  }
  ivtc::Planar420Args Args() {
    return {y.data(), u.data(), v.data(), width, pairs, pairs, out.data(), 4 * pairs, width, height, nullptr, 0,
            Weights()};
  }
  void Convert(const std::vector<int32_t>& cut) {
    const ivtc::Planar420Args a = Args();
    for (size_t k = 0; k + 1 < cut.size(); ++k) {
      std::vector<uint8_t> scratch(static_cast<size_t>(ivtc::kPlanar420ScratchRows * pairs), 0xA5);
      ivtc::Planar420ToYuyv(a, cut[k], cut[k + 1], scratch.data(), pairs);
    }
  }
  int Cb(int32_t row, int32_t pair) const { return out[static_cast<size_t>(row * 4 * pairs + 4 * pair + 1)]; }
  int Cr(int32_t row, int32_t pair) const { return out[static_cast<size_t>(row * 4 * pairs + 4 * pair + 3)]; }
  int Chroma(int32_t row, int32_t pair) const { return u[static_cast<size_t>(row * pairs + pair)]; }

  int32_t width, height, pairs;
  std::vector<uint8_t> y, u, v, out;
};

// Chroma rows alternating between two values 64 apart (on a slight ramp): every middle sample is
// combed, so every computed row takes the field-based forms.
TEST(IvtcPlanar420, AlternatingChromaTakesTheFieldForms) {
  Planar420 f(8, 16, [](int32_t row, int32_t column) { return (row % 2 ? 160 : 96) + column + 3 * row; });
  f.Convert({0, 16});
  const auto c = [&](int32_t row) { return f.Chroma(row, 1); };
  // Rows 0, 1 and the last two copy chroma rows 0, 1, 6, 7; rows 2, 3 and 12, 13 are fixed field forms.
  const int want[16] = {c(0),
                        c(1),
                        (5 * c(0) + 3 * c(2) + 4) >> 3,
                        (7 * c(1) + c(3) + 4) >> 3,
                        (c(0) + 7 * c(2) + 4) >> 3,
                        (3 * c(1) + 5 * c(3) + 4) >> 3,
                        (5 * c(2) + 3 * c(4) + 4) >> 3,
                        (7 * c(3) + c(5) + 4) >> 3,
                        (c(2) + 7 * c(4) + 4) >> 3,
                        (3 * c(3) + 5 * c(5) + 4) >> 3,
                        (5 * c(4) + 3 * c(6) + 4) >> 3,
                        (7 * c(5) + c(7) + 4) >> 3,
                        (c(4) + 7 * c(6) + 4) >> 3,
                        (3 * c(5) + 5 * c(7) + 4) >> 3,
                        c(6),
                        c(7)};
  for (int32_t r = 0; r < 16; ++r) EXPECT_EQ(want[r], f.Cb(r, 1)) << "row " << r;
  // Cr is 255 - Cb in the source: its own flags, the same forms.
  EXPECT_EQ((7 * (255 - c(3)) + (255 - c(5)) + 4) >> 3, f.Cr(7, 1));
}

// A smooth vertical ramp has no combed sample: the middle rows take the frame-based forms.
TEST(IvtcPlanar420, ARampTakesTheFrameForms) {
  Planar420 f(8, 16, [](int32_t row, int32_t column) { return 40 + 9 * row + column; });
  f.Convert({0, 16});
  const auto c = [&](int32_t row) { return f.Chroma(row, 2); };
  EXPECT_EQ((c(1) + 3 * c(2) + 2) >> 2, f.Cb(4, 2));
  EXPECT_EQ((3 * c(2) + c(3) + 2) >> 2, f.Cb(5, 2));
  EXPECT_EQ((c(2) + 3 * c(3) + 2) >> 2, f.Cb(6, 2));
  EXPECT_EQ((3 * c(3) + c(4) + 2) >> 2, f.Cb(7, 2));
  EXPECT_EQ((3 * c(5) + c(6) + 2) >> 2, f.Cb(11, 2));
}

// A sample 4 above or below both neighbours is combed, 3 is not. Row 5 reads
// the flags of chroma rows 2 and 3, and row 3 (between 100 + step and 100)
// never combs: row 5 is 100 in the field form, else it leans to row 2.
TEST(IvtcPlanar420, TheChromaTestCountsADifferenceOfFour) {
  for (int step : {3, 4, -3, -4}) {
    Planar420 f(4, 16, [step](int32_t row, int32_t) { return row == 2 ? 100 + step : 100; });
    f.Convert({0, 16});
    const bool combed = step == 4 || step == -4;
    const int want = combed ? (3 * 100 + 5 * 100 + 4) >> 3 : (3 * (100 + step) + 100 + 2) >> 2;
    EXPECT_EQ(want, f.Cb(5, 0)) << "step " << step;
  }
}

// An odd width has a chroma sample for its last pair in every row, and the
// pair's second luma repeats its first.
TEST(IvtcPlanar420, AnOddWidthFillsEveryPair) {
  Planar420 f(5, 16, [](int32_t row, int32_t column) { return (row % 2 ? 200 : 60) + 3 * column; });
  f.Convert({0, 16});
  for (int32_t r = 0; r < 16; ++r) {
    const uint8_t* last = f.out.data() + r * 4 * f.pairs + 8;
    EXPECT_EQ(f.y[static_cast<size_t>(r * 5 + 4)], last[0]) << r;
    EXPECT_EQ(last[0], last[2]) << r;
  }
  const auto c = [&](int32_t row) { return f.Chroma(row, 2); };
  EXPECT_EQ((5 * c(2) + 3 * c(4) + 4) >> 3, f.Cb(6, 2));
}

// The up-sampling as its rule table reads, one sample at a time: chroma row
// c of an output row, from the field-based or the frame-based form by the
// flags the row reads.
int ModelChroma(const kcheck::Plane& plane, int32_t height, int32_t r, int32_t x) {
  const auto c = [&](int32_t row) { return int{plane.Row(row)[x]}; };
  const auto combed = [&](int32_t j) {
    const int a = c(j - 1), v = c(j), b = c(j + 1);
    return (v - a >= 4 && v - b >= 4) || (a - v >= 4 && b - v >= 4);
  };
  const int32_t half = height / 2;
  if (r < 2) return c(r);
  if (r == 2) return (5 * c(0) + 3 * c(2) + 4) >> 3;
  if (r == 3) return (7 * c(1) + c(3) + 4) >> 3;
  if (r == height - 4) return (c(half - 4) + 7 * c(half - 2) + 4) >> 3;
  if (r == height - 3) return (3 * c(half - 3) + 5 * c(half - 1) + 4) >> 3;
  if (r >= height - 2) return c(r - half);
  const int32_t j = r / 4 * 2;
  switch (r % 4) {
    case 0: return combed(j - 1) || combed(j) ? (c(j - 2) + 7 * c(j) + 4) >> 3 : (c(j - 1) + 3 * c(j) + 2) >> 2;
    case 1: return combed(j) || combed(j + 1) ? (3 * c(j - 1) + 5 * c(j + 1) + 4) >> 3 : (3 * c(j) + c(j + 1) + 2) >> 2;
    case 2: return combed(j) || combed(j + 1) ? (5 * c(j) + 3 * c(j + 2) + 4) >> 3 : (c(j) + 3 * c(j + 1) + 2) >> 2;
    default:
      return combed(j + 1) || combed(j + 2) ? (7 * c(j + 1) + c(j + 3) + 4) >> 3 : (3 * c(j + 1) + c(j + 2) + 2) >> 2;
  }
}

// Every sample against the model, for the whole frame and for bands of 16
// rows and more, in both row orders.
TEST(IvtcPlanar420, EverySampleByTheRuleWholeAndInBands) {
  for (bool bottomUp : {false, true}) {
    for (int32_t width : kWidths) {
      auto ctx = PlainContext(bottomUp);
      const int32_t height = 64, pairs = (width + 1) / 2;
      kcheck::Plane y(ctx, width, height), u(ctx, pairs, height / 2), v(ctx, pairs, height / 2);
      // Chroma of three kinds: noise, flat rows, and single rows standing out.
      for (int32_t r = 0; r < height / 2; ++r) {
        if (r % 3 == 0) std::memset(u.Row(r), 100, static_cast<size_t>(pairs));
        if (r % 5 == 0) std::memset(v.Row(r), r % 2 ? 150 : 100, static_cast<size_t>(pairs));
      }
      for (const auto& cut : std::vector<std::vector<int32_t>>{{0, 64}, {0, 16, 32, 64}, {0, 20, 40, 64}, {0, 44, 64}}) {
        const std::string what = "4:2:0 width " + std::to_string(width) + " cut at " + std::to_string(cut[1]) +
                                 (bottomUp ? " bottom-up" : "");
        kcheck::Plane got(ctx, 4 * pairs, height, false);
        const ivtc::Planar420Args args{y.Row(0), u.Row(0),    v.Row(0), y.Pitch(), u.Pitch(), v.Pitch(),
                                       got.Row(0), got.Pitch(), width,    height,    nullptr,   0,
                                       Weights()};
        for (size_t k = 0; k + 1 < cut.size(); ++k) {
          std::vector<uint8_t> scratch(static_cast<size_t>(ivtc::kPlanar420ScratchRows * pairs), 0xA5);
          ivtc::Planar420ToYuyv(args, cut[k], cut[k + 1], scratch.data(), pairs);
        }
        for (int32_t r = 0; r < height; ++r)
          for (int32_t x = 0; x < pairs; ++x) {
            const uint8_t* p = got.Row(r) + 4 * x;
            const int y0 = y.Row(r)[2 * x], y1 = 2 * x + 1 < width ? y.Row(r)[2 * x + 1] : y0;
            ASSERT_EQ((std::vector<int>{y0, ModelChroma(u, height, r, x), y1, ModelChroma(v, height, r, x)}),
                      (std::vector<int>{p[0], p[1], p[2], p[3]}))
                << what << ": row " << r << " pair " << x;
          }
      }
    }
  }
}

TEST(IvtcHdMaps, StatedMaps) {
  const ivtc::HdIndexMaps wide = ivtc::BuildHdIndexMaps(1440, 1080, 720, 540);
  EXPECT_EQ((std::vector<int32_t>{1, 3, 5, 7, 9, 11}), std::vector<int32_t>(wide.column, wide.column + 6));
  EXPECT_EQ((std::vector<int32_t>{1, 3, 5, 7, 10, 12}), std::vector<int32_t>(wide.fieldRow, wide.fieldRow + 6));
  // 640 columns: nearest neighbour repeats some.
  const ivtc::HdIndexMaps narrow = ivtc::BuildHdIndexMaps(640, 600, 320, 300);
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 4, 5}), std::vector<int32_t>(narrow.column, narrow.column + 7));
  // Chroma: 360 columns over 320; 120 field rows over 150, (e + 0.5) / 0.8.
  EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 4, 5}),
            std::vector<int32_t>(narrow.chromaColumn, narrow.chromaColumn + 7));
  EXPECT_EQ((std::vector<int32_t>{0, 1, 3, 4, 5, 6}),
            std::vector<int32_t>(narrow.chromaFieldRow, narrow.chromaFieldRow + 6));
  // The last entries stay inside small planes: 800x8 has four field rows.
  const ivtc::HdIndexMaps tiny = ivtc::BuildHdIndexMaps(800, 8, 400, 4);
  EXPECT_EQ(799, tiny.column[719]);
  EXPECT_EQ(3, tiny.fieldRow[239]);
  EXPECT_EQ(1, tiny.chromaFieldRow[119]);
  EXPECT_EQ(0, tiny.fieldRow[0]);
}

// Each field resampled on its own: output rows 2i and 2i + 1 from source rows
// 2m and 2m + 1 of the field-row map; bands give the whole picture.
TEST(IvtcHdMaps, ResampleKeepsTheFieldsApart) {
  auto ctx = PlainContext(true);
  const int32_t w = 1000, h = 620, cw = 500, ch = 310;
  kcheck::Plane src[3] = {{ctx, w, h}, {ctx, cw, ch}, {ctx, cw, ch}};
  const ivtc::HdIndexMaps maps = ivtc::BuildHdIndexMaps(w, h, cw, ch);
  kcheck::Plane whole[3] = {{ctx, 720, 480, false}, {ctx, 360, 240, false}, {ctx, 360, 240, false}};
  kcheck::Plane banded[3] = {{ctx, 720, 480, false}, {ctx, 360, 240, false}, {ctx, 360, 240, false}};
  const auto args = [&](kcheck::Plane (&out)[3]) {
    return ivtc::ResampleArgs{{src[0].Row(0), src[1].Row(0), src[2].Row(0)},
                              {src[0].Pitch(), src[1].Pitch(), src[2].Pitch()},
                              {out[0].Row(0), out[1].Row(0), out[2].Row(0)},
                              {out[0].Pitch(), out[1].Pitch(), out[2].Pitch()},
                              &maps};
  };
  ivtc::ResampleHd(args(whole), 0, 240, 0, 120);
  ivtc::ResampleHd(args(banded), 0, 60, 0, 30);
  ivtc::ResampleHd(args(banded), 60, 240, 30, 120);
  for (int p = 0; p < 3; ++p) ctx.ExpectSame(whole[p], banded[p], "plane " + std::to_string(p));
  for (int32_t i : {0, 1, 117, 239})
    for (int parity = 0; parity < 2; ++parity)
      for (int32_t e : {0, 1, 359, 719})
        EXPECT_EQ(src[0].Row(2 * maps.fieldRow[i] + parity)[maps.column[e]], whole[0].Row(2 * i + parity)[e]);
  EXPECT_EQ(src[2].Row(2 * maps.chromaFieldRow[119] + 1)[maps.chromaColumn[359]], whole[2].Row(239)[359]);
}

// The blocks of 16 outputs: loads from each block's first column, the last
// block's moved left to end at the row's last sample; more than six loads (or
// a row shorter than its loads) leave the row to the byte gather.
TEST(IvtcHdMaps, StatedShuffles) {
  const ivtc::HdIndexMaps wide = ivtc::BuildHdIndexMaps(1440, 1080, 720, 540);
  const ivtc::HdShuffles& luma = wide.lumaShuffles;
  ASSERT_EQ(2, luma.loads);  // columns 1, 3, ..., 31
  EXPECT_EQ(1, luma.base[0]);
  const auto bytes = [](const uint8_t* mask) { return std::vector<int>(mask, mask + 16); };
  const int none = 0x80;
  EXPECT_EQ((std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, none, none, none, none, none, none, none, none}),
            bytes(luma.masks[0][0]));
  EXPECT_EQ((std::vector<int>{none, none, none, none, none, none, none, none, 0, 2, 4, 6, 8, 10, 12, 14}),
            bytes(luma.masks[0][1]));
  // Columns 1409 to 1439: the loads end at 1439, one before the first column.
  EXPECT_EQ(1408, luma.base[44]);
  EXPECT_EQ((std::vector<int>{none, none, none, none, none, none, none, none, 1, 3, 5, 7, 9, 11, 13, 15}),
            bytes(luma.masks[44][1]));
  // 360 chroma outputs over 720: the 23rd block overlaps the 22nd, outputs
  // 344 to 359 (columns 689 to 719).
  EXPECT_EQ(2, wide.chromaShuffles.loads);
  EXPECT_EQ(688, wide.chromaShuffles.base[22]);
  EXPECT_EQ(3, ivtc::BuildHdIndexMaps(1920, 1080, 960, 540).lumaShuffles.loads);
  EXPECT_EQ(1, ivtc::BuildHdIndexMaps(352, 600, 176, 300).lumaShuffles.loads);
  // 721 columns: one block of 16 outputs spans 17.
  EXPECT_EQ(2, ivtc::BuildHdIndexMaps(721, 600, 361, 300).lumaShuffles.loads);
  EXPECT_EQ(6, ivtc::BuildHdIndexMaps(3840, 2160, 1920, 1080).lumaShuffles.loads);
  EXPECT_EQ(0, ivtc::BuildHdIndexMaps(5000, 1080, 2500, 540).lumaShuffles.loads);
  const ivtc::HdIndexMaps narrow = ivtc::BuildHdIndexMaps(20, 600, 10, 300);
  EXPECT_EQ(1, narrow.lumaShuffles.loads);
  EXPECT_EQ(4, narrow.lumaShuffles.base[44]);
  EXPECT_EQ(0, narrow.chromaShuffles.loads);
}

// --- Comb fixtures (plain; the levels are the plain result by the cases above)

struct CombFrame {
  CombFrame(int32_t width, int32_t fieldRows)
      : w(width), f(fieldRows), pitch(4 * width + 32), image(static_cast<size_t>(pitch * 2 * fieldRows), 0),
        diff(static_cast<size_t>(pitch * 2 * fieldRows), 0xA5), masked(diff.size(), 0xA5), map(width, 2 * fieldRows),
        work(width, 2 * fieldRows) {}
  uint8_t* Pixel(int32_t row, int32_t x) { return image.data() + row * pitch + 4 * x; }
  const uint8_t* Diff(int32_t row, int32_t x) const { return diff.data() + row * pitch + 4 * x; }
  void Measure(uint8_t threshold) {
    const ivtc::LevelKernels& k = ivtc::Kernels_plain();
    k.combDifference({image.data(), image.data() + pitch, pitch, pitch, map.Row(0), map.stride, diff.data(), pitch,
                      w, f, threshold},
                     0, f);
  }
  void Filter() {
    const ivtc::MapFilterArgs a{map.Row(0), work.Row(0), map.stride, w, 2 * f};
    ivtc::KeepCombPoints(a, 0, 2 * f);
    ivtc::GrowCombPoints(a, 0, 2 * f);
  }
  ivtc::CombSums Sums() {
    histogram.assign(256, 0);
    return ivtc::Kernels_plain().mapSumHistogram(
        {diff.data(), pitch, map.Row(0), map.stride, masked.data(), pitch, w}, 0, f, histogram.data());
  }

  int32_t w, f;
  int64_t pitch;
  std::vector<uint8_t> image, diff, masked;
  Map map, work;
  std::vector<uint32_t> histogram;
};

TEST(IvtcComb, OddRowsRepeatingTheRowAboveCombNothing) {
  CombFrame c(12, 8);
  for (int32_t r = 0; r < 16; r += 2)
    for (int32_t x = 0; x < 12; ++x) {
      const uint8_t px[4] = {static_cast<uint8_t>(r * 13), static_cast<uint8_t>(200 - x * 7),
                             static_cast<uint8_t>(r * x), 99};
      std::memcpy(c.Pixel(r, x), px, 4);
      std::memcpy(c.Pixel(r + 1, x), px, 4);
    }
  c.Measure(15);
  c.Filter();
  const ivtc::CombSums s = c.Sums();
  EXPECT_EQ(0u, s.differenceTotal);
  EXPECT_EQ(0u, s.combSum);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 12; ++x) EXPECT_EQ(0, c.map.Row(y)[x]);
}

// Sample 100 between neighbours 100 + d: combed only when d exceeds the threshold.
TEST(IvtcComb, TheComparisonIsStrictAndAnEqualNeighbourNeverCombs) {
  struct Case {
    int up, down;
    uint8_t combed;
  };
  const Case cases[] = {{115, 115, 0}, {116, 116, 1}, {84, 84, 1}, {85, 85, 0}, {116, 84, 0},
                        {100, 200, 0}, {116, 100, 0}, {200, 255, 1}};
  for (const Case& k : cases) {
    CombFrame c(4, 3);
    for (int32_t r = 0; r < 6; ++r)
      for (int32_t x = 0; x < 4; ++x) c.Pixel(r, x)[1] = 100;
    // Frame row 3 (field B row 1) between rows 2 and 4: byte 1 of pixel 2.
    c.Pixel(2, 2)[1] = static_cast<uint8_t>(k.up);
    c.Pixel(4, 2)[1] = static_cast<uint8_t>(k.down);
    c.Measure(15);
    EXPECT_EQ(k.combed, c.map.Row(3)[2]) << k.up << " " << k.down;
  }
}

// A set point stays when its 5x5 window holds 10 set points, itself among them; with 9 it goes.
TEST(IvtcComb, TheFilterKeepsPointsWithMoreThanNineInTheirWindow) {
  for (int set : {9, 10}) {
    CombFrame c(12, 6);
    // Rows 3..7 around (5, 6): the point itself and set - 1 others of its window.
    std::memset(c.map.bytes.data(), 0, c.map.bytes.size());
    c.map.Row(5)[6] = 1;
    int n = 1;
    for (int32_t y = 3; y <= 7 && n < set; ++y)
      for (int32_t x = 4; x <= 8 && n < set; ++x)
        if (!(y == 5 && x == 6)) {
          c.map.Row(y)[x] = 1;
          ++n;
        }
    const ivtc::MapFilterArgs a{c.map.Row(0), c.work.Row(0), c.map.stride, 12, 12};
    ivtc::KeepCombPoints(a, 0, 12);
    EXPECT_EQ(set == 10 ? 1 : 0, c.work.Row(5)[6]) << set;
  }
}

// The grow step as its rule reads, point by point, against the filter's map.
TEST(IvtcComb, GrowingMarksFourColumnsByFiveRowsAroundEachKeptPoint) {
  auto ctx = PlainContext();
  for (int32_t w : {4, 5, 9, 33}) {
    const int32_t rows = 14;
    Map map(w, rows), work(w, rows);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < w; ++x) map.Row(y)[x] = ctx.Random().Below(3) != 0 ? 1 : 0;
    for (int32_t y = 0; y < rows; ++y) std::memset(map.Row(y) + w, 0x5A, static_cast<size_t>(map.stride - w));
    // The keep step by its definition.
    std::vector<uint8_t> kept(static_cast<size_t>(rows * w), 0);
    for (int32_t y = 2; y < rows - 2; ++y)
      for (int32_t x = 2; x < w - 2; ++x) {
        int sum = 0;
        for (int32_t dy = -2; dy <= 2; ++dy)
          for (int32_t dx = -2; dx <= 2; ++dx) sum += map.Row(y + dy)[x + dx];
        kept[static_cast<size_t>(y * w + x)] = map.Row(y)[x] == 1 && sum > 9;
      }
    std::vector<uint8_t> grown(static_cast<size_t>(rows * map.stride), 0);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < w; ++x)
        if (kept[static_cast<size_t>(y * w + x)])
          for (int32_t dy = -2; dy <= 2; ++dy)
            for (int32_t dx = -1; dx <= 2; ++dx) grown[static_cast<size_t>((y + dy) * map.stride + x + dx)] = 1;
    const ivtc::MapFilterArgs a{map.Row(0), work.Row(0), map.stride, w, rows};
    // In bands: a band's grow step reads the kept points two rows beyond it.
    ivtc::KeepCombPoints(a, 0, 5);
    ivtc::KeepCombPoints(a, 5, rows);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < map.stride; ++x)
        ASSERT_EQ(x < w ? kept[static_cast<size_t>(y * w + x)] : 0, work.Row(y)[x]) << w << " " << y << " " << x;
    ivtc::GrowCombPoints(a, 0, 7);
    ivtc::GrowCombPoints(a, 7, rows);
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < map.stride; ++x)
        ASSERT_EQ(grown[static_cast<size_t>(y * map.stride + x)], map.Row(y)[x]) << w << " " << y << " " << x;
    for (int32_t y = 0; y < rows; ++y) EXPECT_EQ(0, map.Row(y)[0]);
  }
}

TEST(IvtcComb, AKeptPointNearTheRightEdgeReachesTheLastColumnAndEdgeRows) {
  CombFrame c(10, 5);
  std::memset(c.map.bytes.data(), 0, c.map.bytes.size());
  // A full 5x5 block centred on (2, 7) = (row 2, column w - 3) and one on (7, 4) = (row H - 3).
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 5; x < 10; ++x) c.map.Row(y)[x] = 1;
  for (int32_t y = 5; y < 10; ++y)
    for (int32_t x = 2; x < 7; ++x) c.map.Row(y)[x] = 1;
  c.Filter();
  EXPECT_EQ(1, c.map.Row(0)[9]);
  EXPECT_EQ(1, c.map.Row(9)[6]);
  EXPECT_EQ(0, c.map.Row(0)[0]);
  EXPECT_EQ(1, c.work.Row(2)[7]);
  EXPECT_EQ(0, c.work.Row(1)[7]);  // points stay only from row 2 on
}

// The last difference row repeats the row above; bins other than multiples of 4
// stay empty; the cumulative count at 0 is every colour byte of the frame.
TEST(IvtcComb, DifferencesAndTheirHistogram) {
  auto ctx = PlainContext();
  CombFrame c(9, 5);
  ctx.Random().Fill(c.image.data(), c.image.size());
  c.Measure(20);
  for (int32_t x = 0; x < 9; ++x)
    EXPECT_EQ(0, std::memcmp(c.Diff(9, x), c.Diff(8, x), 4)) << x;
  // Row 3 is |frame row 4 - frame row 3| per colour byte, low bits cleared.
  for (int32_t x = 0; x < 9; ++x) {
    for (int b = 0; b < 3; ++b)
      EXPECT_EQ(std::abs(c.Pixel(4, x)[b] - c.Pixel(3, x)[b]) & 0xFC, c.Diff(3, x)[b]);
    EXPECT_EQ(0, c.Diff(3, x)[3]);
  }
  c.Filter();
  const ivtc::CombSums s = c.Sums();
  uint32_t count = 0, total = 0;
  for (int v = 0; v < 256; ++v) {
    if (v % 4 != 0) {
      EXPECT_EQ(0u, c.histogram[static_cast<size_t>(v)]) << v;
    }
    count += c.histogram[static_cast<size_t>(v)];
  }
  EXPECT_EQ(6u * 9 * 5, count);
  for (int32_t r = 0; r < 10; r += 2)
    for (int32_t x = 0; x < 9; ++x) total += uint32_t{c.Diff(r, x)[0]} + c.Diff(r, x)[1] + c.Diff(r, x)[2];
  EXPECT_EQ(total, s.differenceTotal);
}

// --- SAD fixtures, at every level this processor has

TEST(IvtcFieldSad, StatedSums) {
  for (int32_t width : {5, 6, 8}) {
    const int32_t f = 3;
    const int64_t pitch = 4 * 8;
    std::vector<uint8_t> x(static_cast<size_t>(pitch * 2 * f), 50), y = x;
    // Colour bytes 3 apart, fourth bytes apart by anything: nothing counts.
    for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(i % 4 == 3 ? i * 37 : 50 + (i % 3 == 0 ? 3 : -3));
    // Field row 1, pixel 1, byte 2: 255 against 0 counts 252.
    x[static_cast<size_t>(2 * pitch + 4 + 2)] = 255;
    y[static_cast<size_t>(2 * pitch + 4 + 2)] = 0;
    for (const Members& level : NativeMembers()) {
      for (ivtc::FieldSadFn sad : {(*level.kernels).fieldSad, (*level.kernels).fieldSadSingle}) {
        if (sad == nullptr) continue;
        EXPECT_EQ(0u, sad(x.data(), pitch, x.data(), pitch, width, 0, f)) << level.name << " " << width;
        EXPECT_EQ(252u, sad(x.data(), pitch, y.data(), pitch, width, 0, f)) << level.name << " " << width;
      }
    }
  }
}

}  // namespace
