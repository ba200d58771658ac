#pragma once

#include "filters/spatial/median/kernels/kernels.h"
#include "filters/spatial/median/median_params.h"
#include "frame/aligned_bytes.h"
#include "frame/cpu.h"
#include "frame/filter_base.h"
#include "frame/kernels/packed422/packed422.h"
#include "frame/plan_slices.h"
#include "frame/script_arguments.h"
#include "threadpool/pooled_filter.h"

namespace median {

// Radii as given; thresholds and the window as their low byte; switches as 0 or 1.
inline constexpr scriptargs::Argument<MedianParams> kMedianArguments[] = {
    scriptargs::Integer<&MedianParams::radius, 0>("radius Y"),
    scriptargs::Integer<&MedianParams::radius, 1>("radius Cb"),
    scriptargs::Integer<&MedianParams::radius, 2>("radius Cr"),
    scriptargs::Integer<&MedianParams::threshold, 0>("threshold Y"),
    scriptargs::Integer<&MedianParams::threshold, 1>("threshold Cb"),
    scriptargs::Integer<&MedianParams::threshold, 2>("threshold Cr"),
    scriptargs::Switch<&MedianParams::test>("test"),
    scriptargs::Integer<&MedianParams::window>("window"),
    scriptargs::Switch<&MedianParams::interlace>("interlace"),
    scriptargs::Switch<&MedianParams::disable, 0>("disable Y"),
    scriptargs::Switch<&MedianParams::disable, 1>("disable Cb"),
    scriptargs::Switch<&MedianParams::disable, 2>("disable Cr"),
    scriptargs::Switch<&MedianParams::mt>("MT"),
};

class MedianFilter final : public PooledFilter<MedianFilter> {
 public:
  MedianFilter() = default;
  // A copy takes the settings and CPU levels; its buffers and plan are made by its own Start.
  MedianFilter(const MedianFilter& other);
  ~MedianFilter() override;

  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  void End() override;
  KEVRA_FILTER_SETTINGS(kMedianArguments);
  // Band k of the pass its job code names.
  static void RunJob(ThreadJob* job);

  const MedianParams& Params() const { return params_; }
  // The band count the last Start planned.
  uint8_t ThreadsUsed() const { return threadsUsed_; }

 private:
  // Job codes: 1 to 6 filter every plane of a band with the window (1 square,
  // 2 horizontal, 3 vertical; plus 3 in test mode); the others copy every plane,
  // or split or merge a band's rows of a packed frame.
  static constexpr uint8_t kCopyCode = 7;
  static constexpr uint8_t kSplitCode = 8;
  static constexpr uint8_t kMergeCode = 9;

  struct MedianSlice : SliceRecord {
    // The band's rows of each plane and field: any height, the last band
    // reaching the last row of each.
    int32_t first[3][2];
    int32_t end[3][2];
    // Its rows of a packed frame for the split and the merge.
    int32_t frameFirst, frameEnd;
  };

  // Where one plane is read and written in the running frame.
  struct PlanePass {
    const uint8_t* src;
    uint8_t* dst;
    int64_t srcPitch;
    int64_t dstPitch;
  };

  void FreeBuffers();
  void PlanRows();
  void FilterBand(int band, uint8_t code) const;
  void SplitBand(int band) const;
  void MergeBand(int band) const;

  ImageDescription desc_;
  CpuCaps caps_;
  const median::Kernels* kernels_ = nullptr;
  packed422::SplitMerge packed422_{};
  bool started_ = false;
  bool packed_ = false;
  bool rgb_ = false;
  int32_t lumaOffset_ = 0;  // packed 4:2:2: 0 YUYV, 1 UYVY
  int planeCount_ = 0;
  int32_t planeWidth_[3] = {};
  int32_t planeHeight_[3] = {};
  int32_t radius_[3] = {};  // the radius each plane is filtered with
  uint8_t fields_ = 1;      // 2 in interlace mode
  // Packed frames: the planes split out of the frame and the filtered ones merged back.
  AlignedBytes sourcePlanes_[3];
  AlignedBytes destinationPlanes_[3];
  int64_t planePitch_[3] = {};
  AlignedBytes scratch_[kMaxSlices];
  MedianSlice slices_[kMaxSlices] = {};
  uint8_t threadsUsed_ = 1;
  // What the bands of the running frame work on, written before the jobs start.
  PlanePass passes_[3] = {};
  const uint8_t* frameSrc_ = nullptr;
  uint8_t* frameDst_ = nullptr;
  int64_t frameSrcPitch_ = 0;
  int64_t frameDstPitch_ = 0;
  MedianParams params_;
};

}  // namespace median
