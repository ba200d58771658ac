#pragma once

#include <cstdint>

namespace removeframes {

#pragma pack(push, 1)
struct RemoveFramesParams {
  int32_t offset = 3;   // position in the period of the first dropped frame
  int32_t removed = 1;  // frames dropped per period
  int32_t period = 5;
};
#pragma pack(pop)
static_assert(sizeof(RemoveFramesParams) == 12);

}  // namespace removeframes
