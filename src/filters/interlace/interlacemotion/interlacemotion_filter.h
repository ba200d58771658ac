#pragma once

#include <cstdint>

#include "frame/aligned_bytes.h"
#include "frame/filter_base.h"
#include "frame/image_description.h"

namespace interlacemotion {

class InterlaceMotionFilter final : public FilterImpl<InterlaceMotionFilter> {
 public:
  InterlaceMotionFilter() = default;
  // A copy starts without a reference of its own: it allocates in its own Start.
  InterlaceMotionFilter(const InterlaceMotionFilter& other) : FilterImpl(other), description_(other.description_) {}
  ~InterlaceMotionFilter() override = default;

  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  void End() override;

  ImageDescription description_;
  AlignedBytes reference_;  // one plane-1 image, rows 64-byte rounded apart
  int64_t referencePitch_ = 0;
  int32_t counter_ = 0;  // frames run since Start
};

}  // namespace interlacemotion
