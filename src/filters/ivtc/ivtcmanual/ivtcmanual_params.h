#pragma once

#include <cstdint>

namespace ivtcmanual {

#pragma pack(push, 1)
struct IVTCManualParams {
  uint8_t inversePolarity = 0;  // 1 swaps the field order of every woven frame
  uint8_t outputMode = 1;       // 1 progressive; any other value a stable telecine
  char path[1024] = {};         // the range file
};
#pragma pack(pop)

namespace IVTCManualOutput {
inline constexpr uint8_t Progressive = 1;
inline constexpr uint8_t StableTelecine = 2;
}  // namespace IVTCManualOutput

}  // namespace ivtcmanual
