#include "filters/interlace/removeframes/removeframes_filter.h"

#include <algorithm>
#include <limits>

#include "filters/interlace/removeframes/removeframes_dialog.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace removeframes {
namespace {

// The filter only drops frames: it takes codes by number, among them ones the
// format table does not describe (5 to 7, 23, 79) and the accelerated two.
const FormatSet& Accepted() {
  static const FormatSet set = FormatSet()
                                   .AddSpan(5, 11)
                                   .AddSpan(13, 17)
                                   .AddSpan(21, 85)
                                   .Add(PixelFormat::Accelerated1)
                                   .Add(PixelFormat::Accelerated2);
  return set;
}

}  // namespace

bool RemoveFramesFilter::Processable() const {
  // 64-bit: offset + removed and period - removed may leave the int32 range.
  const int64_t offset = params_.offset, removed = params_.removed, period = params_.period;
  // Keeps both divisors used below, period and period - removed, above zero. Unlike Start, it does
  // not require the dropped run to end within the period.
  return offset >= 0 && removed >= 0 && period > 0 && period - removed > 0;
}

uint32_t RemoveFramesFilter::NegotiateFormat() {
  if (!AcceptSource(Accepted())) return NegotiationFlags::Refuse;
  if (Processable()) {
    HostFrame& dst = *activation_->dst;
    const int64_t period = params_.period, removed = params_.removed, offset = params_.offset;
    const int64_t kept = period - removed;
    // With the defaults 4 of 5 frames stay, so 30000/1001 is passed on as 120000/5005, which
    // equals 24000/1001.
    const Fraction rate = ApproximateFraction(static_cast<uint64_t>(kept) * dst.rateNumerator,
                                              static_cast<uint64_t>(period) * dst.rateDenominator);
    dst.rateNumerator = rate.numerator;
    dst.rateDenominator = rate.denominator;
    // A host that does not know the length (negative count) keeps it unknown.
    if (dst.frameCount >= 0) {
      const int64_t q = dst.frameCount / period;
      int64_t e = dst.frameCount % period;
      // Counts the kept frames of the last, partial period: if it ends inside the dropped run,
      // just the frames before offset remain. With the defaults, 104 frames give q = 20 and e = 4,
      // which becomes 3, so 83 remain.
      if (offset < e) e = (e - offset - 1 < removed) ? offset : e - removed;
      dst.frameCount = q * kept + e;
    }
  }
  CopyLayoutToDestination();
  return NegotiationFlags::ExtendedFormats;
}

void RemoveFramesFilter::Start() {
  RequireHostVersion(HostVersion::FrameRequests);
  const int64_t offset = params_.offset, removed = params_.removed, period = params_.period;
  // The dropped run must end within its period: for period 5 and removed 2, offset 3 passes and
  // offset 4 does not.
  if (!(period > 1 && period >= offset + removed && removed < period && offset >= 0 && removed >= 0))
    RaiseError("Incorrect parameters!");
}

int64_t RemoveFramesFilter::MapSourceFrame(int64_t n) {
  // Settings without a drop pattern map every frame to itself.
  if (!Processable() || n < 0) return n;
  const int64_t period = params_.period, removed = params_.removed;
  const int64_t kept = period - removed;
  const int64_t within = n % kept;
  // With the defaults, n = 6 gives 5 + 2 = 7 and n = 7 gives 5 + 3 + 1 = 9, so source frame 8 is
  // skipped.
  return (n / kept) * period + within + (within < params_.offset ? 0 : removed);
}

bool RemoveFramesFilter::RequestSourceFrames(int64_t n, FrameRequester* requester) {
  const int64_t s = MapSourceFrame(n);
  requester->RequestFrame(0, s, 0);
  if (!Processable()) return true;
  // The frames around s that the clip has: a host gives a request before the
  // first frame the first, and past the last the last, which s or the frames
  // asked for already are. A huge removed count would otherwise make billions
  // of calls for each frame of a short clip.
  const int64_t removed = params_.removed, count = activation_->src->frameCount;
  const int64_t end = count >= 0 ? count : std::numeric_limits<int64_t>::max();  // past the last frame
  const int64_t before = std::min(s, end), after = std::min(s + removed, end - 1);
  for (int64_t f = std::max<int64_t>(s - removed, 0); f < before; ++f) requester->RequestFrame(0, f, 0);
  for (int64_t f = s + 1; f <= after; ++f) requester->RequestFrame(0, f, 0);
  return true;
}

bool RemoveFramesFilter::Configure(WindowHandle parent) { return RunDialog<RemoveFramesDialog>(params_, parent); }

void RemoveFramesFilter::DescribeSettings(char* buffer, int32_t capacity) {
  FormatString(buffer, capacity, " Offset : %d Removed : %d Period : %d", params_.offset, params_.removed,
               params_.period);
}

}  // namespace removeframes

KEVRA_DEFINE_FILTER(gRemoveFramesDefinition, removeframes::RemoveFramesFilter, "RemoveFrames v1.3.2",
                    "Filter to remove frames.", true, true, ConfigScriptOf<removeframes::RemoveFramesFilter>())
