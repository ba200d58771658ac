/*
 * Computes the lookup tables, offsets and limits with which the kernels turn RGB into YCbCr or
 * back. Build takes weights and scales from the source or the settings and fills nine forward or
 * five inverse tables in fixed point; for 8 bits it also packs them and tries to fit linear forms.
 * Eight and Deep then hand out pointers to the results.
 */
#include "filters/colour/rgbconvert/rgbconvert_tables.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "frame/colour/color_matrix.h"

namespace rgbconv {
namespace {

using colour::ColorMatrix;

// Halves go up for negative values too: Rnd(-2.5) is -2, where std::round gives -3.
double Rnd(double x) { return std::floor(x + 0.5); }

}  // namespace

void ConversionTables::Build(const TableRequest& request) {
  const int d = request.depth;
  const bool deep = d > 8;
  const bool rgb = request.forward;
  forward_ = rgb;
  depth_ = d;

  double kr, kg, kb, sY, sCb, sCr;
  Constants& c = constants_;
  // The source's own figures replace both matrix and fullRange. Its scales must not be 0 for the
  // inverse direction, which divides by them.
  if (request.own != nullptr) {
    const ImageSide& s = *request.own;
    kr = s.weights.kr;
    kg = s.weights.kg;
    kb = s.weights.kb;
    sY = s.scaleY;
    sCb = s.scaleCb;
    sCr = s.scaleCr;
    c.yMin = s.yMin, c.yMax = s.yMax, c.cbMin = s.cbMin, c.cbMax = s.cbMax, c.crMin = s.crMin, c.crMax = s.crMax;
  } else {
    const colour::LumaWeights lw = colour::GetLumaWeights(static_cast<ColorMatrix>(request.matrix));
    kr = lw.kr, kg = lw.kg, kb = lw.kb;
    // The 8-bit limits are shifted up to the depth, which must be at least 8: at 10 bits limited
    // luma spans 64 to 940 and chroma 64 to 960.
    const int up = d - 8;
    if (request.fullRange) {
      sY = sCb = sCr = 1.0;
      c.yMin = c.cbMin = c.crMin = 0;
      c.yMax = c.cbMax = c.crMax = static_cast<uint16_t>(255 << up);
    } else {
      sY = 219.0 / 255.0;
      sCb = sCr = 224.0 / 255.0;
      c.yMin = c.cbMin = c.crMin = static_cast<uint16_t>(16 << up);
      c.yMax = static_cast<uint16_t>(235 << up);
      c.cbMax = c.crMax = static_cast<uint16_t>(240 << up);
    }
  }
  const colour::LumaWeights weights{kr, kg, kb};
  const colour::ForwardCoefficients f = colour::RgbToYCbCrCoefficients(weights);
  const colour::InverseCoefficients inv = colour::YCbCrToRgbCoefficients(weights);
  const double c0 = double(128 << (d - 8));
  const double ymin = c.yMin;

  // The vector kernels compute the 8-bit tables from these forms.
  const auto fitLinear = [this](int tables) {
    linear8Exact_ = true;
    // Fit stands left of the && so that each table is fitted even after an earlier one has failed.
    for (int k = 0; k < tables; ++k)
      linear8Exact_ = linearfit::Fit(tables8_.data() + 256 * k, linear8_[k]) && linear8Exact_;
  };

  // Forward values carry 6 fraction bits, or 8 when deep. The added half unit makes dropping the
  // fraction round to nearest: limited 8-bit black is 16 * 64 + 32 = 1056, and white adds about
  // 14016, giving 15072 / 64 = 235.5, cut to 235.
  const double unit = deep ? 256.0 : 64.0;
  c.offsetY = static_cast<int32_t>(ymin * unit + unit / 2);
  c.offsetCb = c.offsetCr = static_cast<int32_t>(c0 * unit + unit / 2);

  if (rgb) {
    const int32_t n = deep ? 65536 : 256;
    const auto fill = [&](auto* t) {
      for (int32_t i = 0; i < n; ++i) {
        // A 16-bit sample brought to depth d, kept fractional.
        const double v = deep ? double(i) * std::ldexp(1.0, d) / 65536.0 : double(i);
        using E = std::remove_reference_t<decltype(t[0])>;
        t[0 * n + i] = static_cast<E>(Rnd(v * kr * sY * unit));
        t[1 * n + i] = static_cast<E>(Rnd(v * kg * sY * unit));
        t[2 * n + i] = static_cast<E>(Rnd(v * kb * sY * unit));
        t[3 * n + i] = static_cast<E>(Rnd(f.cbR * v * sCb * unit));
        t[4 * n + i] = static_cast<E>(Rnd(f.cbG * v * sCb * unit));
        // Blue's share of Cb and red's share of Cr are one half before scaling under any weights.
        t[5 * n + i] = static_cast<E>(Rnd(v * 0.5 * sCb * unit));
        t[6 * n + i] = static_cast<E>(Rnd(v * 0.5 * sCr * unit));
        t[7 * n + i] = static_cast<E>(Rnd(f.crG * v * sCr * unit));
        t[8 * n + i] = static_cast<E>(Rnd(v * f.crB * sCr * unit));
      }
    };
    if (deep) {
      tablesDeep_.assign(size_t{9} * 65536, 0);
      fill(tablesDeep_.data());
    } else {
      tables8_.assign(size_t{9} * 256, 0);
      fill(tables8_.data());
      packed8_.assign(size_t{3} * 256, 0);
      PackTables8(tables8_.data(), true, packed8_.data());
      fitLinear(9);
    }
    c.offsetR = c.offsetG = c.offsetB = 0;
    FitSixteen(deep ? 0 : 9);
    return;
  }

  // YCbCr to RGB: 8 bits in 5-bit fixed point, deeper to full 16-bit RGB in 8-bit.
  const int32_t n = 1 << d;
  // Five fraction bits keep int16_t entries in range: for limited BT.601 the largest blue entry is
  // about 16460, and a sixth bit would take it past 32767.
  const double t = deep ? std::ldexp(1.0, 24 - d) : 32.0;
  const double half = deep ? 128.0 : 16.0;
  const auto fill = [&](auto* tab) {
    using E = std::remove_reference_t<decltype(tab[0])>;
    for (int32_t i = 0; i < n; ++i) {
      const double v = i;
      // The luma table serves all three outputs; red adds table 1, green tables 2 and 3, blue
      // table 4.
      tab[0 * n + i] = static_cast<E>(Rnd(v * t / sY));
      tab[1 * n + i] = static_cast<E>(Rnd(v * t * inv.rCr / sCr));
      tab[2 * n + i] = static_cast<E>(Rnd(v * t * inv.gCb / sCb));
      tab[3 * n + i] = static_cast<E>(Rnd(v * t * inv.gCr / sCr));
      tab[4 * n + i] = static_cast<E>(Rnd(v * t * inv.bCb / sCb));
    }
  };
  if (deep) {
    tablesDeep_.assign(size_t{5} * n, 0);
    fill(tablesDeep_.data());
  } else {
    tables8_.assign(size_t{5} * 256, 0);
    fill(tables8_.data());
    packed8_.assign(size_t{3} * 256, 0);
    PackTables8(tables8_.data(), false, packed8_.data());
    fitLinear(5);
  }
  // The entries are built from raw samples, so the offset subtracts black level and chroma
  // midpoint in one go. Limited 8-bit white with neutral chroma comes to about 8176, and 8176 / 32
  // = 255.5 is cut to 255.
  c.offsetR = static_cast<int32_t>(std::floor(half + 0.5 - t * (c0 * inv.rCr / sCr + ymin / sY)));
  c.offsetG = static_cast<int32_t>(std::floor(half + 0.5 - t * (c0 * inv.gCb / sCb + ymin / sY + c0 * inv.gCr / sCr)));
  c.offsetB = static_cast<int32_t>(std::floor(half + 0.5 - t * (c0 * inv.bCb / sCb + ymin / sY)));
  FitSixteen(deep ? 0 : 5);
}

// Must come last in Build, as it reads the direction, the offsets and the filled 8-bit tables. A
// count of 0, used for deep builds, simply turns the 16-bit forms off.
void ConversionTables::FitSixteen(int tables) {
  linear16Exact_ = tables > 0;
  for (int k = 0; k < tables; ++k)
    linear16Exact_ = linearfit::Fit16(tables8_.data() + 256 * k, linear16_[k]) && linear16Exact_;
  if (!linear16Exact_) return;
  // The 16-bit lanes wrap: an output's every sum, offset included, must be a 16-bit value.
  struct Output {
    int tables[3];  // -1: none
    int32_t offset;
  };
  const Constants& c = constants_;
  const Output forward[3] = {{{0, 1, 2}, c.offsetY}, {{3, 4, 5}, c.offsetCb}, {{6, 7, 8}, c.offsetCr}};
  const Output inverse[3] = {{{0, 1, -1}, c.offsetR}, {{0, 2, 3}, c.offsetG}, {{0, 4, -1}, c.offsetB}};
  for (const Output& o : forward_ ? forward : inverse) {
    // Entry 0 of a table is 0, so minima are at most 0 and maxima at least 0; the bounds therefore
    // also cover partial sums that start from the offset.
    int64_t low = o.offset, high = o.offset;
    for (int k : o.tables) {
      if (k < 0) continue;
      const int16_t* t = tables8_.data() + 256 * k;
      low += *std::min_element(t, t + 256);
      high += *std::max_element(t, t + 256);
    }
    linear16Exact_ = linear16Exact_ && low >= -32768 && high <= 32767;
  }
}

// The pointers lead into this object, so a later Build can overwrite or move what they refer to.
Tables8 ConversionTables::Eight() const {
  return {tables8_.data(), 256, 255, packed8_.empty() ? nullptr : packed8_.data(), linear8Exact_ ? linear8_ : nullptr,
          linear16Exact_ ? linear16_ : nullptr};
}

// Forward tables are indexed by 16-bit RGB samples, inverse ones by samples of the source depth:
// at 10 bits the tables lie 65536 or 1024 entries apart, and the last value is 1023 both ways.
TablesDeep ConversionTables::Deep() const {
  return {tablesDeep_.data(), forward_ ? 65536 : 1 << depth_, (1 << depth_) - 1};
}

}  // namespace rgbconv
