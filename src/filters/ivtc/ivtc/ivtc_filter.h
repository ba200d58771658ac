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
#include "filters/ivtc/ivtc/ivtc_jobs.h"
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

// A frame to deinterlace, plane by plane (one for the packed layouts): field A
// from the address of its first row (frame row 0), field B from that of its
// own (frame row 1), each stepping twice its pitch, and the output from its
// row 0. A and B may lie in two frames.
struct WovenFields {
  const uint8_t* a[3];
  int64_t aPitch[3];
  const uint8_t* b[3];
  int64_t bPitch[3];
  uint8_t* dst[3];
  int64_t dstPitch[3];
};

// The RGB32 analysis images of the two fields, by the same rule: the comb map
// of smart deinterlacing is built from them unless it takes the luma.
struct AnalysisFields {
  const uint8_t* a;
  int64_t aPitch;
  const uint8_t* b;
  int64_t bPitch;
};

class IVTCFilter final : public PooledFilter<IVTCFilter>, private ivtc::BandWork {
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

  // --- Deinterlacing, each operation in bands on the pool when one is held.
  // Fields as in WovenFields; widths in pixels (bytes for a plane), field
  // rows n of 2n output rows. alignedTarget: the output is one of the filter's
  // own buffers, which permits the 16-byte members.

  void BlendFieldsRGB32(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width, int32_t fieldRows,
                        int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear, bool alignedTarget);
  void BlendFieldsYUYV(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width, int32_t fieldRows,
                       int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear, bool lumaOnly,
                       bool alignedTarget);
  void BlendFieldsUYVY(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width, int32_t fieldRows,
                       int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear, bool lumaOnly,
                       bool alignedTarget);
  void BlendFieldsPlane(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width, int32_t fieldRows,
                        int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear, bool alignedTarget);

  // The combed parts of a frame replaced by its blend: the comb map of the
  // frame (from the RGB32 analysis fields, or with yOnly from the frame's luma),
  // filtered when mapFiltering, marks the samples taken from the blend. The
  // blend image, map and work map are the filter's scratch buffers. 4:2:0
  // chroma follows the map points of the two luma rows of its own field and
  // the two columns it covers; with yOnly it is woven unchanged.
  void SmartDeinterlaceRGB32(const WovenFields& frame, int32_t width, int32_t fieldRows, uint8_t threshold,
                             bool trilinear, bool mapFiltering);
  void SmartDeinterlaceYUYV(const WovenFields& frame, int32_t width, int32_t fieldRows, uint8_t threshold,
                            bool trilinear, bool mapFiltering, const AnalysisFields& analysis, bool yOnly);
  void SmartDeinterlaceUYVY(const WovenFields& frame, int32_t width, int32_t fieldRows, uint8_t threshold,
                            bool trilinear, bool mapFiltering, const AnalysisFields& analysis, bool yOnly);
  void SmartDeinterlacePlanar(const WovenFields& frame, int32_t width, int32_t fieldRows, uint8_t threshold,
                              bool trilinear, bool mapFiltering, const AnalysisFields& analysis, bool yOnly);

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
  // A pass of deinterlacing: each band runs, in this order, the kernels given.
  struct DeinterlacePass {
    ivtc::CombMapFn mapKernel;
    ivtc::CombMapArgs map;
    ivtc::FieldBlendFn blendKernel;
    ivtc::FieldBlendArgs blend;
    ivtc::ApplyMapFn applyKernel;
    ivtc::ApplyMapArgs apply;
  };
  DeinterlacePass& AddDeinterlacePass(uint8_t code);
  // Band k of deinterlacing pass i of the round.
  void RunBand(uint8_t code, int k, int i) override;
  void AddFieldBlend(ivtc::BlendLayout layout, const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width,
                     int32_t fieldRows, int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear,
                     bool lumaOnly, bool alignedTarget);
  void BlendFields(ivtc::BlendLayout layout, const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width,
                   int32_t fieldRows, int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear,
                   bool lumaOnly, bool alignedTarget);
  // The map of smart deinterlacing in maps_[0], filtered through maps_[1] when asked.
  void BuildCombMap(uint8_t code, ivtc::CombMapFn kernel, const ivtc::CombMapArgs& args, bool mapFiltering);
  void SmartDeinterlacePacked(bool uyvy, const WovenFields& frame, int32_t width, int32_t fieldRows,
                              uint8_t threshold, bool trilinear, bool mapFiltering, const AnalysisFields& analysis,
                              bool yOnly);

  void FreeBuffers();
  void AllocateBuffers(uint8_t linesRemoved);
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

  // Buffers of the last Start.
  // Output buffers 0 and 1, and the blend image of smart deinterlacing: frames in the source format.
  static constexpr int kBlendImage = 2;
  AlignedBytes output_[3];
  uint8_t* outputPlanes_[3][3] = {};
  int64_t outputPitch_[3] = {};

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

  DeinterlacePass deinterlacePasses_[ivtc::kRoundPasses] = {};
};
