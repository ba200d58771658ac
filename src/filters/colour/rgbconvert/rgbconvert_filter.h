#pragma once

#include <cstdint>
#include <vector>

#include "filters/colour/rgbconvert/kernels/kernels.h"
#include "filters/colour/rgbconvert/rgbconvert_params.h"
#include "filters/colour/rgbconvert/rgbconvert_tables.h"
#include "frame/aligned_bytes.h"
#include "frame/cpu.h"
#include "frame/plan_slices.h"
#include "frame/script_arguments.h"
#include "threadpool/pooled_filter.h"

namespace rgbconv {

enum class RGBConvertSourceKind : uint8_t { Rgb = 0, Planar444 = 1, Planar422 = 2, Planar420 = 3 };

// The matrix and output codes are bytes: a script value keeps its low byte.
// A byte outside the known codes keeps the setting it would replace: an
// unknown matrix has no coefficients and an unknown output no conversion to
// write the destination with.
inline constexpr scriptargs::Argument<RGBConvertParams> kRGBConvertArguments[] = {
    scriptargs::Checked<&RGBConvertParams::matrix>(
        "matrix",
        [](RGBConvertParams& p, int32_t v) {
          if (static_cast<uint8_t>(v) < colour::kColorMatrixCount) p.matrix = static_cast<uint8_t>(v);
        }),
    scriptargs::Switch<&RGBConvertParams::fullRange>("full range"),
    scriptargs::Checked<&RGBConvertParams::output>(
        "output",
        [](RGBConvertParams& p, int32_t v) {
          if (static_cast<uint8_t>(v) < RGBConvertOutput::Count) p.output = static_cast<uint8_t>(v);
        }),
    scriptargs::Switch<&RGBConvertParams::autoDetect>("autodetect"),
    scriptargs::Switch<&RGBConvertParams::mt>("MT"),
};

class RGBConvertFilter final : public PooledFilter<RGBConvertFilter> {
 public:
  RGBConvertFilter() = default;
  RGBConvertFilter(const RGBConvertFilter& other);
  ~RGBConvertFilter() override;

  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  void End() override;
  KEVRA_FILTER_SETTINGS(kRGBConvertArguments);

  static void RunJob(ThreadJob* job);

  RGBConvertParams& Params() { return params_; }
  uint8_t BandCount() const { return bands_.count; }
  // The conversion tables for the settings and the depth of the last Start
  // (8 before any); the dialog rebuilds them on a live change.
  void BuildTables();

 private:
  // A conversion, run band by band: the YCbCr to RGB ones up-sample a row's
  // chroma into the band's scratch rows and convert from there, the RGB to
  // YCbCr ones convert a pair of rows into them and down-sample from there,
  // so the frame is read and written once.
  enum Stage : uint8_t { kNone = 0, kRgbTo444, kRgbToYuy2, kRgbTo422, kRgbTo420, k444ToRgb, k422ToRgb, k420ToRgb };

  void FreePlanes();
  void RunBand(int band) const;
  bool Deep() const { return depth_ > 8; }
  // Luma rows first .. end - 1 of band k; every band but the last has an even
  // number of rows.
  void BandRows(int k, int32_t& first, int32_t& end) const;

  RGBConvertParams params_{};
  CpuCaps caps_{};
  uint8_t depth_ = 8;
  ImageDescription desc_;
  RGBConvertSourceKind kind_ = RGBConvertSourceKind::Rgb;
  // The output the destination was negotiated for: a dialog or script change
  // takes effect only when the chain restarts.
  uint8_t output_ = RGBConvertOutput::Yv24;
  bool colorInfo_ = false;
  bool started_ = false;

  rgbconv::ConversionTables tables_;
  rgbconv::ChromaKernels chroma_{};
  rgbconv::ConvertKernels convert_{};

  // Each band's chroma scratch rows: two full-width rows of Cb and of Cr,
  // then two half-width rows of each.
  AlignedBytes scratch_;
  int64_t fullPitch_ = 0, halfPitch_ = 0, bandScratch_ = 0;

  BandPlan bands_{1, 0, 0};
  Stage stage_ = kNone;
};

}  // namespace rgbconv
