/*
 * Fills an ImageSide in two independent passes. The geometry pass turns a frame layout into
 * per-plane sizes, pitches and padding; the sampling pass turns colour matrix, range flag and
 * depth into sample limits, coefficients and offsets. Both read settings from the side they fill,
 * so bitDepth must be set before either, and matrix and fullRange before the second. The plane
 * pointers are left alone.
 */
#include "frame/image_description.h"

#include <initializer_list>

colour::ColorMatrix ColorMatrixOf(ImageMatrix matrix) {
  return matrix == ImageMatrix::Bt709 ? colour::ColorMatrix::Bt709 : colour::ColorMatrix::Bt601;
}

// Sets the first plane's size, lets the family refine the rest, then derives the byte totals in
// one loop. negate turns the pitches negative while sizes stay positive, so modulo changes with
// it.
void DescribeGeometry(ImageSide& side, FormatFamily family, bool alpha, const FrameLayout& layout, bool negate) {
  const int32_t w = layout.width;
  const int32_t h = layout.height;
  const int d = side.bitDepth;
  const int32_t u = d == 8 ? 1 : 2;
  const int64_t sign = negate ? -1 : 1;
  const FamilyRow& row = RowOf(family);
  // Every family but the single-plane ones (an unknown one included) keeps the plane-2 and -3 pitches.
  const bool chromaPlanes = row.planes != 1;

  side.pitch[kPlaneY] = sign * layout.pitch;
  side.pitch[kPlaneU] = chromaPlanes ? sign * layout.pitch2 : 0;
  side.pitch[kPlaneV] = chromaPlanes ? sign * layout.pitch3 : 0;
  side.pitch[kPlaneAlpha] = alpha ? sign * layout.pitch4 : 0;

  // A family the module does not know keeps nothing from an earlier description.
  for (int p = 0; p < 4; ++p) side.width[p] = side.height[p] = side.rowBytes[p] = 0;
  side.width[kPlaneY] = w;
  side.height[kPlaneY] = h;

  const bool planarYuv = IsPlanarYuv(family);
  switch (family) {
    case FormatFamily::Rgb:
      side.rowBytes[kPlaneY] = w * (d == 8 ? 4 : 8);
      break;
    case FormatFamily::Yuyv:
    case FormatFamily::Uyvy:
      // Two pixels share one group, so an odd width takes a whole extra one: 5 pixels at 8 bits
      // are 3 groups, 12 bytes.
      side.rowBytes[kPlaneY] = ((w + 1) >> 1) * (d == 8 ? 4 : 8);
      break;
    case FormatFamily::Grey:
      side.rowBytes[kPlaneY] = w * u;
      break;
    case FormatFamily::PlanarRgb: {
      // u would give 2 bytes at 32 bits, so this family works out its own sample size.
      const int32_t bytes = d == 16 ? 2 : (d == 32 ? 4 : 1);
      for (int p = 0; p < 3; ++p) {
        side.width[p] = w;
        side.height[p] = h;
        side.rowBytes[p] = w * bytes;
      }
      break;
    }
    default:
      break;
  }
  if (planarYuv) {
    // Rounds up, so that an odd edge keeps its chroma sample: width 5 with shiftX 1 gives (5 + 1)
    // >> 1 = 3.
    const int32_t cw = (w + (1 << row.shiftX) - 1) >> row.shiftX;
    const int32_t ch = (h + (1 << row.shiftY) - 1) >> row.shiftY;
    side.rowBytes[kPlaneY] = w * u;
    for (int p : {kPlaneU, kPlaneV}) {
      side.width[p] = cw;
      side.height[p] = ch;
      side.rowBytes[p] = cw * u;
    }
  }
  // Has to follow the family's rowBytes, which it copies.
  if ((planarYuv || family == FormatFamily::PlanarRgb) && alpha) {
    side.width[kPlaneAlpha] = w;
    side.height[kPlaneAlpha] = h;
    side.rowBytes[kPlaneAlpha] = side.rowBytes[kPlaneY];
  }

  for (int p = 0; p < 4; ++p) {
    const int64_t r = side.rowBytes[p];
    // Next multiple of 64: 100 becomes 128, and 128 stays.
    const int64_t aligned = (r + 63) & ~int64_t{63};
    const int64_t rows = side.height[p];
    side.alignedRowBytes[p] = aligned;
    // Negative with a negative pitch: pitch -2048 and 1920 row bytes give -3968, the step from a
    // row's end to the start of the row before it in memory.
    side.modulo[p] = side.pitch[p] - r;
    side.alignedModulo[p] = aligned - r;
    side.planeSize[p] = r * rows;
    side.alignedPlaneSize[p] = aligned * rows;
  }
  if (!alpha) {
    side.alignedRowBytes[kPlaneAlpha] = side.modulo[kPlaneAlpha] = side.alignedModulo[kPlaneAlpha] = 0;
    side.planeSize[kPlaneAlpha] = side.alignedPlaneSize[kPlaneAlpha] = 0;
  }
}

void DescribeSampling(ImageSide& side) {
  const colour::LumaWeights lw = colour::GetLumaWeights(ColorMatrixOf(side.matrix));
  side.weights = lw;
  const colour::ForwardCoefficients forward = colour::RgbToYCbCrCoefficients(lw);
  side.cbFromR = forward.cbR;
  side.cbFromG = forward.cbG;
  side.cbFromB = forward.cbB;
  side.crFromR = forward.crR;
  side.crFromG = forward.crG;
  side.crFromB = forward.crB;
  const colour::InverseCoefficients inverse = colour::YCbCrToRgbCoefficients(lw);
  side.rFromCr = inverse.rCr;
  side.gFromCb = inverse.gCb;
  side.gFromCr = inverse.gCr;
  side.bFromCb = inverse.bCb;

  // Samples of more than 16 bits keep their limits and take no scale or offset.
  if (side.bitDepth > 16) {
    side.offsetY = side.offsetCb = side.offsetCr = 0;
    side.scaleY = side.scaleCb = side.scaleCr = 1.0;
    side.offsetR = side.offsetG = side.offsetB = 0.0;
    return;
  }
  const colour::SampleRange range = colour::GetSampleRange(side.fullRange != 0, side.bitDepth);
  side.yMin = range.yMin;
  side.yMax = range.yMax;
  side.cbMin = side.crMin = range.cMin;
  side.cbMax = side.crMax = range.cMax;
  side.scaleY = range.yScale;
  side.scaleCb = side.scaleCr = range.cScale;
  side.offsetY = range.yMin;
  side.offsetCb = side.offsetCr = range.chromaZero;
  const double ys = side.scaleY, cs = side.scaleCb;
  const double yo = side.offsetY, co = side.offsetCb;
  // Folds the zero points into one constant a channel, so that R = Y / ys + rFromCr * Cr / cs +
  // offsetR; Y = yo with Cb = Cr = co gives 0 in all three. One co and one cs serve both chroma
  // channels because Cb and Cr were just given equal values.
  side.offsetR = -(co * side.rFromCr / cs + yo / ys);
  side.offsetG = -(co * side.gFromCb / cs + yo / ys + co * side.gFromCr / cs);
  side.offsetB = -(co * side.bFromCb / cs + yo / ys);
}
