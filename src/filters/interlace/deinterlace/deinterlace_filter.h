#pragma once

#include "filters/interlace/deinterlace/deinterlace_params.h"
#include "filters/interlace/deinterlace/kernels/kernels.h"
#include "frame/aligned_bytes.h"
#include "frame/cpu.h"
#include "frame/frame_range_file.h"
#include "frame/plan_slices.h"
#include "frame/row_helpers.h"
#include "frame/script_arguments.h"
#include "threadpool/pooled_filter.h"

namespace deint {

// The longest escaped path the script call carries (a doubled backslash may pass it by one).
inline constexpr size_t kEscapedPathLimit = 1198;

inline constexpr scriptargs::Argument<DeinterlaceParams> kDeinterlaceArguments[] = {
    scriptargs::Integer<&DeinterlaceParams::mode>("mode"),
    scriptargs::Switch<&DeinterlaceParams::fileMode>("file_mode"),
    scriptargs::Switch<&DeinterlaceParams::mt>("threads"),
    scriptargs::Text<&DeinterlaceParams::path>("range_file", kEscapedPathLimit),
};

class DeinterlaceFilter final : public PooledFilter<DeinterlaceFilter> {
 public:
  DeinterlaceFilter() = default;
  // A copy takes the settings and CPU levels; its table, buffers and plan are made by its own Start.
  DeinterlaceFilter(const DeinterlaceFilter& other);
  ~DeinterlaceFilter() override;

  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  void End() override;
  KEVRA_FILTER_SETTINGS(kDeinterlaceArguments);
  // Band k of the pass its job code names.
  static void RunJob(ThreadJob* job);
  // The band count the last Start planned.
  uint8_t ThreadsUsed() const { return threadsUsed_; }

  DeinterlaceParams params_;

  // What one pass over one plane works on, for the frame being run.
  struct PlanePass {
    const uint8_t* src;
    uint8_t* dst;
    int64_t srcPitch;
    int64_t dstPitch;
    int32_t rows;      // the plane's height
    int32_t rowBytes;
    int32_t count;     // for the chosen kernels
    uint8_t* line[2];  // the plane's line buffers
    bool separate;
  };

 private:
  void FreeBuffers();
  int PlaneCount() const;
  // The threads a frame of the described source may use: a pass over it
  // memory bounds, so one unless the frame is large enough to pay for waking workers.
  uint8_t FrameThreads() const;
  // One band of one plane in the mode; rows first..end of that plane.
  void RunBand(const PlanePass& pass, uint8_t mode, int32_t first, int32_t end) const;
  void RunPlanes(uint8_t mode, const HostFrame& src, const HostFrame& dst, bool separate, bool banded);
  FramePlaneView SavedFrame() const;
  void CopyFrame(const FramePlaneView& from, const FramePlaneView& to) const;

  ImageDescription desc_;
  AlignedBytes saved_[3];
  int64_t savedPitch_[3] = {};
  bool savedValid_ = false;  // something was saved since Start
  AlignedBytes lines_[3][2];
  FrameRangeTable ranges_;
  CpuCaps caps_;
  RowLayout layout_ = RowLayout::Plane;
  deint::RowKernels kernels_{};
  bool started_ = false;
  // The file mode Start prepared for (its table, saved frame and one band); a
  // script may change the settings before the next Start.
  bool fileMode_ = false;
  SliceRecord slices_[kMaxSlices] = {};
  uint8_t threadsUsed_ = 1;
  // What the bands of the running frame work on, written before the jobs start.
  PlanePass passes_[3] = {};
  uint8_t passMode_ = 0;
};

}  // namespace deint
