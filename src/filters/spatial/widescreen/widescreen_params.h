#pragma once

#include <cstdint>

namespace widescreen {

#pragma pack(push, 1)
struct WideScreenParams {
  uint16_t top = 0;     // rows blacked out at the top
  uint16_t bottom = 0;  // rows at the bottom where only bright pixels stay
};
#pragma pack(pop)

}  // namespace widescreen
