/*
 * Finds frames that repeat their predecessor and replaces them with a blend of themselves and the
 * next frame; other frames are copied unchanged. Each output frame needs three source frames, and
 * Run relies on the order in which RequestSourceFrames asks for them. Init sets the CPU levels
 * from which Run picks the blend kernel, and Start makes the image description that Run measures
 * rows with.
 */
#include "filters/interlace/framerateblur/framerateblur_filter.h"

#include "filters/interlace/framerateblur/kernels/kernels.h"
#include "filters/interlace/sampled_compare.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace frb {

bool CorrectFrameRateBlurFilter::Init() {
  caps_ = CpuCaps::FromFlags(CpuFeatures(), false);
  return true;
}

uint32_t CorrectFrameRateBlurFilter::NegotiateFormat() {
  if (!AcceptSource(Formats::PackedFormats8())) return NegotiationFlags::Refuse;
  CopyLayoutToDestination();
  return NegotiationFlags::SeparateOutput | NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
}

void CorrectFrameRateBlurFilter::Start() {
  // Cleared first so that Run stays idle if a step below does not complete.
  started_ = false;
  RequireHostVersion(HostVersion::FrameRequests);
  DescribeImages(description_, false);
  started_ = true;
}

bool CorrectFrameRateBlurFilter::RequestSourceFrames(int64_t n, FrameRequester* requester) {
  // The order matters: Run takes index 0 as the current frame, 1 as the previous and 2 as the
  // next.
  requester->RequestFrame(0, n, 0);
  requester->RequestFrame(0, n - 1, 0);
  requester->RequestFrame(0, n + 1, 0);
  return true;
}

void CorrectFrameRateBlurFilter::Run() {
  const ImageSide& side = description_.source;
  const int32_t w = side.width[kPlaneY], h = side.height[kPlaneY];
  if (!started_ || w <= 0 || h <= 0) return;

  // Frame n, its predecessor and its successor; a host that delivers fewer
  // stands frame n in for the missing ones.
  const HostActivation& act = *activation_;
  const int count = act.sources != nullptr ? act.sourceCount : 0;
  const HostFrame& current = count > 0 ? *act.sources[0] : *act.src;
  const HostFrame& previous = count > 1 ? *act.sources[1] : current;
  const HostFrame& next = count > 2 ? *act.sources[2] : current;
  const HostFrame& out = (act.outputs != nullptr && act.outputCount > 0) ? *act.outputs[0] : *act.dst;

  const auto plane = [](const HostFrame& f) { return static_cast<const uint8_t*>(f.planes->data[0]); };
  const int64_t pitchN = current.layout->pitch, pitchP = previous.layout->pitch, pitchS = next.layout->pitch;
  const int64_t pitchD = out.layout->pitch;
  uint8_t* dst = static_cast<uint8_t*>(out.planes->data[0]);
  // Row bytes of the image: a packed row of odd width ends with a whole pixel pair.
  const int32_t rowBytes = side.rowBytes[kPlaneY];
  // The comparison works on 4-byte words: one XRGB pixel or one 4:2:2 pixel pair.
  const int32_t words = rowBytes / 4;

  // The frame before the first is the first itself, which it cannot repeat.
  const bool hasPredecessor = &previous != &current && previous.frameNumber != current.frameNumber;
  // The && skips the comparison when there is no real predecessor, since a frame compared with
  // itself would count as a repeat.
  const bool repeat =
      hasPredecessor && interlace::SampledWordsEqual(plane(current), pitchN, plane(previous), pitchP, words, h);
  if (!repeat) {
    CopyPlane(plane(current), pitchN, dst, pitchD, rowBytes, h);
    return;
  }
  // The layout matters only to the plain kernels, where XRGB takes its fourth byte from the next
  // frame.
  const bool xrgb = description_.sourceFamily == FormatFamily::Rgb;
  frb::Select(caps_, xrgb)(plane(current), pitchN, dst, pitchD, {plane(next), pitchS}, rowBytes, h);
}

}  // namespace frb

KEVRA_DEFINE_FILTER(gCorrectFrameRateBlurDefinition, frb::CorrectFrameRateBlurFilter, "Correct Frame Rate Blur v3.2.1",
                    "Blur added frames after changing frame rate. [SSE2] Optimized.", false, true, NoScriptObject())
