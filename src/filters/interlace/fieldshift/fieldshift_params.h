#pragma once

#include <cstdint>

namespace fieldshift {

#pragma pack(push, 1)
struct FieldShiftParams {
  uint8_t mode = 1;      // field pairing, 1 to 4
  uint8_t fileMode = 0;  // 1: the pairing comes per frame from the range file
  char path[1024] = {};
};
#pragma pack(pop)

// The pairings of a field of the previous frame with a field of the current one.
namespace FieldShiftMode {
inline constexpr uint8_t TopTop = 1;        // even rows of n-1, odd rows of n
inline constexpr uint8_t BottomBottom = 2;  // even rows of n, odd rows of n-1
inline constexpr uint8_t BottomTop = 3;     // odd rows of n-1, odd rows of n
inline constexpr uint8_t TopBottom = 4;     // even rows of n, even rows of n-1
}  // namespace FieldShiftMode

}  // namespace fieldshift
