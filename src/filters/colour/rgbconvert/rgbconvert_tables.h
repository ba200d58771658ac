// RGBConvert's conversion tables and constants, built from the direction, the
// depth and a matrix and range (the settings' or the source's own).
#pragma once

#include <cstdint>
#include <vector>

#include "filters/colour/rgbconvert/kernels/kernels.h"
#include "frame/image_description.h"
#include "frame/kernels/linear_fit.h"

namespace rgbconv {

struct TableRequest {
  bool forward;     // RGB to YCbCr
  int depth;        // 8, or the deep samples' 10 to 16
  uint8_t matrix;   // a colour::ColorMatrix code
  bool fullRange;
  // The source's weights, scales and limits in place of matrix and range; null: those.
  const ImageSide* own;
};

class ConversionTables {
 public:
  void Build(const TableRequest& request);
  // The 8-bit tables (with their linear forms when every table has one) and the deep ones.
  Tables8 Eight() const;
  TablesDeep Deep() const;
  const Constants& Values() const { return constants_; }

 private:
  bool forward_ = true;
  int depth_ = 8;
  std::vector<int16_t> tables8_;
  std::vector<uint64_t> packed8_;
  std::vector<int32_t> tablesDeep_;
  // The nine (forward) or five (inverse) 8-bit tables' linear forms.
  linearfit::Term linear8_[9] = {};
  bool linear8Exact_ = false;
  // The same in 16-bit lanes, when every table has such a form and no sum leaves 16 bits.
  void FitSixteen(int tables);
  linearfit::Term16 linear16_[9] = {};
  bool linear16Exact_ = false;
  Constants constants_{};
};

}  // namespace rgbconv
