// What IVTC's Run keeps from frame to frame: the history of analysed frames,
// the decision flags of the frame that has all its neighbours, and the plans
// (automatic, and manual from the range file) of each group of five.
//
// Frame n lives in history entry n mod 10 and masked comb image n mod 2 as
// long as Run is called for consecutive frames. Frame 0 fills the history
// from the start; any other break in the sequence (a first Run past frame 0, a
// seek, a source array shorter than the requests) starts an unbroken run of
// frames anew from the two newest ones, and until it reaches back over every
// frame a plan reads, the frames pass as they are.
#pragma once

#include <cstdint>

#include "filters/ivtc/ivtc/ivtc_analysis.h"
#include "filters/ivtc/ivtc/ivtc_output.h"
#include "filters/ivtc/ivtc/ivtc_state.h"
#include "frame/frame_range_file.h"
#include "frame/pixel_format.h"
#include "platform/plugin_api.h"

namespace ivtc {

struct HistorySettings {
  FormatFamily family;   // RGB32 frames are measured where they are, the one before again with each pair
  bool invertPolarity;
  bool disableZeroMode;
  bool blendAnime;
  bool stableSequence;
  bool deinterlace;      // combed frames that cannot be rebuilt are deinterlaced
  bool manualMode;
};

class History {
 public:
  static constexpr int kHistory = Analysis::kHistory;

  explicit History(Analysis& analysis) : analysis_(analysis) {}
  History(const History&) = delete;
  History& operator=(const History&) = delete;

  // The state a Start leaves, the entries on the analysis's images; in manual
  // mode the ranges are the ones Start loaded into ManualRanges().
  void Start(const HistorySettings& settings);
  // Drops the entries' images, which the analysis frees.
  void Free();
  FrameRangeTable& ManualRanges() { return ranges_; }
  const FrameRangeTable& ManualRanges() const { return ranges_; }

  // Everything Run does for source frame `frame` before the output: the
  // source array into slots and the analysis step (or the break in the
  // history when it lacks frames), then the automatic and manual plans due.
  void Step(int64_t frame, const HostActivation& act);
  // What the output stage reads of the running frame's plan.
  OutputPlan CurrentPlan() const;
  // The end of a Run: the output positions move on.
  void Finish();

  // The source frames of the running Run by slot: frames f - 2 to f + 2, f + 6
  // (twice) and f + 7 of source frame f; at source frame 0, frames 0 to 7.
  const HostFrame* Slot(int s) const { return slots_[s]; }
  int64_t Frame() const { return frame_; }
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
  IVTCHistoryEntry& Entry(int k) { return history_[k]; }
  const IVTCHistoryEntry& Entry(int k) const { return history_[k]; }
  const IVTCHistoryRings& Rings() const { return rings_; }
  const IVTCPlanState& Plan() const { return plan_; }
  const IVTCManualPlanState& ManualPlan() const { return manualPlan_; }
  uint8_t* const* ManualImages() const { return manualImages_; }

 private:
  void ResetRings();
  void ResetPlans();
  void ClearEntry(int k);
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

  Analysis& analysis_;
  HistorySettings settings_{};
  IVTCHistoryEntry history_[kHistory];
  AnalysisImage analysed_[kHistory] = {};
  const HostFrame* slots_[8] = {};
  int64_t frame_ = 0;         // source frame of the running Run
  int64_t lastFrame_ = -1;    // of the last Run that analysed; -1: none
  int64_t chainStart_ = 0;    // first frame of the unbroken run of frames the history holds
  bool historyLive_ = false;  // the history follows the Runs
  bool planValid_ = false;
  int64_t manualGroup_ = -1;  // first frame of the group the manual words are for
  bool inManualRange_ = false;
  IVTCHistoryRings rings_{};
  IVTCPlanState plan_{};
  FrameRangeTable ranges_;  // manual mode's
  IVTCManualPlanState manualPlan_{};
  uint8_t* manualImages_[kHistory] = {};
};

}  // namespace ivtc
