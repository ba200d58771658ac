/*
 * Declares the filter and the script argument that sets its phase. Init records the CPU levels and
 * Start fills the tables; the two const correction methods only read these, together with the
 * phase, while Run works through a frame.
 */
#pragma once

#include "filters/interlace/crossconversion/crossconversion_params.h"
#include "filters/interlace/crossconversion/kernels/kernels.h"
#include "frame/cpu.h"
#include "frame/filter_base.h"
#include "frame/script_arguments.h"

namespace ccc {

// The phase is a byte: a script value keeps its low byte, clamped to the last phase.
inline constexpr scriptargs::Argument<CrossConversionCorrectionParams> kCrossConversionArguments[] = {
    scriptargs::Checked<&CrossConversionCorrectionParams::phase>(
        "phase",
        [](CrossConversionCorrectionParams& p, int32_t v) {
          // The cast comes before the limit, so 261 gives 5, 256 gives 0, and -1 becomes 255 and
          // then 5.
          const auto phase = static_cast<uint8_t>(v);
          p.phase = phase > kMaxCrossConversionPhase ? kMaxCrossConversionPhase : phase;
        }),
};

class CrossConversionCorrectionFilter final : public FilterImpl<CrossConversionCorrectionFilter> {
 public:
  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  KEVRA_FILTER_SETTINGS(kCrossConversionArguments);

  const CrossConversionCorrectionParams& Params() const { return params_; }

 private:
  void CorrectLuma(const uint8_t* src, uint8_t* dst, int64_t srcPitch, int64_t dstPitch, int32_t width,
                   int32_t rows, bool fullRange) const;
  // Here the width is in pairs of pixels, four bytes each, not in pixels as for CorrectLuma.
  void CorrectPacked(const uint8_t* src, uint8_t* dst, int64_t srcPitch, int64_t dstPitch, int32_t pairs,
                     int32_t rows, bool fullRange, int32_t lumaOffset) const;

  ImageDescription image_;
  CrossConversionTables tables_{};
  CpuCaps caps_{};
  bool started_ = false;
  CrossConversionCorrectionParams params_{};
};

}  // namespace ccc
