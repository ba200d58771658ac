/*
 * Supplies the default behaviour filters inherit and the helpers their overrides call while
 * negotiating formats, describing images and starting. Negotiation tests the source with
 * AcceptSource, records its colour, fills in the destination layout and then records the
 * destination's colour, while DescribeImages gathers geometry, colour and bit depth of both frames
 * into one ImageDescription. The helpers reach the frames through activation_ and the host through
 * functions_, so these pointers must be set first. The host's interface version is kept once for
 * the whole module, not per filter.
 */
#include "frame/filter_base.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
// Zero until SetHostApiVersion runs, so until then AcceptSource refuses every format. Relaxed
// ordering is enough because no other data is published through this value.
std::atomic<int32_t> g_hostApiVersion{0};
}

int32_t HostApiVersion() { return g_hostApiVersion.load(std::memory_order_relaxed); }
void SetHostApiVersion(int32_t version) { g_hostApiVersion.store(version, std::memory_order_relaxed); }

FilterBase::~FilterBase() = default;

bool FilterBase::Init() { return true; }
void FilterBase::Start() {}
void FilterBase::Run() {}
void FilterBase::End() {}
// Shows no dialog: the result only tells whether a parent window was given.
bool FilterBase::Configure(WindowHandle parent) { return parent != nullptr; }
void FilterBase::DescribeSettings(char*, int32_t) {}
void FilterBase::WriteScriptCall(char*, int32_t) {}
int32_t FilterBase::Serialize(char*, int32_t) { return 0; }
int32_t FilterBase::Deserialize(const char*, int32_t) { return 0; }
int64_t FilterBase::MapSourceFrame(int64_t outputFrame) { return outputFrame; }

// The frame number comes from the virtual MapSourceFrame, so a filter that reads one different
// source frame need only override that. One that needs several frames per output overrides this
// method.
bool FilterBase::RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) {
  requester->RequestFrame(0, MapSourceFrame(outputFrame), 0);
  return true;
}

void FilterBase::StartAccelerated(void*) {}
void FilterBase::RunAccelerated(void*) {}
void FilterBase::EndAccelerated(void*) {}

// Only event 1 is acted on, and its result is whatever the filter's InvalidateCaches returns;
// other events report false.
bool FilterBase::HandleEvent(uint32_t event, const void*) {
  constexpr uint32_t kInvalidateCaches = 1;
  return event == kInvalidateCaches ? InvalidateCaches() : false;
}

bool FilterBase::InvalidateCaches() { return false; }
int32_t FilterBase::FilterModEntry(HostActivation*, int32_t, void*) { return 0; }

void FilterBase::FormatString(char* buffer, int32_t capacity, const char* format, ...) {
  if (capacity < 1 || buffer == nullptr) return;
  va_list args;
  va_start(args, format);
  // The result is the length the whole text needs without its terminator, so needed equal to
  // capacity already means a cut: 8 characters into a capacity of 8 keep 7.
  const int needed = std::vsnprintf(buffer, static_cast<size_t>(capacity), format, args);
  va_end(args);
  if (needed < 0) {
    // Leave no stale text of the host's in front of the terminator.
    buffer[0] = 0;
    buffer[capacity - 1] = 0;
  } else if (needed >= capacity) {
    buffer[capacity - 1] = 0;
  }
}

void FilterBase::RaiseError(const char* message) const {
  functions_->RaiseError(functions_, message);
  std::abort();  // a host whose raise returns must not see the filter go on
}

void FilterBase::RaiseOutOfMemory() const {
  functions_->RaiseOutOfMemory(functions_);
  std::abort();
}

// RaiseError does not return, so code after this call runs only on a host that is new enough. With
// a minimum of 14, version 13 raises and 14 passes.
void FilterBase::RequireHostVersion(int32_t minimum, const char* message) const {
  if (HostApiVersion() < minimum) RaiseError(message);
}

uint32_t FilterBase::CpuFeatures() const { return functions_->GetCpuFeatures(functions_); }

// Null when there is no provider, so callers must be ready to fall back on the frame's format
// code.
FrameColorInfo* FilterBase::ColorInfo(const HostFrame& frame) const {
  if (!HasFrameInfoProvider()) return nullptr;
  return filterModActivation_->provider->Lookup(frame.planes);
}

// The frame's own information wins over its format: 1 means limited and 2 full, while any other
// value leaves the decision to the format code.
bool FilterBase::IsFullRange(const HostFrame& frame) const {
  if (const FrameColorInfo* info = ColorInfo(frame)) {
    if (info->colorRange == 1) return false;
    if (info->colorRange == 2) return true;
  }
  return IsFullRangeFormat(frame.layout->format);
}

ImageMatrix FilterBase::GetImageMatrix(const HostFrame& frame) const {
  if (const FrameColorInfo* info = ColorInfo(frame)) {
    // The cast relies on ImageMatrix numbering these two matrices as colorSpace does; other values
    // fall through to the format's matrix.
    if (info->colorSpace == 1 || info->colorSpace == 2) return static_cast<ImageMatrix>(info->colorSpace);
  }
  return GetFormatMatrix(frame.layout->format);
}

int FilterBase::GetBitDepth(const HostFrame& frame) const {
  const int code = frame.layout->format;
  const int container = DescribePixelFormat(code).bitDepth;
  // Returns before the maxima are consulted, because the integer ranges below do not apply to
  // 32-bit samples.
  if (container == 32) return 32;
  const FrameColorInfo* info = ColorInfo(frame);
  if (info == nullptr) return container;
  uint32_t top = 0;
  for (uint32_t m : info->maxValue) {
    // A single zero maximum abandons the refinement, even if the other entries are set.
    if (m == 0) return container;
    if (m > top) top = m;
  }
  // The largest maximum picks the smallest listed depth that can hold it: 1023 gives 10, 1024
  // gives 12.
  const int refined = top < 256 ? 8 : top < 1024 ? 10 : top < 4096 ? 12 : top < 16384 ? 14 : 16;
  // The refinement never changes the sample size of the container: an 8-bit
  // format stays 8 bits, a deeper one never drops to 8.
  if (container == 8) return 8;
  // A 16-bit container with a top of 1023 reports 10, but with a top of 255 the refined 8 is
  // discarded and it stays 16.
  return refined > 8 ? refined : container;
}

void FilterBase::DescribeImages(ImageDescription& description, bool negatePitches) const {
  const HostActivation* act = activation_;
  for (int sideIndex = 0; sideIndex < 2; ++sideIndex) {
    const HostFrame& frame = sideIndex == 0 ? *act->src : *act->dst;
    ImageSide& side = sideIndex == 0 ? description.source : description.destination;
    const FrameLayout& layout = *frame.layout;
    const PixelFormatInfo info = DescribePixelFormat(layout.format);
    if (sideIndex == 0) {
      // Both fields start with the same value here, and likewise the two alpha fields below.
      description.sourceFamilyFound = description.sourceFamily = info.family;
      description.sourceAlphaFound = description.sourceAlpha = info.alpha;
    } else {
      description.destinationFamily = info.family;
      description.destinationAlpha = info.alpha;
    }
    side.fullRange = IsFullRange(frame) ? 1 : 0;
    side.matrix = GetImageMatrix(frame);
    side.interlace = GetInterlaceLayout(frame);
    side.bitDepth = static_cast<uint8_t>(GetBitDepth(frame));
    DescribeGeometry(side, info.family, info.alpha, layout, negatePitches);
    // Receives nothing but the side, so it comes after colour, depth and geometry have been stored
    // there.
    DescribeSampling(side);
  }
}

// The version is tested first, so on a host that is too old the source frame is not touched.
bool FilterBase::AcceptSource(const FormatSet& formats) const {
  return HostApiVersion() >= HostVersion::Minimum && formats.Contains(activation_->src->layout->format);
}

// Const although it writes: the frames are reached through activation_ and are not part of the
// filter. The format code is left alone, which is why NegotiateToFormat sets it separately.
void FilterBase::CopyLayoutToDestination() const {
  const HostFrame& src = *activation_->src;
  HostFrame& dst = *activation_->dst;
  dst.layout->pitch = src.layout->pitch;
  dst.layout->pitch2 = src.layout->pitch2;
  dst.layout->pitch3 = src.layout->pitch3;
  dst.depth = 0;
  dst.offset = src.offset;
}

void FilterBase::RecordSourceColour(ImageDescription& description) const {
  const HostFrame& src = *activation_->src;
  description.source.fullRange = IsFullRange(src) ? 1 : 0;
  description.source.matrix = GetImageMatrix(src);
  description.source.interlace = GetInterlaceLayout(src);
}

void FilterBase::RecordDestinationColour(ImageDescription& description) const {
  const HostFrame& dst = *activation_->dst;
  description.destination.fullRange = IsFullRange(dst) ? 1 : 0;
  description.destination.matrix = GetImageMatrix(dst);
  description.destination.interlace = GetInterlaceLayout(dst);
}

void FilterBase::NegotiateSameLayout(ImageDescription& description) const {
  RecordSourceColour(description);
  CopyLayoutToDestination();
  RecordDestinationColour(description);
}

void FilterBase::NegotiateToFormat(ImageDescription& description, HostPixelFormat code) const {
  RecordSourceColour(description);
  CopyLayoutToDestination();
  // Must precede RecordDestinationColour, whose range and matrix fall back on this code; otherwise
  // they would describe the old format.
  activation_->dst->layout->format = code;
  RecordDestinationColour(description);
}

// A path too long for the buffer is cut by FormatString rather than overrunning it.
void FilterBase::DescribeModeOrFile(char* buffer, int32_t capacity, uint8_t fileMode, const char* path, int mode) {
  if (fileMode) FormatString(buffer, capacity, " File mode : %s", path);
  else FormatString(buffer, capacity, " Mode : %d", mode);
}

void FilterBase::LoadRangeFile(const char (&path)[1024], const FrameRangeDialect& dialect,
                               FrameRangeTable& table) const {
  // Because path is a reference to an array, sizeof yields 1024 and not the size of a pointer.
  const FrameRangeStatus status = ReadFrameRangeFile(path, sizeof path, dialect, table);
  if (!status.Ok()) RaiseError(status.error.c_str());
}
