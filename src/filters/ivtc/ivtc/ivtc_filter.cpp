/*
 * Turns the host's calls into one analysis and one output step per frame. Negotiation settles the
 * output format and whether the destination needs its own buffer; Start then checks the frame
 * size, sizes the thread rounds, allocates the analysis and output stages and resets the history.
 * Run feeds the requested source frames to the history and then either builds the frame from its
 * plan or copies the source through. The history holds pointers into the analysis images, so the
 * two are started and freed together.
 */
#include "filters/ivtc/ivtc/ivtc_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "filters/ivtc/ivtc/ivtc_dialog.h"
#include "filters/ivtc/telecine_formats.h"
#include "filters/ivtc/telecine_ranges.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace ivtc {

IVTCFilter::IVTCFilter() = default;

IVTCFilter::IVTCFilter(const IVTCFilter& other)
    : PooledFilter<IVTCFilter>(other), params_(other.params_), caps_(other.caps_) {}

IVTCFilter::~IVTCFilter() = default;

bool IVTCFilter::Init() {
  caps_ = CpuCaps::FromFlags(CpuFeatures(), functions_->MmxEnabled(functions_));
  return true;
}

// The choice of separate output made here is stored and handed to the analysis by AllocateBuffers,
// so negotiation has to come before Start.
uint32_t IVTCFilter::NegotiateFormat() {
  if (!AcceptSource(ivtc::IvtcFormats())) return NegotiationFlags::Refuse;
  NegotiateToFormat(desc_, ivtc::TelecineOutputFormat(activation_->src->layout->format,
                                                params_.outputMode == IVTCOutputMode::Progressive));
  // Deinterlacing and output filtering write frames the host must not take as its source.
  separateOutput_ = params_.outputFiltering != 0 || params_.disableDeinterlace == 0;
  const uint32_t flags = NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
  return separateOutput_ ? flags | NegotiationFlags::SeparateOutput : flags;
}

// The frames the analysis window needs, in the order Run reads them: at the
// first frame the first eight; later the frame itself, the two before it, the
// two after it, and the two that enter the look-ahead (the ones between are
// already analysed). Frames before the clip or past its end are asked for as
// they are; the host answers for them.
bool IVTCFilter::RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) {
  if (outputFrame == 0) {
    for (int64_t f = 0; f < 8; ++f) requester->RequestFrame(0, f, 0);
    return true;
  }
  // TakeSlots in the history finds these frames by their index in the source array, and Run takes
  // entry 0 as the current frame, so a change of order here needs the same change there. For frame
  // 10 the requests are 10, 8, 9, 11, 12, 16 and 17.
  for (int64_t offset : {0, -2, -1, 1, 2, 6, 7}) requester->RequestFrame(0, outputFrame + offset, 0);
  return true;
}

IVTCFilter::PoolHold::PoolHold(IVTCFilter& filter)
    : filter_(filter), run_(filter.BeginPoolRun(filter.rounds_.ThreadsUsed())) {
  filter_.rounds_.Hold(&run_);
}

// The rounds let go of the pool run before the member itself is destroyed, so they never keep a
// pointer to a dead run.
IVTCFilter::PoolHold::~PoolHold() { filter_.rounds_.Hold(nullptr); }

void IVTCFilter::RunJob(ThreadJob* job) {
  if (job->code == 0 || job->code > IVTCJob::Last) return;
  JobOwner(job).rounds_.RunBand(job->code, job->threadIndex);
}

void IVTCFilter::FreeBuffers() {
  analysis_.Free();
  deinterlacing_.Free();
  output_.Free();
  history_.Free();
}

// Reads the thread count from the rounds, which must therefore be started first. When the analysis
// cannot start, everything is freed before the error is raised, so no partial set of buffers stays
// behind.
void IVTCFilter::AllocateBuffers(uint8_t linesRemoved) {
  const ImageSide& s = desc_.source;
  const ivtc::AnalysisSetup setup{desc_.sourceFamily,
                                  s.width[kPlaneY],
                                  s.height[kPlaneY],
                                  s.width[kPlaneU],
                                  s.height[kPlaneU],
                                  hdMode_,
                                  separateOutput_,
                                  linesRemoved,
                                  params_.telecineThreshold,
                                  params_.invertPolarity != 0,
                                  rounds_.ThreadsUsed(),
                                  caps_};
  if (!analysis_.Start(setup)) {
    FreeBuffers();
    RaiseOutOfMemory();
  }
  StartOutput();
}

void IVTCFilter::Start() {
  RequireHostVersion(HostVersion::FrameRequests);
  CheckPoolStatus();
  CheckPoolUserId();
  // Cleared first and set again on the last line, so a Start that stops at an error leaves Run
  // doing nothing.
  started_ = false;
  FreeBuffers();

  DescribeImages(desc_, true);
  const ImageSide& s = desc_.source;
  const int32_t w = s.width[kPlaneY], h = s.height[kPlaneY];
  const FormatFamily family = desc_.sourceFamily;
  if (const char* error = FieldHeightError(family, h)) RaiseError(error);
  if (h < 8 || w < 4) RaiseError("Size must be at least 4x8!");
  // Large 4:2:0 frames are measured on 720x480 copies, their lines removed in
  // proportion: those too must leave rows to measure.
  const bool hd = family == FormatFamily::Planar420 && (h >= 600 || w >= 800);
  const int32_t removed = params_.linesRemoved;
  // Scales the removed lines to the height of the reduced copy, rounded to nearest: 16 lines of
  // 1080 give 7.11, so 7.
  const int32_t hdRemoved = static_cast<int32_t>(std::floor(double{ivtc::kHdHeight} * removed / h + 0.5));
  // Rounding up can make the copy fail where the frame passes: 249 lines of 1000 give 998, below
  // 1000, but scale to 120, and 482 is not below 480. Passing also keeps the scaled count at 119
  // or less, which fits the byte it is stored in.
  if (removed * 4 + 2 >= h || (hd && hdRemoved * 4 + 2 >= ivtc::kHdHeight))
    RaiseError("More line removed than image size!");

  // Emptied on each Start, so ranges from an earlier manual run do not linger; the history's own
  // Start leaves this table alone.
  history_.ManualRanges().count = 0;
  hdMode_ = hd;
  const auto linesRemoved = static_cast<uint8_t>(hd ? hdRemoved : removed);
  if (params_.manualMode) LoadRangeFile(params_.path, ivtc::kIvtcManualModeRangeDialect, history_.ManualRanges());

  CheckPoolCpuInfo();
  const uint8_t threads = PoolThreadsToUse(params_.mt != 0, h, desc_.destination.height[kPlaneY]);
  rounds_.Start(threads, (hd ? ivtc::kHdHeight : h) / 2);
  AllocateBuffers(linesRemoved);
  const IVTCParams& q = params_;
  // Comes after the allocation because the history takes its image pointers from the analysis
  // here.
  history_.Start({family, q.invertPolarity != 0, q.disableZeroMode != 0, q.blendAnime != 0, q.stableSequence != 0,
                  q.disableDeinterlace == 0, q.manualMode != 0});
  CheckPoolAllocation(threads);
  started_ = true;
}

void IVTCFilter::Run() {
  if (!started_) return;
  const ImageSide& s = desc_.source;
  if (s.width[kPlaneY] == 0 || s.height[kPlaneY] == 0) return;
  const HostActivation& act = *activation_;
  const HostFrame& current = act.sourceCount > 0 && act.sources != nullptr ? *act.sources[0] : *act.src;
  {
    // The hold spans both the history step and the output, and ends with this block, before
    // Finish.
    const PoolHold pool(*this);
    history_.Step(current.frameNumber, act);
    // A frame the plan does not cover (see PlanValid) passes as it is.
    if (history_.PlanValid())
      EmitOutput();
    else
      WriteCurrentFrame(current);
  }
  // Runs for copied frames too, so the position within the group of five keeps pace and the next
  // plan falls due on time.
  history_.Finish();
}

void IVTCFilter::WriteCurrentFrame(const HostFrame& current) {
  const HostActivation& act = *activation_;
  const FramePlaneView from = ViewOf(current, desc_.source), to = ViewOf(*act.dst, desc_.destination);
  for (int p = 0; p < RowOf(desc_.sourceFamily).planes; ++p) {
    // Source and destination may share a plane, which then already holds the right pixels.
    if (from.plane[p] == to.plane[p]) continue;
    CopyPlane(from.plane[p], from.pitch[p], to.plane[p], to.pitch[p], from.rowBytes[p], from.rows[p]);
  }
}

void IVTCFilter::End() {
  FreeBuffers();
  started_ = false;
}

bool IVTCFilter::Configure(WindowHandle parent) { return RunDialog<IVTCDialog>(params_, parent); }

void IVTCFilter::DescribeSettings(char* buffer, int32_t capacity) {
  const IVTCParams& p = params_;
  char part[1100];
  std::string text;
  std::snprintf(part, sizeof part, p.outputMode == IVTCOutputMode::Progressive ? " Progressive [%d]" : " Telecine [%d]",
                p.telecineThreshold);
  text += part;
  std::snprintf(part, sizeof part, " Out [%d]", p.outputFilterThreshold);
  text += part;
  text += p.outputFiltering ? " (On)" : " (Off)";
  if (p.linesRemoved > 0) {
    std::snprintf(part, sizeof part, " Removed : %d", p.linesRemoved);
    text += part;
  }
  if (p.invertPolarity) text += " Inv. Pol.";
  if (p.manualMode) {
    text += " Manual mode : ";
    // The length is bounded by the field, so a path that fills it without a terminator is not read
    // past its end.
    text.append(p.path, strnlen(p.path, sizeof p.path));
  }
  // The text goes in as an argument, so a percent sign in the path is not taken for a format.
  FormatString(buffer, capacity, "%s", text.c_str());
}

}  // namespace ivtc

KEVRA_DEFINE_FILTER(gIVTCDefinition, ivtc::IVTCFilter, "IVTC v6.6.3", "IVTC Filter. [SSE2][AVX] Optimised.", true, true,
                    ConfigScriptOf<ivtc::IVTCFilter>())
