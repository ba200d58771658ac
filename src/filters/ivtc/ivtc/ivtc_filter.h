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

  // --- The history Run keeps, and the plans of the current group.

  // The source frames of the running Run by slot: frames f - 2 to f + 2, f + 6
  // (twice) and f + 7 of source frame f; at source frame 0, frames 0 to 7.
  const HostFrame* Slot(int s) const { return slots_[s]; }
  // Whether the automatic plan words are those of the running frame's group,
  // made from a history that holds every frame they name. Until the history is
  // whole again after a seek, a first Run past frame 0 or a short source
  // array, it does not, and the frame passes as it is.
  bool PlanValid() const { return planValid_; }
  // Whether the manual words are those of the running frame's group, at its
  // position (in manual mode always, once Run has begun).
  bool ManualPlanValid() const;
  // Whether the running frame lies in a manual range (manual mode only).
  bool InManualRange() const { return inManualRange_; }
  // The image the measurements of history entry k read (the RGB32 copy, or
  // the HD copy in HD mode; RGB32 sources are measured in the frame itself).
  const AnalysisImage& AnalysedImage(int k) const { return analysed_[k]; }

  // --- What Start decided.
  uint8_t ThreadsUsed() const { return rounds_.ThreadsUsed(); }
  uint8_t AnalysisBands() const { return rounds_.AnalysisBands(); }
  bool HdMode() const { return hdMode_; }
  const CpuCaps& Caps() const { return caps_; }
  IVTCHistoryEntry& Entry(int k) { return history_[k]; }
  const IVTCHistoryRings& Rings() const { return rings_; }
  const IVTCPlanState& Plan() const { return plan_; }
  const IVTCManualPlanState& ManualPlan() const { return manualPlan_; }
  uint8_t* const* ManualImages() const { return manualImages_; }
  const FrameRangeTable& ManualRanges() const { return ranges_; }
  bool SeparateOutput() const { return separateOutput_; }

  static constexpr int kHistory = ivtc::Analysis::kHistory;

 private:
  void FreeBuffers();
  void AllocateBuffers(uint8_t linesRemoved);
  void StartOutput();
  void ResetState();
  void ResetRings();
  void ResetPlans();
  void ClearEntry(int k);

  // The history and plan steps of Run.
  bool TakeSlots(const HostActivation& act);
  void Analyse();
  void StartHistory();
  void RestartHistory();
  void AdvanceHistory();
  void AddFrame(const HostFrame& frame, int entry, const HostFrame* earlierFrame, int earlierEntry,
                bool earlierIsFirst);
  void ExamineNext(int64_t frame);
  // Whether the history holds what the flags of frame `frame` read before it.
  bool WholeBefore(int64_t frame) const;
  void PlanAutomatic();
  void PlanManual();
  void WriteCurrentFrame(const HostFrame& current);
  void FinishRun();

  ImageDescription desc_;
  CpuCaps caps_;
  bool separateOutput_ = false;
  bool started_ = false;
  bool hdMode_ = false;

  ivtc::Rounds rounds_;
  ivtc::Analysis analysis_{rounds_};
  ivtc::Deinterlacing deinterlacing_{rounds_, analysis_};

  ivtc::OutputStage output_;

  IVTCHistoryEntry history_[kHistory];
  AnalysisImage analysed_[kHistory] = {};
  const HostFrame* slots_[8] = {};
  int64_t frame_ = 0;        // source frame of the running Run
  int64_t lastFrame_ = -1;   // of the last Run that analysed; -1: none
  int64_t chainStart_ = 0;   // first frame of the unbroken run of frames the history holds
  bool historyLive_ = false; // the history follows the Runs
  bool planValid_ = false;
  int64_t manualGroup_ = -1; // first frame of the group the manual words are for
  bool inManualRange_ = false;
  IVTCHistoryRings rings_{};
  IVTCPlanState plan_{};
  FrameRangeTable ranges_;  // manual mode's
  IVTCManualPlanState manualPlan_{};
  uint8_t* manualImages_[kHistory] = {};
};
