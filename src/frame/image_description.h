// What a filter knows about its source and destination images: plane geometry,
// pitches, 64-byte-rounded sizes, sample limits and colour coefficients.
#pragma once

#include <cstdint>

#include "frame/colour/color_matrix.h"
#include "frame/pixel_format.h"

// Index of a plane in the per-plane arrays.
enum PlaneIndex : int { kPlaneY = 0, kPlaneU = 1, kPlaneV = 2, kPlaneAlpha = 3 };

struct ImageSide {
  void* planes[4]{};  // stored by each Run from the current frame
  int32_t width[4]{};
  int32_t height[4]{};
  int32_t rowBytes[4]{};
  int64_t pitch[4]{};
  int64_t alignedRowBytes[4]{};
  int64_t modulo[4]{};         // pitch - row bytes
  int64_t alignedModulo[4]{};  // aligned row bytes - row bytes
  int64_t planeSize[4]{};
  int64_t alignedPlaneSize[4]{};
  uint16_t yMin = 0, yMax = 0, cbMin = 0, cbMax = 0, crMin = 0, crMax = 0;
  uint8_t fullRange = 0;
  ImageMatrix matrix = ImageMatrix::None;
  InterlaceLayout interlace = 0;
  uint8_t bitDepth = 8;
  colour::LumaWeights weights{};
  double cbFromR = 0, cbFromG = 0, cbFromB = 0;
  double crFromR = 0, crFromG = 0, crFromB = 0;
  // 32 bits wide: the chroma offset of 16-bit samples is 32768.
  int32_t offsetY = 0, offsetCb = 0, offsetCr = 0;
  double scaleY = 0, scaleCb = 0, scaleCr = 0;
  double rFromCr = 0, gFromCb = 0, gFromCr = 0, bFromCb = 0;
  double offsetR = 0, offsetG = 0, offsetB = 0;

  // Sample size of plane data: 1 byte at 8 bits, else 2 (4 for 32-bit planar RGB).
  int SampleBytes() const { return bitDepth == 8 ? 1 : (bitDepth == 32 ? 4 : 2); }
};

struct ImageDescription {
  FormatFamily sourceFamilyFound = FormatFamily::Other;
  FormatFamily sourceFamily = FormatFamily::Other;
  FormatFamily destinationFamily = FormatFamily::Other;
  uint8_t sourceAlphaFound = 0;
  uint8_t sourceAlpha = 0;
  uint8_t destinationAlpha = 0;
  ImageSide source;
  ImageSide destination;

  ImageDescription() = default;
};

// The colour core's matrix of an image's: BT.709 where the image says so, BT.601 otherwise.
colour::ColorMatrix ColorMatrixOf(ImageMatrix matrix);

// Geometry of one side from a layout of known depth; shared by DescribeImages and tests.
void DescribeGeometry(ImageSide& side, FormatFamily family, bool alpha, const FrameLayout& layout, bool negate);
void DescribeSampling(ImageSide& side);
