#pragma once

#include <cstdint>
#include <vector>

#include "filters/colour/rgbconvert/kernels/kernels.h"
#include "filters/colour/rgbconvert/rgbconvert_params.h"
#include "frame/aligned_bytes.h"
#include "frame/cpu.h"
#include "frame/plan_slices.h"
#include "threadpool/pooled_filter.h"

enum class RGBConvertSourceKind : uint8_t { Rgb = 0, Planar444 = 1, Planar422 = 2, Planar420 = 3 };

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
  KEVRA_FILTER_SETTINGS("0iiiii");

  static void RunJob(ThreadJob* job);

  RGBConvertParams& Params() { return params_; }
  // The conversion tables for the settings and the depth of the last Start
  // (8 before any); the dialog rebuilds them on a live change.
  void BuildTables();

 private:
  // One step of a conversion, run band by band.
  enum Stage : uint8_t {
    kNone = 0, kRgbTo444, kRgbToYuy2, k444ToRgb, kUp422To444, kUp420To422, kDown444To422, kDown422To420,
  };
  // The planes a step reads and writes, row 0 of the frame.
  struct StagePlanes {
    uint8_t* src[3];
    int64_t srcPitch[3];
    uint8_t* dst[3];
    int64_t dstPitch[3];
  };

  void FreePlanes();
  void RunStage(Stage stage, const StagePlanes& planes);
  void RunBand(int band) const;
  bool Deep() const { return depth_ > 8; }
  // Rows first .. end - 1 of band k on a plane of the luma height, or of half
  // of it (rounded up at the bottom).
  void BandRows(int k, bool half, int32_t& first, int32_t& end) const;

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

  std::vector<int16_t> tables8_;
  std::vector<uint64_t> packed8_;
  std::vector<int32_t> tablesDeep_;
  rgbconv::Constants constants_{};
  rgbconv::ChromaKernels chroma_{};

  // Intermediate chroma planes: full-width Cb, Cr; half-width Cb, Cr.
  AlignedBytes planes_[4];
  int64_t fullPitch_ = 0, halfPitch_ = 0;

  BandPlan bands_{1, 0, 0};
  Stage stage_ = kNone;
  StagePlanes stagePlanes_{};
};
