/*
 * Derives what a filter needs to address and convert one image from a few basic facts.
 * DescribeGeometry turns a layout and a pixel family into signed pitches, plane dimensions and
 * byte sizes; DescribeSampling turns depth, range flag and matrix into sample limits, colour
 * coefficients and offsets. Both read bitDepth from the ImageSide they fill, so the caller must
 * set it first, along with fullRange and matrix for the sampling step. Neither reads what the
 * other writes, so their order is free.
 */
#include "frame/image_description.h"

#include <initializer_list>

LumaWeights LumaWeightsForMatrix(ImageMatrix matrix) {
  LumaWeights w{};
  if (matrix == ImageMatrix::Bt709) {
    w.kr = 0.2126;
    w.kb = 0.0722;
  } else {
    w.kr = 0.299;
    w.kb = 0.114;
  }
  // Taking green as the remainder keeps the three weights summing to one, so a grey pixel keeps
  // its level as luma.
  w.kg = (1.0 - w.kr) - w.kb;
  return w;
}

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
      // Two pixels share one group of four samples, so an odd width still needs a whole last
      // group: width 5 at 8 bits gives 3 groups, 12 bytes.
      side.rowBytes[kPlaneY] = ((w + 1) >> 1) * (d == 8 ? 4 : 8);
      break;
    case FormatFamily::Grey:
      side.rowBytes[kPlaneY] = w * u;
      break;
    case FormatFamily::PlanarRgb: {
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
    // Subsampled sizes round up so that an odd last column or row keeps its chroma: width 5 with
    // shiftX 1 gives (5 + 1) >> 1 = 3.
    const int32_t cw = (w + (1 << row.shiftX) - 1) >> row.shiftX;
    const int32_t ch = (h + (1 << row.shiftY) - 1) >> row.shiftY;
    side.rowBytes[kPlaneY] = w * u;
    for (int p : {kPlaneU, kPlaneV}) {
      side.width[p] = cw;
      side.height[p] = ch;
      side.rowBytes[p] = cw * u;
    }
  }
  if ((planarYuv || family == FormatFamily::PlanarRgb) && alpha) {
    side.width[kPlaneAlpha] = w;
    side.height[kPlaneAlpha] = h;
    side.rowBytes[kPlaneAlpha] = side.rowBytes[kPlaneY];
  }

  for (int p = 0; p < 4; ++p) {
    const int64_t r = side.rowBytes[p];
    // Rounds up to a multiple of 64: 1930 bytes become 1984, and 1920 stay 1920.
    const int64_t aligned = (r + 63) & ~int64_t{63};
    const int64_t rows = side.height[p];
    side.alignedRowBytes[p] = aligned;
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
  const int d = side.bitDepth;
  if (d <= 16) {
    const int s = d - 8;
    if (side.fullRange) {
      const uint16_t top = static_cast<uint16_t>((1u << d) - 1);
      side.yMin = side.cbMin = side.crMin = 0;
      side.yMax = side.cbMax = side.crMax = top;
    } else {
      // Limits scale with depth by shifting the 8-bit ones: at 10 bits 16, 235 and 240 become 64,
      // 940 and 960.
      side.yMin = side.cbMin = side.crMin = static_cast<uint16_t>(16 << s);
      side.yMax = static_cast<uint16_t>(235 << s);
      side.cbMax = side.crMax = static_cast<uint16_t>(240 << s);
    }
  }
  const LumaWeights lw = LumaWeightsForMatrix(side.matrix);
  side.weights = lw;
  // Each chroma row of coefficients sums to zero, so equal R, G and B give no chroma.
  side.cbFromR = -0.5 * lw.kr / (1.0 - lw.kb);
  side.cbFromG = -0.5 * lw.kg / (1.0 - lw.kb);
  side.cbFromB = 0.5;
  side.crFromR = 0.5;
  side.crFromG = -0.5 * lw.kg / (1.0 - lw.kr);
  side.crFromB = -0.5 * lw.kb / (1.0 - lw.kr);

  if (side.fullRange || d > 16) {
    side.scaleY = side.scaleCb = side.scaleCr = 1.0;
  } else {
    side.scaleY = 219.0 / 255.0;
    side.scaleCb = side.scaleCr = 224.0 / 255.0;
  }
  side.rFromCr = 2.0 * (1.0 - lw.kr);
  side.gFromCb = -2.0 * lw.kb * (1.0 - lw.kb) / lw.kg;
  side.gFromCr = -2.0 * lw.kr * (1.0 - lw.kr) / lw.kg;
  side.bFromCb = 2.0 * (1.0 - lw.kb);

  if (d > 16) {
    side.offsetY = side.offsetCb = side.offsetCr = 0;
    side.scaleY = side.scaleCb = side.scaleCr = 1.0;
    side.offsetR = side.offsetG = side.offsetB = 0.0;
    return;
  }
  const int s = d - 8;
  // The offsets below fold the black level and the chroma centre into one constant per channel, so
  // a conversion need not subtract them per sample. Full-range 8-bit Bt709 has rFromCr 1.5748,
  // hence offsetR = -(128 * 1.5748) = -201.5744.
  side.offsetY = side.fullRange ? 0 : side.yMin;
  side.offsetCb = side.offsetCr = 128 << s;
  const double ys = side.scaleY, cs = side.scaleCb;
  const double yo = side.offsetY, co = side.offsetCb;
  side.offsetR = -(co * side.rFromCr / cs + yo / ys);
  side.offsetG = -(co * side.gFromCb / cs + yo / ys + co * side.gFromCr / cs);
  side.offsetB = -(co * side.bFromCb / cs + yo / ys);
}
