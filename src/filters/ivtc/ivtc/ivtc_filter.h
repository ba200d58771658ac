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
#include "threadpool/pooled_filter.h"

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
  KEVRA_FILTER_SETTINGS("0iiiiiiiiiiiiiiiis");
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
