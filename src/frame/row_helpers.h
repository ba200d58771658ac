// Row copies shared by the filters, and the fraction approximation of frame rates.
#pragma once

#include <cstdint>

#include "frame/image_description.h"
#include "platform/plugin_api.h"

// In the order of the row kernels: source and its pitch, destination and its
// pitch, then row bytes and rows. Plane pointers address row 0; a negative
// pitch walks the rows bottom-up.
void CopyPlane(const void* source, int64_t sourcePitch, void* destination, int64_t destinationPitch, int32_t rowBytes,
               int32_t rows);
// Both fields step by the source pitch.
void WeaveFields(const void* fieldA, const void* fieldB, int64_t sourcePitch, void* destination,
                 int64_t destinationPitch, int32_t rowBytes, int32_t fieldRows);
void CopyField(const void* source, int64_t sourcePitch, void* destination, int64_t destinationPitch, int32_t rowBytes,
               int32_t fieldRows);

// The first three planes of a frame, each with the pitch of that frame and the
// row bytes and rows of the image that describes it (0 for an absent plane).
struct FramePlaneView {
  uint8_t* plane[3];
  int64_t pitch[3];
  int32_t rowBytes[3];
  int32_t rows[3];
};

// The one way a filter reaches a frame's planes: the frame's pointers and
// pitches, the sizes of the description's side.
inline FramePlaneView ViewOf(const HostFrame& frame, const ImageSide& side) {
  return {{static_cast<uint8_t*>(frame.planes->data[0]), static_cast<uint8_t*>(frame.planes->data[1]),
           static_cast<uint8_t*>(frame.planes->data[2])},
          {frame.layout->pitch, frame.layout->pitch2, frame.layout->pitch3},
          {side.rowBytes[0], side.rowBytes[1], side.rowBytes[2]},
          {side.height[0], side.height[1], side.height[2]}};
}

struct Fraction {
  uint32_t numerator;
  uint32_t denominator;
  bool operator==(const Fraction&) const = default;
};

Fraction ApproximateFraction(uint64_t a, uint64_t b);
