// An independent double-precision model of the 8-bit YCbCr conversion: the
// textbook RGB-to-YCbCr matrix of each matrix's weights, inverted numerically,
// then decode, to RGB and back, encode, round half up and clamp to the output range.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

#include "frame/colour/color_matrix.h"

namespace colour_reference {

using colour::ColorMatrix;

inline constexpr ColorMatrix kAll[] = {ColorMatrix::Bt709, ColorMatrix::Bt601, ColorMatrix::Smpte240M,
                                       ColorMatrix::Fcc, ColorMatrix::Bt2020};

using Mat = std::array<std::array<double, 3>, 3>;

// Y from the weights; Cb and Cr as the scaled differences B - Y and R - Y.
inline Mat Textbook(double kr, double kb) {
  const double kg = 1 - kr - kb;
  return {{{kr, kg, kb},
           {-kr / (2 * (1 - kb)), -kg / (2 * (1 - kb)), 0.5},
           {0.5, -kg / (2 * (1 - kr)), -kb / (2 * (1 - kr))}}};
}

inline Mat Inverse(const Mat& m) {
  Mat r{};
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int a = (j + 1) % 3, b = (j + 2) % 3, c = (i + 1) % 3, d = (i + 2) % 3;
      r[i][j] = (m[a][c] * m[b][d] - m[a][d] * m[b][c]) / det;
    }
  return r;
}

inline Mat Multiply(const Mat& a, const Mat& b) {
  Mat r{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

struct Weights {
  double kr, kb;
};
inline Weights Stated(ColorMatrix m) {
  switch (m) {
    case ColorMatrix::Bt709: return {0.2126, 0.0722};
    case ColorMatrix::Bt601: return {0.299, 0.114};
    case ColorMatrix::Smpte240M: return {0.212, 0.087};
    case ColorMatrix::Fcc: return {0.3, 0.11};
    case ColorMatrix::Bt2020: return {0.2627, 0.0593};
  }
  return {};
}

// The 8-bit conversion in doubles: decode, to RGB and back, encode, round half up, clamp.
inline Mat Composed(ColorMatrix in, ColorMatrix out) {
  return Multiply(Textbook(Stated(out).kr, Stated(out).kb), Inverse(Textbook(Stated(in).kr, Stated(in).kb)));
}

// The output codes before rounding; m: Composed(in, out).
inline std::array<double, 3> Exact(const Mat& m, bool inFull, bool outFull, int y, int cb, int cr) {
  const double sYi = inFull ? 1 : 219.0 / 255, sCi = inFull ? 1 : 224.0 / 255;
  const double sYo = outFull ? 1 : 219.0 / 255, sCo = outFull ? 1 : 224.0 / 255;
  const double yp = (y - (inFull ? 0 : 16)) / sYi, cbp = (cb - 128) / sCi, crp = (cr - 128) / sCi;
  const double v[3] = {yp, cbp, crp};
  double o[3];
  for (int i = 0; i < 3; ++i) o[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  return {o[0] * sYo + (outFull ? 0 : 16), o[1] * sCo + 128, o[2] * sCo + 128};
}

// One exact code rounded half up and clamped to the output range of component i.
inline int Encode(double code, bool outFull, int i) {
  const int lo = outFull ? 0 : 16, hi = outFull ? 255 : (i == 0 ? 235 : 240);
  return std::clamp(static_cast<int>(std::floor(code + 0.5)), lo, hi);
}

inline std::array<int, 3> Reference(const Mat& m, bool inFull, bool outFull, int y, int cb, int cr) {
  const std::array<double, 3> codes = Exact(m, inFull, outFull, y, cb, cr);
  return {Encode(codes[0], outFull, 0), Encode(codes[1], outFull, 1), Encode(codes[2], outFull, 2)};
}

}  // namespace colour_reference
