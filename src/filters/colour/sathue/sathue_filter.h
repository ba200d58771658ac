#pragma once

#include <memory>

#include "filters/colour/sathue/kernels/kernels.h"
#include "filters/colour/sathue/sathue_params.h"
#include "frame/cpu.h"
#include "frame/plan_slices.h"
#include "frame/script_arguments.h"
#include "threadpool/pooled_filter.h"

namespace sathue {

// The dialog's bounds hold for a script too (and saturation and contrast are
// bounded above, where the tables would leave 16 bits); range mode and matrix
// are limited to the codes that name something.
inline constexpr scriptargs::Argument<SatHueBrightContrParams> kSatHueArguments[] = {
    scriptargs::Checked<&SatHueBrightContrParams::saturation>(
        "saturation", [](SatHueBrightContrParams& p, int32_t v) { p.saturation = BoundPercent(v); }),
    scriptargs::Checked<&SatHueBrightContrParams::hue>(
        "hue", [](SatHueBrightContrParams& p, int32_t v) { p.hue = BoundHue(v); }),
    scriptargs::Checked<&SatHueBrightContrParams::brightness>(
        "brightness", [](SatHueBrightContrParams& p, int32_t v) { p.brightness = BoundBrightness(v); }),
    scriptargs::Checked<&SatHueBrightContrParams::contrast>(
        "contrast", [](SatHueBrightContrParams& p, int32_t v) { p.contrast = BoundPercent(v); }),
    scriptargs::Switch<&SatHueBrightContrParams::blackWhite>("black and white"),
    scriptargs::Switch<&SatHueBrightContrParams::fullRange>("full range"),
    scriptargs::Checked<&SatHueBrightContrParams::rangeMode>(
        "range mode",
        [](SatHueBrightContrParams& p, int32_t v) {
          p.rangeMode = static_cast<uint8_t>(ClampSetting(v, 0, SatHueLimits::MaxRangeMode));
        }),
    scriptargs::Checked<&SatHueBrightContrParams::matrix>(
        "matrix",
        [](SatHueBrightContrParams& p, int32_t v) {
          p.matrix = static_cast<uint8_t>(ClampSetting(v, 0, SatHueLimits::MaxMatrix));
        }),
    scriptargs::Switch<&SatHueBrightContrParams::mt>("MT"),
    scriptargs::Switch<&SatHueBrightContrParams::automatic>("automatic"),
};

class SatHueBrightContrFilter final : public PooledFilter<SatHueBrightContrFilter> {
 public:
  SatHueBrightContrFilter();
  // A copy takes the settings and CPU levels; its tables are made by its own Start.
  SatHueBrightContrFilter(const SatHueBrightContrFilter& other);
  ~SatHueBrightContrFilter() override;

  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  KEVRA_FILTER_SETTINGS(kSatHueArguments);
  static void RunJob(ThreadJob* job);

  // The tables for the settings as they stand, for a live dialog change; only
  // once a Start has described the source.
  void RebuildTables();
  // The band count the last Start planned.
  uint8_t Bands() const { return bands_; }

  alignas(8) SatHueBrightContrParams params_;  // its fields at their natural alignment

 private:
  // Job codes: one per pass.
  enum Pass : uint8_t {
    kNone = 0, kYuyv = 1, kUyvy = 2, kRgb = 3, kYuyvGrey = 4, kUyvyGrey = 5, kRgbGrey = 6,
    kLuma = 7, kCb = 8, kCr = 9, kHue = 10,
    kFrame = 11,  // every pass of the frame on the band, in order: each band reads and writes only its own rows
  };
  SatHueSettings Resolved() const;
  bool RangeConversion() const { return params_.fullRange && params_.rangeMode != SatHueRange::InputOutput; }
  void RunBand(uint8_t code, int band) const;

  ImageDescription image_;
  CpuCaps caps_{};
  SatHueKernels kernels_{};
  std::unique_ptr<SatHueTables> tables_;
  bool started_ = false;
  bool tablesCurrent_ = false;  // the tables hold the settings that Run applies
  SliceRecord slices_[kMaxSlices] = {};
  uint8_t bands_ = 1;
  // The planes of the running frame (in place) and its passes.
  uint8_t* plane_[3] = {};
  int64_t pitch_[3] = {};
  uint8_t frameCodes_[3] = {};
  uint8_t frameCodeCount_ = 0;
};

}  // namespace sathue
