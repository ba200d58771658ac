#pragma once

#include "filters/spatial/chromashift/chromashift_params.h"
#include "filters/spatial/chromashift/kernels/kernels.h"
#include "frame/aligned_bytes.h"
#include "frame/cpu.h"
#include "frame/filter_base.h"
#include "frame/plan_slices.h"
#include "frame/row_helpers.h"
#include "frame/script_arguments.h"
#include "threadpool/pooled_filter.h"

namespace cshift {

inline constexpr scriptargs::Argument<ChromaShiftParams> kChromaShiftArguments[] = {
    scriptargs::Switch<&ChromaShiftParams::enableCbHorizontal>("Cb across"),
    scriptargs::Switch<&ChromaShiftParams::cbLeft>("Cb left"),
    scriptargs::Integer<&ChromaShiftParams::cbHorizontal>("Cb pixels"),
    scriptargs::Switch<&ChromaShiftParams::enableCrHorizontal>("Cr across"),
    scriptargs::Switch<&ChromaShiftParams::crLeft>("Cr left"),
    scriptargs::Integer<&ChromaShiftParams::crHorizontal>("Cr pixels"),
    scriptargs::Switch<&ChromaShiftParams::enableCbVertical>("Cb vertical"),
    scriptargs::Switch<&ChromaShiftParams::cbUp>("Cb up"),
    scriptargs::Integer<&ChromaShiftParams::cbVertical>("Cb rows"),
    scriptargs::Switch<&ChromaShiftParams::enableCrVertical>("Cr vertical"),
    scriptargs::Switch<&ChromaShiftParams::crUp>("Cr up"),
    scriptargs::Integer<&ChromaShiftParams::crVertical>("Cr rows"),
};

class ChromaShiftFilter final : public PooledFilter<ChromaShiftFilter> {
 public:
  ChromaShiftFilter() = default;
  // A copy takes all but the work planes and band rows, which its own Start makes.
  ChromaShiftFilter(const ChromaShiftFilter& other);

  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  void End() override;
  KEVRA_FILTER_SETTINGS(kChromaShiftArguments);
  static void RunJob(ThreadJob* job);
  // The band count the last Start planned.
  uint8_t BandCount() const { return bands_; }

 private:
  // Job codes: one per pass of an XRGB frame.
  enum Pass : uint8_t { kNone = 0, kAcross = 1, kUnpack = 2, kPackMoved = 3 };
  void RunXrgb(const FramePlaneView& src, const FramePlaneView& dst, int32_t h);
  void RunXrgbBand(uint8_t code, int band) const;
  void RunPacked(const FramePlaneView& src, const FramePlaneView& dst, int32_t w, int32_t h);
  void FreeWork();

  ImageDescription image_;
  // Y, Cb and Cr work planes of the XRGB and packed formats.
  AlignedBytes work_[3];
  int64_t workPitch_[3] = {};
  // One packed row between margins, for moves across alone.
  AlignedBytes line_;
  // Each XRGB band's own Y, Cb and Cr rows, three times the width each.
  AlignedBytes bandRows_;
  int64_t bandRowPitch_ = 0;
  SliceRecord slices_[kMaxSlices] = {};
  uint8_t bands_ = 1;
  // The frame a run works on, for its bands.
  const uint8_t* runSrc_ = nullptr;
  uint8_t* runDst_ = nullptr;
  int64_t runSrcPitch_ = 0, runDstPitch_ = 0;
  cshift::XrgbBand runBand_{};
  cshift::ConversionTables tables_{};
  CpuCaps caps_{};
  bool started_ = false;
  alignas(8) ChromaShiftParams params_{};  // its fields at their natural alignment
};

}  // namespace cshift
