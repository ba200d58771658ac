#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "filters/spatial/chromashift/kernels/kernels.h"
#include "filters/spatial/chromashift/kernels/pixels.h"
#include "frame/kernels/linear_fit.h"
#include "frame/row_helpers.h"

namespace cshift {
namespace {

// The lowest-addressed byte of `count` rows from row `first` on.
const uint8_t* LowestRow(const uint8_t* plane, int64_t pitch, int32_t first, int32_t count) {
  // With a negative pitch later rows lie lower in memory, so the block starts at its last row:
  // pitch -16, first 2 and count 3 give row 4, at plane - 64.
  return plane + pitch * (pitch < 0 ? first + count - 1 : first);
}

void FillRows(uint8_t* plane, int64_t pitch, int32_t width, int32_t first, int32_t count, uint8_t fill) {
  for (int32_t r = first; r < first + count; ++r) std::memset(plane + pitch * r, fill, static_cast<size_t>(width));
}

// Rows `from` .. `from` + count - 1 of src onto rows `to` ... of dst. Within one
// plane rows never overlap one another, so the order only has to read each row
// before it is overwritten; rows without gaps between them go as one block.
void MoveRows(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, int32_t width, int32_t from, int32_t to,
              int32_t count) {
  const bool inPlace = src == dst && sp == dp;
  if (inPlace && (sp == width || sp == -int64_t{width})) {
    std::memmove(const_cast<uint8_t*>(LowestRow(dst, dp, to, count)), LowestRow(src, sp, from, count),
                 static_cast<size_t>(width) * static_cast<size_t>(count));
    return;
  }
  // In place, rows moving down must go last row first. Moving 5 rows down by 2 copies 2 to 4, 1 to
  // 3, then 0 to 2; the other order would overwrite row 2 before it was read.
  const bool upward = !inPlace || to < from;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t r = upward ? i : count - 1 - i;
    std::memmove(dst + dp * (to + r), src + sp * (from + r), static_cast<size_t>(width));
  }
}

bool FitsInt16(int64_t v) {
  return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

double Entry(double v) { return std::floor(32.0 * v + 0.5); }
// The extra 16 is half of the 32 steps in a unit, so the later shift by 5 rounds the whole sum to
// nearest. It may enter a sum once only: 1.0 gives 48 here and 32 from Entry.
double EntryWithConstant(double v) { return std::floor(32.0 * v + 16.0 + 0.5); }

// Limits before the cast, because converting a double outside the range of int16_t is undefined.
int16_t ToTable(double v) {
  constexpr double lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
  return static_cast<int16_t>(v < lo ? lo : (v > hi ? hi : v));
}

// Each row's samples k along, to the left or the right, the fill coming in behind.
void ShiftAcross(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const ShiftParams& p, int32_t width,
                 int32_t rows, bool left) {
  if (p.k <= 0 || p.k >= width) return CopyPlane(src, sp, dst, dp, width, rows);
  const size_t kept = static_cast<size_t>(width - p.k), k = static_cast<size_t>(p.k);
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* row = dst + dp * r;
    const uint8_t* from = src + sp * r;
    // Source and target overlap in place, hence memmove, and the fill must wait, since it covers
    // samples still to be moved. With width 8 and k 3 to the left, bytes 3-7 go to 0-4, then 5-7
    // take the fill.
    std::memmove(left ? row : row + k, left ? from + k : from, kept);
    std::memset(left ? row + kept : row, p.fill, k);
  }
}

bool SharedAdd(const int16_t (&first)[256], const int16_t (&second)[256], Form16& firstForm, Form16& secondForm);

}  // namespace

void ShiftLeft(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const ShiftParams& p, int32_t width,
               int32_t rows) {
  ShiftAcross(src, sp, dst, dp, p, width, rows, true);
}

void ShiftRight(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const ShiftParams& p, int32_t width,
                int32_t rows) {
  ShiftAcross(src, sp, dst, dp, p, width, rows, false);
}

void ShiftUp(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const ShiftParams& p, int32_t width,
             int32_t rows) {
  if (p.k <= 0 || p.k >= rows || width <= 0) return CopyPlane(src, sp, dst, dp, width, rows);
  // The move comes before the fill: in place, the rows to be filled are still source rows. Of 6
  // rows with k 2, rows 2-5 go to 0-3, then 4 and 5 are filled.
  MoveRows(src, sp, dst, dp, width, p.k, 0, rows - p.k);
  FillRows(dst, dp, width, rows - p.k, p.k, p.fill);
}

void ShiftDown(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const ShiftParams& p, int32_t width,
               int32_t rows) {
  if (p.k <= 0 || p.k >= rows || width <= 0) return CopyPlane(src, sp, dst, dp, width, rows);
  MoveRows(src, sp, dst, dp, width, 0, p.k, rows - p.k);
  FillRows(dst, dp, width, 0, p.k, p.fill);
}

void MovePlane(const uint8_t* src, int64_t sp, uint8_t* dst, int64_t dp, const MoveParams& p, int32_t width,
               int32_t rows) {
  // The first step must run even when dx is 0, as it brings the plane into dst; the second works
  // on dst alone.
  if (p.dx >= 0)
    ShiftRight(src, sp, dst, dp, {p.dx, p.fill}, width, rows);
  else
    ShiftLeft(src, sp, dst, dp, {-p.dx, p.fill}, width, rows);
  if (p.dy >= 0)
    ShiftDown(dst, dp, dst, dp, {p.dy, p.fill}, width, rows);
  else
    ShiftUp(dst, dp, dst, dp, {-p.dy, p.fill}, width, rows);
}

void BuildConversionTables(const ImageSide& s, ConversionTables& out) {
  const double ys = s.scaleY, cs = s.scaleCb, crs = s.scaleCr;
  const colour::LumaWeights& k = s.weights;
  for (int i = 0; i < 256; ++i) {
    const double v = i;
    const double e[kTables] = {
        EntryWithConstant(v * k.kr * ys + s.offsetY), Entry(v * k.kg * ys), Entry(v * k.kb * ys),
        EntryWithConstant(v * s.cbFromR * cs + s.offsetCb), Entry(v * s.cbFromG * cs), Entry(v * s.cbFromB * cs),
        EntryWithConstant(v * s.crFromR * crs + s.offsetCr), Entry(v * s.crFromG * crs), Entry(v * s.crFromB * crs),
        EntryWithConstant(v / ys + s.offsetR), Entry(v * s.rFromCr / crs),
        EntryWithConstant(v / ys + s.offsetG), Entry(v * s.gFromCb / cs), Entry(v * s.gFromCr / crs),
        EntryWithConstant(v / ys + s.offsetB), Entry(v * s.bFromCb / cs)};
    for (int t = 0; t < kTables; ++t) out.t[t][i] = ToTable(e[t]);
  }
  out.form16Exact = true;
  out.whole = 0;
  for (int t = 0; t < kTables; ++t) {
    out.form16Exact = FitForm16(out.t[t], out.form16[t]) && out.form16Exact;
    if (out.form16[t].frac == 0) out.whole |= 1u << t;
  }
  // R, G and B take Y at one slope: the packing computes mul * Y once.
  const Form16* f = out.form16;
  out.form16Exact = out.form16Exact && f[kRY].mul == f[kGY].mul && f[kGY].mul == f[kBY].mul;
  int16_t restR[256], restB[256];
  for (int i = 0; i < 256; ++i) {
    restR[i] = static_cast<int16_t>((out.t[kRY][0] + out.t[kRCr][i]) >> 5);
    restB[i] = static_cast<int16_t>((out.t[kBY][0] + out.t[kBCb][i]) >> 5);
  }
  out.restOfRB = FitForm16(restR, out.restR) && FitForm16(restB, out.restB) && out.restR.mul == 1 &&
                 out.restB.mul == 1;
  // Packing adds each of Cb and Cr to one add for G's table and B's or R's rest.
  out.packShared = out.restOfRB && SharedAdd(out.t[kGCb], restB, out.form16[kGCb], out.restB) &&
                   SharedAdd(out.t[kGCr], restR, out.form16[kGCr], out.restR) && out.restR.mul == 1 &&
                   out.restB.mul == 1;
  out.halfUnpack = true;
  for (int t = kYR; t <= kCrB; ++t) out.halfUnpack = out.halfUnpack && (f[t].frac == 0 || f[t].add == 32768);
  out.bytePairs = true;
  for (int s = 0; s < kPairedSums; ++s) {
    const int a = out.form16[kSumTables[s][0]].mul, b = out.form16[kSumTables[s][1]].mul;
    out.bytePairs = out.bytePairs && a >= -128 && a <= 127 && b >= -128 && b <= 127 && std::abs(a) + std::abs(b) <= 128;
  }
  for (const auto& sum : kSumTables) {
    int64_t lo = 0, hi = 0;
    for (const int t : sum) {
      if (t < 0) continue;
      lo += *std::min_element(out.t[t], out.t[t] + 256);
      hi += *std::max_element(out.t[t], out.t[t] + 256);
    }
    out.form16Exact = out.form16Exact && FitsInt16(lo) && FitsInt16(hi);
  }
}

namespace {

constexpr int64_t kOne = int64_t{1} << kLinearShift;

// Rounds down for a positive d, where plain division rounds towards zero: -5 by 4 gives -2. That
// keeps the remainders taken from it at zero or above.
int64_t FloorDiv(int64_t v, int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// Entry i of the form, as the 16-bit lanes compute it.
// The tables are rounded to the nearest, and (i + 32768) * frac carries that
// half for any odd frac: the add to try first.
constexpr int64_t kHalfAdd = 32768;

// Entry i of the form, as the 16-bit lanes compute it.
int16_t Form16At(const Form16& f, int i) {
  const uint32_t x = static_cast<uint16_t>(i + f.add);
  // Both factors are below 2^16, so the product fits 32 unsigned bits.
  const uint32_t high = (x * f.frac) >> 16;
  const uint32_t low = static_cast<uint16_t>(f.mul * i);
  return static_cast<int16_t>(static_cast<uint16_t>(low + high + static_cast<uint16_t>(f.base)));
}

bool Gives(const Form16& f, const int16_t (&table)[256]) {
  for (int i = 0; i < 256; ++i)
    if (Form16At(f, i) != table[i]) return false;
  return true;
}

// A slope that gives the table, with the intercepts that do.
struct Window {
  int64_t a, bLo, bHi;
};

std::vector<Window> WindowsOf(const int16_t (&table)[256]) {
  std::vector<Window> out;
  int64_t lo, hi;
  linearfit::SlopeWindow(table, lo, hi);
  for (int64_t a = lo; a <= hi; ++a) {
    int64_t bLo, bHi;
    linearfit::InterceptWindow(table, a, bLo, bHi);
    if (bLo <= bHi) out.push_back({a, bLo, bHi});
  }
  return out;
}

// The form with the given add, from the table's windows: (i + add) * frac
// carries add * frac, and the base is what is left of an intercept that fits.
bool FormWithAdd(const std::vector<Window>& windows, const int16_t (&table)[256], int64_t add, Form16& out) {
  for (const Window& w : windows) {
    const int64_t mul = FloorDiv(w.a, kOne), frac = w.a - mul * kOne;
    const int64_t c = add * frac, base = -FloorDiv(c - w.bLo, kOne);  // the lowest with c + 2^16 base >= bLo
    if (frac == 0 || !FitsInt16(mul) || c + kOne * base > w.bHi) continue;
    // The lanes add the base modulo 2^16.
    const Form16 f{static_cast<int16_t>(mul), static_cast<uint16_t>(frac), static_cast<uint16_t>(add),
                   static_cast<int16_t>(static_cast<uint16_t>(base & 0xFFFF))};
    if (!Gives(f, table)) continue;
    out = f;
    return true;
  }
  return false;
}

// One add that gives both tables their forms, when there is one.
bool SharedAdd(const int16_t (&first)[256], const int16_t (&second)[256], Form16& firstForm, Form16& secondForm) {
  const std::vector<Window> a = WindowsOf(first), b = WindowsOf(second);
  const auto near = [](const std::vector<Window>& windows, int64_t add) {
    for (const Window& w : windows) {
      const int64_t frac = w.a - FloorDiv(w.a, kOne) * kOne, c = add * frac;
      if (frac != 0 && c - FloorDiv(c - w.bLo, kOne) * kOne <= w.bHi) return true;
    }
    return false;
  };
  for (int64_t add = 0; add <= 0xFFFF - 255; ++add) {
    Form16 f, g;
    if (near(a, add) && near(b, add) && FormWithAdd(a, first, add, f) && FormWithAdd(b, second, add, g)) {
      firstForm = f;
      secondForm = g;
      return true;
    }
  }
  return false;
}

}  // namespace

bool FitForm16(const int16_t (&table)[256], Form16& out) {
  // Whole steps need no fraction.
  const int64_t step = int64_t{table[1]} - table[0];
  bool whole = FitsInt16(step);
  for (int i = 2; i < 256 && whole; ++i) whole = table[i] - table[0] == step * i;
  if (whole) {
    out = Form16{static_cast<int16_t>(step), 0, 0, table[0]};
    return true;
  }
  if (FormWithAdd(WindowsOf(table), table, kHalfAdd, out)) return true;
  int64_t lo, hi;
  linearfit::SlopeWindow(table, lo, hi);
  for (int64_t a = lo; a <= hi; ++a) {
    const int64_t mul = FloorDiv(a, kOne), frac = a - mul * kOne;
    // add * frac must reach any low half: frac odd, with its inverse modulo 2^16.
    if ((frac & 1) == 0 || !FitsInt16(mul)) continue;
    uint32_t inverse = static_cast<uint32_t>(frac);
    for (int k = 0; k < 4; ++k) inverse *= 2 - static_cast<uint32_t>(frac) * inverse;
    int64_t bLo, bHi;
    linearfit::InterceptWindow(table, a, bLo, bHi);
    for (int64_t b = bLo; b <= bHi && b < bLo + kOne; ++b) {
      const int64_t high = FloorDiv(b, kOne), low = b - high * kOne;
      const int64_t add = (static_cast<uint32_t>(low) * inverse) & 0xFFFF;
      if (add > 0xFFFF - 255) continue;  // i + add stays within 16 bits
      const int64_t carried = (add * frac) >> 16;  // add * frac = carried * 2^16 + low
      if (!FitsInt16(high - carried)) continue;
      const Form16 f{static_cast<int16_t>(mul), static_cast<uint16_t>(frac), static_cast<uint16_t>(add),
                     static_cast<int16_t>(high - carried)};
      if (!Gives(f, table)) continue;
      out = f;
      return true;
    }
  }
  return false;
}

void UnpackXrgb_u8_plain(const uint8_t* src, int64_t srcPitch, uint8_t* y, int64_t planePitch, const XrgbParams& p,
                         int32_t width, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* s = src + srcPitch * r;
    // One offset serves all three planes, so Cb and Cr must have the Y plane's pitch.
    const int64_t o = planePitch * r;
    for (int32_t x = 0; x < width; ++x) UnpackPixel(s + 4 * x, y + o + x, p.cb + o + x, p.cr + o + x, p);
  }
}

void PackXrgb_u8_plain(const uint8_t* y, int64_t planePitch, uint8_t* dst, int64_t dstPitch, const XrgbParams& p,
                       int32_t width, int32_t rows) {
  for (int32_t r = 0; r < rows; ++r) {
    uint8_t* d = dst + dstPitch * r;
    const int64_t o = planePitch * r;
    for (int32_t x = 0; x < width; ++x) PackPixel(y[o + x], p.cb[o + x], p.cr[o + x], d + 4 * x, p);
  }
}

namespace {

// A move of the whole dimension or more leaves that direction alone.
int32_t Within(int32_t move, int32_t size) { return move < size && -move < size ? move : 0; }

// Plane p's row of the band: 3 * width bytes, the samples a pack reads in the
// middle third. A move of dx lands a row of samples dx further on, within the
// row; what it leaves of the middle third keeps the fill.
uint8_t* LineOf(const XrgbBand& b, int p) { return b.line + b.linePitch * p; }
uint8_t* MiddleOf(const XrgbBand& b, int p, int32_t width) { return LineOf(b, p) + width; }

void FillLines(const XrgbBand& b, int32_t width) {
  for (int p = 0; p < 3; ++p) std::memset(LineOf(b, p), b.moves.fill[p], 3 * static_cast<size_t>(width));
}

// The parameters with Cb and Cr at the given rows.
XrgbParams WithChroma(const XrgbBand& b, uint8_t* cb, uint8_t* cr) {
  // Works on a copy, so the band's own parameters stay unchanged.
  XrgbParams params = b.params;
  params.cb = cb;
  params.cr = cr;
  return params;
}

}  // namespace

bool MovesRows(const XrgbMoves& m, int32_t height) {
  // Uses the same Within as PackMovedRows: at height 100 a dy of 100 counts as no move, and the
  // work planes are not needed for it.
  for (int p = 0; p < 3; ++p)
    if (Within(m.dy[p], height) != 0) return true;
  return false;
}

void ConvertRowsAcross(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, const XrgbBand& b,
                       int32_t width, int32_t first, int32_t end) {
  // Unpacking writes each plane's samples moved; the fill beside them stays for every row.
  FillLines(b, width);
  uint8_t* moved[3];
  // With width 8 and dx 3, unpacking writes bytes 11-18 of the line and packing reads 8-15: three
  // of fill, then samples 0-4. Within keeps dx below the width, so the row stays inside the 3 *
  // width bytes.
  for (int p = 0; p < 3; ++p) moved[p] = MiddleOf(b, p, width) + Within(b.moves.dx[p], width);
  const XrgbParams into = WithChroma(b, moved[1], moved[2]);
  const XrgbParams from = WithChroma(b, MiddleOf(b, 1, width), MiddleOf(b, 2, width));
  for (int32_t r = first; r < end; ++r) {
    // The source row is read completely before the same row of dst is written, which is what
    // allows src to be dst. The pitches can be 0 because one row never steps.
    b.kernels.unpack(src + srcPitch * r, 0, moved[0], 0, into, width, 1);
    b.kernels.pack(MiddleOf(b, 0, width), 0, dst + dstPitch * r, 0, from, width, 1);
  }
}

void UnpackRows(const uint8_t* src, int64_t srcPitch, const XrgbBand& b, int32_t width, int32_t first, int32_t end) {
  if (end <= first) return;
  const int64_t o = b.workPitch * first;
  // Samples go in unmoved; both moves are made when PackMovedRows reads them.
  b.kernels.unpack(src + srcPitch * first, srcPitch, b.work[0] + o, b.workPitch,
                   WithChroma(b, b.work[1] + o, b.work[2] + o), width, end - first);
}

void PackMovedRows(uint8_t* dst, int64_t dstPitch, const XrgbBand& b, int32_t width, int32_t height, int32_t first,
                   int32_t end) {
  FillLines(b, width);
  for (int32_t r = first; r < end; ++r) {
    // A plane that does not move across is read where it is in its work plane.
    uint8_t* at[3];
    for (int p = 0; p < 3; ++p) {
      // Output row r shows the work row dy above it. With dy 2 and height 6, rows 0 and 1 have no
      // source and take the fill, and row 5 takes row 3.
      const int32_t from = r - Within(b.moves.dy[p], height), dx = Within(b.moves.dx[p], width);
      uint8_t* middle = MiddleOf(b, p, width);
      if (from < 0 || from >= height) {
        // Filled afresh, because an earlier row may have left its samples in the middle third.
        std::memset(middle, b.moves.fill[p], static_cast<size_t>(width));
        at[p] = middle;
      } else if (dx == 0) {
        at[p] = b.work[p] + b.workPitch * from;
      } else {
        // Each row lands on the same width bytes, so the part of the middle third it does not
        // reach still holds the fill from FillLines.
        std::memcpy(middle + dx, b.work[p] + b.workPitch * from, static_cast<size_t>(width));
        at[p] = middle;
      }
    }
    b.kernels.pack(at[0], 0, dst + dstPitch * r, 0, WithChroma(b, at[1], at[2]), width, 1);
  }
}

}  // namespace cshift
