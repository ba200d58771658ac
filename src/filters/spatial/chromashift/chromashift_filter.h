#pragma once

#include "filters/spatial/chromashift/chromashift_params.h"
#include "filters/spatial/chromashift/kernels/kernels.h"
#include "frame/aligned_bytes.h"
#include "frame/cpu.h"
#include "frame/filter_base.h"
#include "frame/row_helpers.h"

class ChromaShiftFilter final : public FilterImpl<ChromaShiftFilter> {
 public:
  ChromaShiftFilter() = default;
  // A copy takes all but the work planes, which its own Start makes.
  ChromaShiftFilter(const ChromaShiftFilter& other);

  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  void End() override;
  KEVRA_FILTER_SETTINGS("0iiiiiiiiiiii");

 private:
  void RunXrgb(const FramePlaneView& src, const FramePlaneView& dst, int32_t w, int32_t h);
  void RunPacked(const FramePlaneView& src, const FramePlaneView& dst, int32_t w, int32_t h);
  void FreeWork();

  ImageDescription image_;
  // Y, Cb and Cr work planes of the XRGB and packed formats.
  AlignedBytes work_[3];
  int64_t workPitch_[3] = {};
  // One packed row between margins, for moves across alone.
  AlignedBytes line_;
  cshift::ConversionTables tables_{};
  CpuCaps caps_{};
  bool started_ = false;
  alignas(8) ChromaShiftParams params_{};  // its fields at their natural alignment
};
