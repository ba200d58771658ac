#include "filters/ivtc/ivtc/ivtc_history.h"

#include <cstring>

#include "filters/ivtc/ivtc/ivtc_detect.h"
#include "filters/ivtc/ivtc/ivtc_plan.h"

namespace ivtc {

namespace {

constexpr int kStartUpFrames = 7;  // analysed at frame 0 before the steady step
constexpr int kLookAhead = 7;      // the newest frame of Run f is f + 7

uint8_t Mod(int64_t n, int m) { return static_cast<uint8_t>(((n % m) + m) % m); }

void CopyPairMeasures(IVTCHistoryEntry& to, const IVTCHistoryEntry& from) {
  to.prevDiffTotal = from.nextDiffTotal;
  to.prevCombSum = from.nextCombSum;
  to.prevTopSad = from.nextTopSad;
  to.prevBottomSad = from.nextBottomSad;
  to.prevMaskSad = from.nextMaskSad;
}

}  // namespace

void History::ClearEntry(int k) {
  uint8_t* const image = history_[k].image;
  uint8_t* const hdImage = history_[k].hdImage;
  history_[k] = IVTCHistoryEntry{};
  history_[k].image = image;
  history_[k].hdImage = hdImage;
  analysed_[k] = AnalysisImage{};
}

void History::ResetRings() {
  for (int k = 0; k < kHistory; ++k) rings_.groupMap[k] = rings_.examinationMap[k] = static_cast<uint8_t>(k);
  rings_.maskedSelector[0] = 0;
  rings_.maskedSelector[1] = 1;
  rings_.newestPair[0] = 8;
  rings_.newestPair[1] = 9;
}

void History::ResetPlans() {
  plan_ = IVTCPlanState{};
  plan_.secondRepeatPos = plan_.firstRepeatPos = kNoPosition;
  plan_.lastDrop = plan_.otherDrop = plan_.dropped = kNoPosition;
  planValid_ = false;
}

bool History::WholeBefore(int64_t frame) const { return chainStart_ == 0 || frame - 3 >= chainStart_; }

bool History::ManualPlanValid() const {
  return manualGroup_ >= 0 && frame_ - manualGroup_ == manualPlan_.position && manualPlan_.position < 5;
}

// The source array in slots, when it holds every frame requested.
bool History::TakeSlots(const HostActivation& act) {
  std::memset(slots_, 0, sizeof slots_);
  if (act.sources == nullptr || act.sourceCount < 1 || act.sources[0] == nullptr) return false;
  const bool startUp = act.sources[0]->frameNumber == 0;
  const int needed = startUp ? 8 : 7;
  if (act.sourceCount < needed) return false;
  for (int i = 0; i < needed; ++i)
    if (act.sources[i] == nullptr) return false;
  if (startUp) {
    for (int s = 0; s < 8; ++s) slots_[s] = act.sources[s];
    return true;
  }
  // Requested as f, f - 2, f - 1, f + 1, f + 2, f + 6, f + 7.
  const int order[8] = {1, 2, 0, 3, 4, 5, 5, 6};
  for (int s = 0; s < 8; ++s) slots_[s] = act.sources[order[s]];
  return true;
}

void History::Finish() {
  if (settings_.manualMode) {
    if (manualPlan_.position < 5 && ++manualPlan_.position == 5)
      manualPlan_.ringOffset = static_cast<uint8_t>((manualPlan_.ringOffset + 5) % 10);
    manualPlan_.previousInRange = inManualRange_;
  } else {
    manualPlan_.previousInRange = false;
  }
  if (plan_.outputPosition < 4)
    ++plan_.outputPosition;
  else
    plan_.planDue = 1;
  lastFrame_ = frame_;
}

void History::Analyse() {
  if (frame_ == 0)
    StartHistory();
  else if (!historyLive_ || frame_ != lastFrame_ + 1)
    RestartHistory();
  else
    AdvanceHistory();
}

// Frame `frame` into history entry `entry`: its analysis copy, its own
// measurements and, after the first frame of a run, its pairing with the
// frame of `earlierEntry` (whose own source frame RGB32 sources measure).
void History::AddFrame(const HostFrame& frame, int entry, const HostFrame* earlierFrame, int earlierEntry,
                          bool earlierIsFirst) {
  IVTCHistoryEntry& e = history_[entry];
  const AnalysisImage image = analysis_.PrepareAnalysis(frame, entry);
  analysed_[entry] = image;
  uint8_t* const selector = rings_.maskedSelector;
  if (earlierFrame == nullptr) {
    const FrameMeasures m = analysis_.MeasureFrame(image, selector[0], e.combHistogram);
    e.diffTotal = m.differenceTotal;
    e.combSum = m.combSum;
    return;
  }
  IVTCHistoryEntry& before = history_[earlierEntry];
  const AnalysisImage earlier =
      settings_.family == FormatFamily::Rgb ? analysis_.PrepareAnalysis(*earlierFrame, earlierEntry) : analysed_[earlierEntry];
  const NewestMeasures m = analysis_.MeasureNewest(earlier, image, selector[0], selector[1], e.combHistogram);
  e.diffTotal = m.frame.differenceTotal;
  e.combSum = m.frame.combSum;
  before.nextDiffTotal = m.pair.differenceTotal;
  before.nextCombSum = m.pair.combSum;
  before.nextTopSad = m.pair.topSad;
  before.nextBottomSad = m.pair.bottomSad;
  before.nextMaskSad = m.pair.maskSad;
  // The first frame has no frame before it: its pairing backwards is taken to be its pairing forwards.
  if (earlierIsFirst) CopyPairMeasures(before, before);
  CopyPairMeasures(e, before);
  for (uint8_t& s : rings_.maskedSelector) s = static_cast<uint8_t>((s - 1) & 1);
}

// The flags of the next entry to examine, frame `frame`, once the history
// holds every frame they read: two after it, and before it the pairing of the
// frames three and two before (the first frames of the clip go without what
// lies before the clip).
void History::ExamineNext(int64_t frame) {
  uint8_t* const map = rings_.examinationMap;
  IVTCHistoryEntry& e = history_[map[0]];
  if (WholeBefore(frame)) {
    const IVTCHistoryEntry* const window[5] = {frame - 2 >= chainStart_ ? &history_[map[8]] : nullptr,
                                               frame - 1 >= chainStart_ ? &history_[map[9]] : nullptr, &e,
                                               &history_[map[1]], &history_[map[2]]};
    DecideFlags(window, {settings_.invertPolarity, settings_.disableZeroMode, settings_.blendAnime}, e.flags);
  } else {
    std::memset(e.flags, 0, sizeof e.flags);
  }
  for (int k = 0; k < kHistory; ++k) map[k] = static_cast<uint8_t>((map[k] + 1) % kHistory);
}

// Frame 0: the history from the clip's start, frames 0 to 6, then the steady step.
void History::StartHistory() {
  for (int k = 0; k < kHistory; ++k) ClearEntry(k);
  ResetRings();
  ResetPlans();
  chainStart_ = 0;
  for (int k = 0; k < kStartUpFrames; ++k) {
    AddFrame(*slots_[k], k, k > 0 ? slots_[k - 1] : nullptr, k - 1, k == 1);
    if (k >= 3) ExamineNext(k - 3);
  }
  historyLive_ = true;
  AdvanceHistory();
}

// After a break: the history holds nothing that belongs to the frames around
// this one. It starts again from frames f + 6 and f + 7, the rings and the
// group position as the consecutive Runs from frame 0 would have them, the
// plan memory as Start leaves it.
void History::RestartHistory() {
  const int64_t f = frame_;
  for (int k = 0; k < kHistory; ++k) ClearEntry(k);
  ResetPlans();
  for (int k = 0; k < kHistory; ++k) rings_.examinationMap[k] = Mod(f + 4 + k, kHistory);
  const int64_t nextGroup = f % 5 == 0 ? f : f - f % 5 + 5;
  for (int k = 0; k < kHistory; ++k) rings_.groupMap[k] = Mod(nextGroup + k, kHistory);
  rings_.maskedSelector[0] = Mod(f + 6, 2);
  rings_.maskedSelector[1] = Mod(f + 7, 2);
  // The newest pair counts from the first Run whose newest frame wraps round the history.
  const bool wrapped = f + kLookAhead > 9;
  rings_.newestPair[0] = wrapped ? Mod(f + 6, kHistory) : 8;
  rings_.newestPair[1] = wrapped ? Mod(f + 7, kHistory) : 9;
  plan_.outputPosition = f % 5 == 0 ? 4 : static_cast<uint8_t>(f % 5);
  plan_.planDue = f % 5 == 0;
  chainStart_ = f + 6;
  AddFrame(*slots_[6], Mod(f + 6, kHistory), nullptr, 0, false);
  historyLive_ = true;
  AdvanceHistory();
}

// One frame more: f + 7 enters the history, f + 4 gets its flags.
void History::AdvanceHistory() {
  const int64_t f = frame_;
  const bool direct = f + kLookAhead < kHistory;
  const int newest = direct ? static_cast<int>(f + kLookAhead) : rings_.newestPair[1];
  const int previous = direct ? static_cast<int>(f + kLookAhead - 1) : rings_.newestPair[0];
  AddFrame(*slots_[7], newest, slots_[6], previous, f + kLookAhead - 1 == chainStart_);
  if (f + kLookAhead > 8)
    for (uint8_t& n : rings_.newestPair) n = static_cast<uint8_t>((n + 1) % kHistory);
  ExamineNext(f + 4);
}

// The group that starts at this frame, planned when the history holds every
// frame its words may name; otherwise only the group map and the position move on.
void History::PlanAutomatic() {
  const int64_t f = frame_;
  planValid_ = historyLive_ && WholeBefore(f);
  if (!planValid_) {
    plan_.outputPosition = 0;
    plan_.planDue = 0;
    plan_.groupEntry = rings_.groupMap[0];
    plan_.dropped = kNoPosition;
    for (uint8_t& e : rings_.groupMap) e = static_cast<uint8_t>((e + 5) % kHistory);
    return;
  }
  PlanGroupFrames group{};
  for (int p = 0; p < kGroupFrames; ++p) {
    IVTCHistoryEntry& e = history_[rings_.groupMap[p]];
    group.flags[p] = e.flags;
    group.diffTotal[p] = e.diffTotal;
  }
  group.frameBefore = f - 1 >= chainStart_;
  const PlanSettings settings{settings_.stableSequence, !settings_.disableZeroMode, settings_.deinterlace,
                              settings_.invertPolarity};
  PlanGroup(group, rings_.groupMap, settings, plan_);
}

// The manual plan of the group of five that holds this frame, at the frame's position.
void History::PlanManual() {
  const int64_t group = frame_ - frame_ % 5;
  const ManualGroupPlan plan = PlanManualGroup(ranges_, group, settings_.invertPolarity,
                                                          ManualPlanRules::Ivtc, manualPlan_.plan);
  ManualWords(plan, manualPlan_.words);
  manualPlan_.plan = plan.next;
  manualPlan_.position = static_cast<uint8_t>(frame_ % 5);
  manualPlan_.ringOffset = Mod(group, kHistory);
  manualGroup_ = group;
}

void History::Start(const HistorySettings& settings) {
  settings_ = settings;
  for (int k = 0; k < kHistory; ++k) {
    history_[k].image = analysis_.Image(k);
    history_[k].hdImage = analysis_.HdImage(k);
    ClearEntry(k);
    manualImages_[k] = settings.manualMode ? history_[k].image : nullptr;
  }
  ResetRings();
  ResetPlans();
  manualPlan_ = IVTCManualPlanState{};
  manualGroup_ = -1;
  inManualRange_ = false;
  lastFrame_ = -1;
  historyLive_ = false;
}

void History::Free() {
  for (IVTCHistoryEntry& e : history_) e.image = e.hdImage = nullptr;
  for (uint8_t*& m : manualImages_) m = nullptr;
}

void History::Step(int64_t frame, const HostActivation& act) {
  frame_ = frame;
  if (TakeSlots(act)) {
    Analyse();
  } else {
    historyLive_ = false;
    planValid_ = false;
  }
  if (plan_.planDue || (historyLive_ && frame_ == 0)) PlanAutomatic();
  if (settings_.manualMode) {
    inManualRange_ = ranges_.Find(int64_t{static_cast<uint32_t>(frame_)}) >= 0;
    // A group reached other than through its first frame (a first Run past
    // frame 0, a seek) is planned at once, from the ranges alone.
    if (frame_ % 5 == 0 || !ManualPlanValid()) PlanManual();
  }
}

OutputPlan History::CurrentPlan() const {
  const bool manual = settings_.manualMode;
  return {plan_.words,
          plan_.outputPosition,
          plan_.groupEntry,
          manual ? manualPlan_.words : nullptr,
          manualPlan_.position,
          manualPlan_.ringOffset,
          manual && inManualRange_ && ManualPlanValid(),
          manual && manualPlan_.previousInRange};
}

}  // namespace ivtc
