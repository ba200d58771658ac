// IVTC: automatic inverse telecine over a look-ahead window of source frames.
//
// The filter is the shell the host sees: its analysis of each source frame
// (ivtc_analysis.h) feeds the history Run keeps, whose decision flags plan
// each group of five output frames; the output stage builds each frame from
// its plan word. Every banded pass runs in the rounds the filter holds, over
// the thread pool under one acquisition per frame.
#pragma once

#include <cstdint>

#include "filters/ivtc/ivtc/ivtc_analysis.h"
#include "filters/ivtc/ivtc/ivtc_deinterlace.h"
#include "filters/ivtc/ivtc/ivtc_history.h"
#include "filters/ivtc/ivtc/ivtc_jobs.h"
#include "filters/ivtc/ivtc/ivtc_output.h"
#include "filters/ivtc/ivtc/ivtc_rounds.h"
#include "filters/ivtc/ivtc/ivtc_params.h"
#include "filters/ivtc/ivtc/ivtc_state.h"
#include "filters/ivtc/manual_plan.h"
#include "filters/ivtc/ivtc/kernels/deinterlace/kernels.h"
#include "filters/ivtc/ivtc/kernels/kernels.h"
#include "frame/aligned_bytes.h"
#include "frame/cpu.h"
#include "frame/filter_base.h"
#include "frame/frame_range_file.h"
#include "frame/plan_slices.h"
#include "frame/script_arguments.h"
#include "threadpool/pooled_filter.h"

namespace ivtc {

// The longest escaped path the script call carries (a doubled backslash may pass it by one).
inline constexpr size_t kEscapedPathLimit = 1398;

inline constexpr scriptargs::Argument<IVTCParams> kIVTCArguments[] = {
    scriptargs::Integer<&IVTCParams::outputMode>("output mode"),
    scriptargs::Integer<&IVTCParams::telecineThreshold>("telecine threshold"),
    // Bit 0 output filtering, bit 1 luma only.
    scriptargs::Computed<IVTCParams>(
        "output filtering and Y only", [](const IVTCParams& p) { return p.outputFiltering + 2 * p.yOnly; },
        [](IVTCParams& p, int32_t v) {
          p.outputFiltering = v & 1;
          p.yOnly = (v >> 1) & 1;
        }),
    scriptargs::Integer<&IVTCParams::outputFilterThreshold>("output filter threshold"),
    scriptargs::Integer<&IVTCParams::deinterlaceThreshold>("deinterlace threshold"),
    scriptargs::Switch<&IVTCParams::invertPolarity>("invert polarity"),
    scriptargs::Integer<&IVTCParams::linesRemoved>("lines removed"),
    scriptargs::Integer<&IVTCParams::deinterlaceMode>("deinterlace mode"),
    scriptargs::Switch<&IVTCParams::disableDeinterlace>("disable deinterlace"),
    scriptargs::Switch<&IVTCParams::blendAnime>("blend anime"),
    scriptargs::Switch<&IVTCParams::trilinear>("trilinear"),
    scriptargs::Switch<&IVTCParams::disableZeroMode>("disable zero mode"),
    scriptargs::Switch<&IVTCParams::disableMapFiltering>("disable map filtering"),
    scriptargs::Switch<&IVTCParams::stableSequence>("stable sequence"),
    scriptargs::Switch<&IVTCParams::manualMode>("manual mode"),
    scriptargs::Switch<&IVTCParams::mt>("MT"),
    scriptargs::Text<&IVTCParams::path>("range file", kEscapedPathLimit),
};

class IVTCFilter final : public PooledFilter<IVTCFilter> {
 public:
  IVTCFilter();
  // A copy takes the settings and CPU levels; its history, ranges and buffers are made by its own Start.
  IVTCFilter(const IVTCFilter& other);
  ~IVTCFilter() override;

  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  void End() override;
  bool RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) override;
  KEVRA_FILTER_SETTINGS(ivtc::kIVTCArguments);
  // Band k of every pass of the round that its job code opens.
  static void RunJob(ThreadJob* job);

  IVTCParams params_;

  // One acquisition of the pool for every pass run while it lives (one frame's
  // worth); without it, or when the pool cannot be had, the passes run their
  // bands in the calling thread.
  class PoolHold {
   public:
    explicit PoolHold(IVTCFilter& filter);
    ~PoolHold();
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

   private:
    IVTCFilter& filter_;
    PoolRun run_;
  };

  // The analysis of each source frame, for the history that Run keeps.
  ivtc::Analysis& Analysis() { return analysis_; }

  // The deinterlacing of the output stage.
  ivtc::Deinterlacing& Deinterlacing() { return deinterlacing_; }

  // The output stage of Run: the destination from the plan word of the
  // current position (the manual plan's in a manual range), from the slots.
  void EmitOutput();

  // The history Run keeps, and the plans of the current group.
  ivtc::History& History() { return history_; }

  // --- What Start decided.
  uint8_t ThreadsUsed() const { return rounds_.ThreadsUsed(); }
  uint8_t AnalysisBands() const { return rounds_.AnalysisBands(); }
  bool HdMode() const { return hdMode_; }
  const CpuCaps& Caps() const { return caps_; }
  bool SeparateOutput() const { return separateOutput_; }

 private:
  void FreeBuffers();
  void AllocateBuffers(uint8_t linesRemoved);
  void StartOutput();
  void WriteCurrentFrame(const HostFrame& current);

  ImageDescription desc_;
  CpuCaps caps_;
  bool separateOutput_ = false;
  bool started_ = false;
  bool hdMode_ = false;

  ivtc::Rounds rounds_;
  ivtc::Analysis analysis_{rounds_};
  ivtc::Deinterlacing deinterlacing_{rounds_, analysis_};

  ivtc::OutputStage output_;
  ivtc::History history_{analysis_};
};

}  // namespace ivtc
