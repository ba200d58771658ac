// Sat/Hue/Bright/Contr's vector kernels against the plain lookups, bit for
// bit, in place on fenced rows: random rows plus rows that hold every input
// value (every table entry, for the hue table), for settings whose tables have
// vector forms and for some whose tables have none.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "filters/colour/sathue/kernels/kernels.h"
#include "kernel_checker.h"

namespace sathue {
namespace {

struct Setting {
  const char* name;
  SatHueSettings s;
  bool forms;  // every table has its vector form, so the vector arithmetic runs
};

const Setting kSettings[] = {
    {"sat 30 bright 10 contrast 20", {30, 10, 20, 45, false, false, 1, 1}, true},
    {"sat -100 contrast 700", {-100, -255, 700, 0, false, false, 1, 0}, true},
    {"sat 700 bright 255, full to limited", {700, 255, 0, 180, false, true, 0, 1}, true},
    {"limited to full", {0, 0, 0, 0, false, true, 1, 1}, true},
    {"black and white, contrast -50", {0, 40, -50, 0, true, false, 1, 1}, true},
    // Chroma tables without a vector form: looked up at every level.
    {"sat -30 contrast 100, limited to full", {-30, 0, 100, 30, false, true, 1, 1}, false},
};

std::unique_ptr<SatHueTables> Tables(const SatHueSettings& s, FormatFamily family) {
  auto t = std::make_unique<SatHueTables>();
  BuildSatHueTables(s, family, *t);
  return t;
}

using Rows = std::unique_ptr<kcheck::FencedRows>;

// `rows` rows of `bytes`, row 0 counting up through every byte value
// `repeat` bytes at a time; the others random.
std::pair<Rows, Rows> InPlacePair(kcheck::Context& ctx, int32_t bytes, int32_t rows, int32_t repeat) {
  Rows want = std::make_unique<kcheck::FencedRows>(ctx, bytes, rows);
  Rows have = std::make_unique<kcheck::FencedRows>(ctx, bytes, rows);
  for (int32_t x = 0; x < bytes; ++x) want->Row(0)[x] = static_cast<uint8_t>(x / repeat);
  for (int32_t r = 0; r < rows; ++r) std::memcpy(have->Row(r), want->Row(r), static_cast<size_t>(bytes));
  return {std::move(want), std::move(have)};
}

KEVRA_KERNEL_CASE(SatHueByteTables) {
  const SatHueKernels k = Select(ctx.Caps());
  for (const Setting& set : kSettings) {
    const auto t = Tables(set.s, FormatFamily::Planar420);
    // Else the vector levels would only hand every row to the lookups.
    ASSERT_EQ(set.forms, t->yForm.exact && t->cbForm.exact && t->crForm.exact) << set.name;
    for (int32_t width : ctx.Widths()) {
      const std::string what = std::string(set.name) + " width " + std::to_string(width);
      for (const uint8_t* lut : {t->y, t->cb}) {
        const LutArgs args{lut, nullptr, nullptr, 0, 0, lut == t->y ? &t->yForm : &t->cbForm};
        auto [want, have] = InPlacePair(ctx, width, 3, 1);
        ApplyPlaneLut(want->Row(0), want->Pitch(), want->Row(0), want->Pitch(), args, width, 3);
        k.plane(have->Row(0), have->Pitch(), have->Row(0), have->Pitch(), args, width, 3);
        ctx.ExpectSame(*want, *have, what + (lut == t->y ? " luma plane" : " chroma plane"));
      }
      for (int32_t lumaOffset : {0, 1}) {
        for (bool grey : {false, true}) {
          const LutArgs args{t->y,      grey ? nullptr : t->cb, grey ? nullptr : t->cr, 128, lumaOffset,
                             &t->yForm, &t->cbForm,             &t->crForm};
          auto [want, have] = InPlacePair(ctx, 4 * width, 3, 4);
          AdjustPacked422(want->Row(0), want->Pitch(), want->Row(0), want->Pitch(), args, width, 3);
          k.packed(have->Row(0), have->Pitch(), have->Row(0), have->Pitch(), args, width, 3);
          ctx.ExpectSame(*want, *have,
                         what + (lumaOffset == 0 ? " yuyv" : " uyvy") + (grey ? " grey" : "") + " pairs");
        }
      }
    }
  }
}

KEVRA_KERNEL_CASE(SatHueHueTable) {
  const SatHueKernels k = Select(ctx.Caps());
  for (const Setting& set : kSettings) {
    const auto t = Tables(set.s, FormatFamily::Planar420);
    const HueArgs args{t->hue};
    const auto run = [&](int32_t width, int32_t rows, bool everyEntry, const std::string& what) {
      auto [wantCb, haveCb] = InPlacePair(ctx, width, rows, 1);
      auto [wantCr, haveCr] = InPlacePair(ctx, width, rows, 1);
      if (everyEntry) {  // Cb the row, Cr the column
        for (int32_t r = 0; r < rows; ++r)
          for (int32_t x = 0; x < width; ++x) {
            wantCb->Row(r)[x] = haveCb->Row(r)[x] = static_cast<uint8_t>(r);
            wantCr->Row(r)[x] = haveCr->Row(r)[x] = static_cast<uint8_t>(x);
          }
      }
      ApplyHueTable(wantCb->Row(0), wantCb->Pitch(), wantCr->Row(0), wantCr->Pitch(), args, width, rows);
      k.hue(haveCb->Row(0), haveCb->Pitch(), haveCr->Row(0), haveCr->Pitch(), args, width, rows);
      ctx.ExpectSame(*wantCb, *haveCb, what + " cb");
      ctx.ExpectSame(*wantCr, *haveCr, what + " cr");
    };
    for (int32_t width : ctx.Widths()) run(width, 3, false, std::string(set.name) + " width " + std::to_string(width));
    run(256 + 7, 256, true, std::string(set.name) + " every entry");
  }
}

// Once from the tables' forms, once more without them (two pixels a step).
KEVRA_KERNEL_CASE(SatHueRgb32) {
  const SatHueKernels k = Select(ctx.Caps());
  for (const Setting& set : kSettings) {
    const auto t = Tables(set.s, FormatFamily::Rgb);
    ASSERT_TRUE(t->rgbExact) << set.name;
    for (bool forms : {true, false}) {
      t->rgbExact = forms;
      const RgbArgs args{t.get()};
      for (int32_t width : ctx.Widths()) {
        auto [want, have] = InPlacePair(ctx, 4 * width, 3, 1);
        AdjustRgb32_plain(want->Row(0), want->Pitch(), want->Row(0), want->Pitch(), args, width, 3);
        k.rgb(have->Row(0), have->Pitch(), have->Row(0), have->Pitch(), args, width, 3);
        ctx.ExpectSame(*want, *have,
                       std::string(set.name) + (forms ? "" : " without forms") + " width " + std::to_string(width));
      }
    }
  }
}

}  // namespace
}  // namespace sathue
