#pragma once

#include <cstdint>

namespace cshift {

#pragma pack(push, 1)
struct ChromaShiftParams {
  uint16_t cbHorizontal = 7;  // amounts in pixels or rows
  uint16_t crHorizontal = 7;
  uint16_t cbVertical = 0;
  uint16_t crVertical = 0;
  uint8_t enableCbHorizontal = 1;
  uint8_t enableCrHorizontal = 1;
  uint8_t cbLeft = 1;  // 0: to the right
  uint8_t crLeft = 1;
  uint8_t enableCbVertical = 0;
  uint8_t enableCrVertical = 0;
  uint8_t cbUp = 1;  // 0: down
  uint8_t crUp = 1;
};
#pragma pack(pop)

}  // namespace cshift
