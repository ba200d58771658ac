// The per-pixel adjustments of Sat/Hue/Bright/Contr: lookups into tables that
// BuildSatHueTables makes once per settings change.
#pragma once

#include <cstdint>

#include "frame/cpu.h"
#include "frame/kernels/linear_fit.h"
#include "frame/pixel_format.h"
#include "frame/row_kernel.h"

namespace sathue {

// What the settings come to for the tables, range and matrix already resolved.
struct SatHueSettings {
  int32_t saturation, brightness, contrast, hue;
  bool blackWhite;
  bool fullRange;
  uint8_t rangeMode;  // 0..2
  uint8_t matrix;     // colour::ColorMatrix code, 0..4
};

// A byte table as the vector kernels compute it, exactly for every input v:
//   clamp(((((256 v + c) * f) >> 16) + d) >> shift, lo, hi)
// the product's high half unsigned, the sum signed and within 16 bits for
// every v, the shift (by 2 to 8) flooring. FitByteForm finds one entry by
// entry, or none.
struct ByteForm {
  uint16_t f = 0, d = 0;
  uint8_t c = 0, shift = 2, lo = 0, hi = 255;
  bool exact = false;  // a form was found; without one the lookups run
};
bool FitByteForm(const uint8_t (&table)[256], ByteForm& form);
// The form of a table of one value.
ByteForm ConstantForm(uint8_t value);

struct SatHueTables {
  // RGB32: per input channel (R, G, B) and value, what it adds to the output
  // lanes in byte order B, G, R, X, in 1/16; the X lane is always 0. In black
  // and white the three coloured lanes of a channel are its luma share.
  alignas(16) int16_t rgb[3][256][4];
  alignas(16) int16_t rgbOffset[4];  // B, G, R, X
  // rgb's tables in 16-bit lanes, [input channel][output lane B, G, R], each
  // without constant part; set when every table has such a form.
  linearfit::Term16 rgbForm[3][3];
  bool rgbExact = false;
  // YCbCr: final sample values.
  uint8_t y[256], cb[256], cr[256];
  ByteForm yForm, cbForm, crForm;  // of y, cb and cr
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
KEVRA_ROW_KERNEL(AdjustRgb32_avx2, RgbArgs);

// One output pixel in the plain arithmetic: the three lookups and the offset
// added with 16-bit saturation, shifted by 4 and clamped to a byte.
uint8_t RgbLane(const SatHueTables& t, const uint8_t* px, int lane);

// A lookup per sample; the vector members compute the tables' forms
// instead, and look up where a table has none (AVX2 planes: in registers).
struct LutArgs {
  const uint8_t* lut;  // for the luma samples (packed: both of a pair; planes: every sample)
  const uint8_t* cb;   // packed 4:2:2: the Cb and Cr lookups, or null to write the chroma value
  const uint8_t* cr;
  uint8_t chroma;      // the chroma of a grey picture
  int32_t lumaOffset;  // packed 4:2:2: byte of Y0 in a pair (0 YUYV, 1 UYVY)
  // The forms of lut, cb and cr (cb and cr: when given).
  const ByteForm* lutForm = nullptr;
  const ByteForm* cbForm = nullptr;
  const ByteForm* crForm = nullptr;
};
// A plane: width samples a row.
KEVRA_ROW_KERNEL(ApplyPlaneLut, LutArgs);
KEVRA_ROW_KERNEL(ApplyPlaneLut_sse2, LutArgs);
KEVRA_ROW_KERNEL(ApplyPlaneLut_avx, LutArgs);
KEVRA_ROW_KERNEL(ApplyPlaneLut_avx2, LutArgs);
// Packed 4:2:2: width pixel pairs a row.
KEVRA_ROW_KERNEL(AdjustPacked422, LutArgs);
KEVRA_ROW_KERNEL(AdjustPacked422_sse2, LutArgs);
KEVRA_ROW_KERNEL(AdjustPacked422_avx, LutArgs);
KEVRA_ROW_KERNEL(AdjustPacked422_avx2, LutArgs);

// Cb and Cr planes together (src the Cb plane, dst the Cr plane, both in place).
struct HueArgs {
  const uint16_t* table;
};
KEVRA_ROW_KERNEL(ApplyHueTable, HueArgs);
// Gathers eight entries at a time.
KEVRA_ROW_KERNEL(ApplyHueTable_avx2, HueArgs);

// The kernels of one CPU level.
struct SatHueKernels {
  RgbKernel rgb;
  RowKernel<LutArgs> plane, packed;
  RowKernel<HueArgs> hue;
};
SatHueKernels Select(const CpuCaps& caps);

// Every row byte of a plane to one value.
void FillPlane(uint8_t* plane, int64_t pitch, int32_t rowBytes, int32_t rows, uint8_t value);

}  // namespace sathue
