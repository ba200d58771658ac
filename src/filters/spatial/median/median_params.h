#pragma once

#include <cstdint>

namespace median {

namespace MedianWindow {
inline constexpr uint8_t Square = 1;
inline constexpr uint8_t Horizontal = 2;
inline constexpr uint8_t Vertical = 3;
}  // namespace MedianWindow

// Plane 0 is R or Y, plane 1 G or Cb, plane 2 B or Cr.
#pragma pack(push, 1)
struct MedianParams {
  uint8_t threshold[3] = {17, 11, 8};  // a sample changes when its median differs from it by more
  int32_t radius[3] = {1, 1, 1};       // the window spans 2r + 1 samples a direction
  uint8_t test = 0;                    // a sample that would change is written as 255
  uint8_t interlace = 0;               // each plane's two fields filtered apart
  uint8_t disable[3] = {0, 0, 0};      // the plane passes unchanged
  uint8_t window = MedianWindow::Square;
  uint8_t mt = 1;
};
#pragma pack(pop)
static_assert(sizeof(MedianParams) == 22);

// What the dialog keeps a radius within.
inline constexpr int32_t kMedianDialogMinRadius = 1;
inline constexpr int32_t kMedianDialogMaxRadius = 50;

}  // namespace median
