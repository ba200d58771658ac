// The per-pixel adjustments of Sat/Hue/Bright/Contr: lookups into tables that
// BuildSatHueTables makes once per settings change.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/pixel_format.h"
#include "frame/row_kernel.h"

// What the settings come to for the tables, range and matrix already resolved.
struct SatHueSettings {
  int32_t saturation, brightness, contrast, hue;
  bool blackWhite;
  bool fullRange;
  uint8_t rangeMode;  // 0..2
  uint8_t matrix;     // colour::ColorMatrix code, 0..4
};

struct SatHueTables {
  // RGB32: per input channel (R, G, B) and value, what it adds to the output
  // lanes in byte order B, G, R, X, in 1/16; the X lane is always 0. In black
  // and white the three coloured lanes of a channel are its luma share.
  alignas(16) int16_t rgb[3][256][4];
  alignas(16) int16_t rgbOffset[4];  // B, G, R, X
  // YCbCr: final sample values.
  uint8_t y[256], cb[256], cr[256];
  // New Cb x 256 + new Cr, by Cb x 256 + Cr.
  uint16_t hue[65536];
};

// Every table for the settings and the source family (the hue table for every family).
void BuildSatHueTables(const SatHueSettings& s, FormatFamily family, SatHueTables& t);

// XRGB32 rows: width pixels a row, in place.
struct RgbArgs {
  const SatHueTables* tables;
};
using RgbKernel = RowKernel<RgbArgs>;
KEVRA_ROW_KERNEL(AdjustRgb32_plain, RgbArgs);
KEVRA_ROW_KERNEL(AdjustRgb32_sse2, RgbArgs);
KEVRA_ROW_KERNEL(AdjustRgb32_avx, RgbArgs);
RgbKernel SelectRgbKernel(const CpuCaps& caps);

// One output pixel in the plain arithmetic: the three lookups and the offset
// added with 16-bit saturation, shifted by 4 and clamped to a byte.
uint8_t RgbLane(const SatHueTables& t, const uint8_t* px, int lane);

// Plain only: a lookup per sample.
struct LutArgs {
  const uint8_t* lut;  // for the luma samples (packed: both of a pair; planes: every sample)
  const uint8_t* cb;   // packed 4:2:2: the Cb and Cr lookups, or null to write the chroma value
  const uint8_t* cr;
  uint8_t chroma;      // the chroma of a grey picture
  int32_t lumaOffset;  // packed 4:2:2: byte of Y0 in a pair (0 YUYV, 1 UYVY)
};
// A plane: width samples a row.
KEVRA_ROW_KERNEL(ApplyPlaneLut, LutArgs);
// Packed 4:2:2: width pixel pairs a row.
KEVRA_ROW_KERNEL(AdjustPacked422, LutArgs);

// Cb and Cr planes together (src the Cb plane, dst the Cr plane, both in place).
struct HueArgs {
  const uint16_t* table;
};
KEVRA_ROW_KERNEL(ApplyHueTable, HueArgs);

// Every row byte of a plane to one value.
void FillPlane(uint8_t* plane, int64_t pitch, int32_t rowBytes, int32_t rows, uint8_t value);
