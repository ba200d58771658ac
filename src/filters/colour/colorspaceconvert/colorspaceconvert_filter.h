#pragma once

#include "filters/colour/colorspaceconvert/colorspaceconvert_params.h"
#include "filters/colour/colorspaceconvert/kernels/kernels.h"
#include "frame/cpu.h"
#include "frame/plan_slices.h"
#include "frame/script_arguments.h"
#include "threadpool/pooled_filter.h"

namespace csc {

// The codes are bytes: a script value keeps its low byte (261 is 5, the
// automatic input), and a byte past the matrices keeps the setting.
// A matrix code outside the settings' range would give the tables weights of
// no matrix: such a code leaves the setting as it was.
inline constexpr scriptargs::Argument<ColorSpaceConvertParams> kColorSpaceConvertArguments[] = {
    scriptargs::Checked<&ColorSpaceConvertParams::inputMatrix>(
        "input",
        [](ColorSpaceConvertParams& p, int32_t v) {
          if (static_cast<uint8_t>(v) <= kAutoMatrix) p.inputMatrix = static_cast<uint8_t>(v);
        }),
    scriptargs::Checked<&ColorSpaceConvertParams::outputMatrix>(
        "output",
        [](ColorSpaceConvertParams& p, int32_t v) {
          if (static_cast<uint8_t>(v) < colour::kColorMatrixCount) p.outputMatrix = static_cast<uint8_t>(v);
        }),
    scriptargs::Switch<&ColorSpaceConvertParams::inputFullRange>("input full"),
    scriptargs::Switch<&ColorSpaceConvertParams::outputFullRange>("output full"),
    scriptargs::Switch<&ColorSpaceConvertParams::mt>("MT"),
};

class ColorSpaceConvertFilter final : public PooledFilter<ColorSpaceConvertFilter> {
 public:
  ColorSpaceConvertFilter() = default;
  // A copy takes the settings and CPU levels; its tables and plan are made by its own Start.
  ColorSpaceConvertFilter(const ColorSpaceConvertFilter& other);

  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  // A matrix code outside the settings' range leaves that setting as it was.
  KEVRA_FILTER_SETTINGS(kColorSpaceConvertArguments);
  // Band k of the pass its job code names.
  static void RunJob(ThreadJob* job);

  // The tables, offsets and output limits from the settings in force and, for
  // an automatic input, the source image negotiated last.
  void BuildTables();
  // The band count the last Start planned.
  uint8_t BandCount() const { return bands_; }

  ColorSpaceConvertParams params_;

 private:
  enum class Layout : uint8_t { Yuyv, Uyvy, Planar444, Planar422, Planar420 };
  struct InputSide {
    colour::ColorMatrix matrix;
    bool fullRange;
  };
  InputSide ResolvedInput() const;
  void ConvertBand(uint8_t code, const SliceRecord& band) const;

  ImageDescription desc_;
  csc::Conversion conversion_{};
  CpuCaps caps_{};
  Layout layout_ = Layout::Planar420;
  bool colorInfo_ = false;
  bool started_ = false;
  SliceRecord slices_[kMaxSlices] = {};
  uint8_t bands_ = 1;
  // What the bands of the running frame work on, written before the jobs start.
  csc::Frame420 frame_{};
  const csc::RowKernels* kernels_ = nullptr;
};

}  // namespace csc
