/*
 * Weaves repeated frames with a stored reference image. Start allocates the reference and End
 * releases it; Run seeds it with the first frame, then compares later frames to it on a sparse
 * sample. A match gives a frame woven from both, which becomes the new reference; a mismatch is
 * copied through.
 */
#include "filters/interlace/interlacemotion/interlacemotion_filter.h"

#include "filters/interlace/sampled_compare.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace interlacemotion {

uint32_t InterlaceMotionFilter::NegotiateFormat() {
  if (!AcceptSource(Formats::PackedFormats8())) return NegotiationFlags::Refuse;
  CopyLayoutToDestination();
  return NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
}

void InterlaceMotionFilter::Start() {
  RequireHostVersion(HostVersion::Minimum);
  // A second Start replaces the reference of the first.
  reference_.reset();
  DescribeImages(description_, false);
  const ImageSide& side = description_.source;
  referencePitch_ = side.alignedRowBytes[kPlaneY];
  const int64_t size = referencePitch_ * side.height[kPlaneY];
  // An empty image allocates nothing and leaves the reference null, which Run takes as its sign to
  // return early.
  if (size > 0) {
    reference_ = AllocateAligned(size);
    if (!reference_) RaiseOutOfMemory();
  }
  // Zero makes the next Run seed the new reference, whose contents are not yet a frame, instead of
  // comparing against it.
  counter_ = 0;
}

void InterlaceMotionFilter::End() { reference_.reset(); }

void InterlaceMotionFilter::Run() {
  const ImageSide& side = description_.source;
  const int32_t w = side.width[kPlaneY], h = side.height[kPlaneY];
  // Without a reference (no Start, or after End) the frame stays as it came.
  if (!reference_ || w <= 0 || h <= 0) return;

  const HostFrame& src = *activation_->src;
  const HostFrame& dst = *activation_->dst;
  const uint8_t* frame = static_cast<const uint8_t*>(src.planes->data[0]);
  uint8_t* out = static_cast<uint8_t*>(dst.planes->data[0]);
  const int64_t pitch = src.layout->pitch, outPitch = dst.layout->pitch;
  const int32_t rowBytes = side.rowBytes[kPlaneY];
  uint8_t* ref = reference_.get();

  if (counter_ == 0) {
    CopyPlane(frame, pitch, ref, referencePitch_, rowBytes, h);
    CopyPlane(ref, referencePitch_, out, outPitch, rowBytes, h);
  } else if (interlace::SampledWordsEqual(frame, pitch, ref, referencePitch_, rowBytes / 4, h)) {
    // The reference's even rows, the frame's own odd rows.
    CopyField(ref, referencePitch_, out, outPitch, rowBytes, (h + 1) / 2);
    // An odd height has one more even row than odd: h = 5 gives (5 + 1) / 2 = 3 and 5 / 2 = 2.
    // When output and input share memory, the odd rows are already in place.
    if (out != frame) CopyField(frame + pitch, pitch, out + outPitch, outPitch, rowBytes, h / 2);
    // This must follow both field copies, as the output holds the complete woven frame only then.
    CopyPlane(out, outPitch, ref, referencePitch_, rowBytes, h);
  } else {
    CopyPlane(frame, pitch, out, outPitch, rowBytes, h);
  }
  ++counter_;
}

}  // namespace interlacemotion

KEVRA_DEFINE_FILTER(gInterlaceMotionDefinition, interlacemotion::InterlaceMotionFilter, "InterlaceMotion v2.4.1",
                    "Interlace inter frame after x2 frame rate.", false, false, NoScriptObject())
