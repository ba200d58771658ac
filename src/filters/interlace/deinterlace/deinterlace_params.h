#pragma once

#include <cstdint>

namespace deint {

namespace DeinterlaceMode {
inline constexpr uint8_t Repeat = 0;       // range files only: the saved frame again
inline constexpr uint8_t Bilinear = 1;     // each row averaged with the next
inline constexpr uint8_t Trilinear = 2;    // [1 2 1] vertical blend
inline constexpr uint8_t DropTop = 3;      // even rows rebuilt from the odd rows
inline constexpr uint8_t DropBottom = 4;   // odd rows rebuilt from the even rows
}  // namespace DeinterlaceMode

#pragma pack(push, 1)
struct DeinterlaceParams {
  uint8_t mode = DeinterlaceMode::Bilinear;
  uint8_t discardedField = 1;  // 0 top, 1 bottom: the dialog's choice between modes 3 and 4
  uint8_t fileMode = 0;
  char path[1024] = {};
  uint8_t mt = 1;
};
#pragma pack(pop)
static_assert(sizeof(DeinterlaceParams) == 1028);

}  // namespace deint
