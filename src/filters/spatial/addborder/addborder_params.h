#pragma once

#include <cstdint>

namespace border {

#pragma pack(push, 1)
struct AddBorderParams {
  int32_t left = 0;  // border sizes in pixels
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;
  uint8_t red = 0;  // the border colour
  uint8_t green = 0;
  uint8_t blue = 0;
};
#pragma pack(pop)

}  // namespace border
