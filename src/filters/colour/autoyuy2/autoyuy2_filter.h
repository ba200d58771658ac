#pragma once

#include <cstdint>
#include <memory>

#include "filters/colour/autoyuy2/autoyuy2_params.h"
#include "frame/cpu.h"
#include "frame/filter_base.h"
#include "frame/kernels/upsample420/upsample420.h"
#include "frame/plan_slices.h"
#include "frame/script_arguments.h"
#include "threadpool/pooled_filter.h"

namespace autoyuy2 {

// The codes are bytes: a script value keeps its low byte, and a byte past the
// last code keeps the setting.
// The low 8 bits of each number. An output format or a mode outside its range
// would leave frames unconverted: such a value keeps the setting as it was.
inline constexpr scriptargs::Argument<AutoYUY2Params> kAutoYUY2Arguments[] = {
    scriptargs::Checked<&AutoYUY2Params::outputFormat>(
        "output format",
        [](AutoYUY2Params& p, int32_t v) {
          if (static_cast<uint8_t>(v) <= AutoYUY2Output::Last) p.outputFormat = static_cast<uint8_t>(v);
        }),
    scriptargs::Checked<&AutoYUY2Params::convertMode>(
        "convert mode",
        [](AutoYUY2Params& p, int32_t v) {
          if (static_cast<uint8_t>(v) <= AutoYUY2Mode::Last) p.convertMode = static_cast<uint8_t>(v);
        }),
    scriptargs::Integer<&AutoYUY2Params::threshold>("threshold"),
    scriptargs::Switch<&AutoYUY2Params::mt>("MT"),
};

class AutoYUY2Filter final : public PooledFilter<AutoYUY2Filter> {
 public:
  AutoYUY2Filter() = default;
  // A copy takes the settings and CPU levels; its tables, rows and plan are made by its own Start.
  AutoYUY2Filter(const AutoYUY2Filter& other);
  ~AutoYUY2Filter() override;

  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  void End() override;
  KEVRA_FILTER_SETTINGS(kAutoYUY2Arguments);
  // Band k of the frame being run.
  static void RunJob(ThreadJob* job);
  // The band count the last Start planned.
  uint8_t BandCount() const { return bands_; }

  AutoYUY2Params params_;

 private:
  struct Slice : SliceRecord {
    upsample420::Band band;  // the frame's planes, written by every Run
  };

  void FreeBuffers();

  ImageDescription desc_;
  CpuCaps caps_;
  bool colorInfo_ = false;
  std::unique_ptr<uint16_t[]> weights8_;
  std::unique_ptr<uint32_t[]> weightsDeep_;
  std::unique_ptr<uint8_t[]> combBytes_;  // every band's comb rows, one block
  uint8_t* comb_[kMaxSlices][2][3] = {};   // band k's Cb and Cr comb rows
  Slice slices_[kMaxSlices] = {};
  uint8_t bands_ = 1;
  // What Start prepared for: a script may change the settings before the next Start.
  bool started_ = false;
  upsample420::Mode mode_ = upsample420::Mode::Progressive;
  upsample420::Output output_ = upsample420::Output::Planar;
  bool deep_ = false;  // 16-bit samples
  // For the frame being run.
  upsample420::UpsampleParams work_{};
};

}  // namespace autoyuy2
