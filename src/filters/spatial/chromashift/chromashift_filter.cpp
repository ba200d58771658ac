#include "filters/spatial/chromashift/chromashift_filter.h"

#include "filters/spatial/chromashift/chromashift_dialog.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace {

bool Accepted(HostPixelFormat c) {
  return c == 8 || c == 10 || c == 11 || (c >= 13 && c <= 17) || c == 22 || (c >= 25 && c <= 56);
}

constexpr uint8_t kNeutralChroma = 128;

// Where each plane moves: samples to the right (negative: left), rows down (negative: up).
struct Moves {
  int32_t lumaX = 0, cbX = 0, crX = 0;
  int32_t lumaY = 0, cbY = 0, crY = 0;
};

// One direction of both chroma planes at `step` pixels (or rows) a chroma
// sample: `back` is left or up. When both move alike, whole chroma samples move
// and the luma takes the rest the other way; otherwise each plane moves its
// amount rounded up to whole samples and the luma stays.
void PlanAxis(bool onA, bool backA, int32_t a, bool onB, bool backB, int32_t b, int32_t step, int32_t& luma,
              int32_t& outA, int32_t& outB) {
  const auto sign = [](bool back) { return back ? -1 : 1; };
  if (onA && onB && backA == backB && a == b) {
    outA = outB = sign(backA) * (a / step);
    luma = -sign(backA) * (a % step);
    return;
  }
  luma = 0;
  outA = onA ? sign(backA) * ((a + step - 1) / step) : 0;
  outB = onB ? sign(backB) * ((b + step - 1) / step) : 0;
}

Moves PlanMoves(const ChromaShiftParams& p, FormatFamily family) {
  int32_t across = 1, down = 1;
  switch (family) {
    case FormatFamily::Yuyv:
    case FormatFamily::Uyvy:
    case FormatFamily::Planar422:
      across = 2;
      break;
    case FormatFamily::Planar420:
      across = down = 2;
      break;
    case FormatFamily::Planar411:
      across = 4;
      break;
    case FormatFamily::Planar410:
      across = down = 4;
      break;
    default:
      break;
  }
  Moves m;
  PlanAxis(p.enableCbHorizontal != 0, p.cbLeft != 0, p.cbHorizontal, p.enableCrHorizontal != 0, p.crLeft != 0,
           p.crHorizontal, across, m.lumaX, m.cbX, m.crX);
  PlanAxis(p.enableCbVertical != 0, p.cbUp != 0, p.cbVertical, p.enableCrVertical != 0, p.crUp != 0, p.crVertical,
           down, m.lumaY, m.cbY, m.crY);
  return m;
}

const char* AcrossText(uint8_t on, uint8_t left) { return on == 0 ? " (x) / " : left != 0 ? " (L) / " : " (R) / "; }
const char* DownText(uint8_t on, uint8_t up) { return on == 0 ? " (x) " : up != 0 ? " (U)" : " (D)"; }

}  // namespace

ChromaShiftFilter::ChromaShiftFilter(const ChromaShiftFilter& other)
    : FilterImpl(other), image_(other.image_), tables_(other.tables_), caps_(other.caps_), params_(other.params_) {}

bool ChromaShiftFilter::Init() {
  FreeWork();
  // The XRGB conversion's linear forms need 32-bit multiplies (SSE4.1, AVX2);
  // the packed split and merge use SSE2.
  caps_ = CpuCaps::FromFlags(CpuFeatures() & (CpuFeatureFlags::Sse2 | CpuFeatureFlags::Sse41 | CpuFeatureFlags::Avx2),
                             false);
  return true;
}

uint32_t ChromaShiftFilter::NegotiateFormat() {
  if (HostApiVersion() < HostVersion::Minimum) return NegotiationFlags::Refuse;
  if (!Accepted(activation_->src->layout->format)) return NegotiationFlags::Refuse;
  NegotiateSameLayout(image_);
  uint32_t flags = NegotiationFlags::ExtendedFormats;
  if (HostApiVersion() >= HostVersion::FrameRequests) flags |= NegotiationFlags::StatelessTransform;
  return flags;
}

void ChromaShiftFilter::FreeWork() {
  line_.reset();
  for (int i = 2; i >= 0; --i) {
    work_[i].reset();
    workPitch_[i] = 0;
  }
}

void ChromaShiftFilter::Start() {
  started_ = false;
  RequireHostVersion(HostVersion::Minimum);
  DescribeImages(image_, false);
  FreeWork();
  const int32_t w = image_.source.width[kPlaneY], h = image_.source.height[kPlaneY];
  const auto allocate = [&](int i, int64_t samples) {
    workPitch_[i] = (samples + 63) & ~int64_t{63};
    work_[i] = AllocateAligned(workPitch_[i] * h);
    if (!work_[i]) RaiseOutOfMemory();
  };
  switch (image_.sourceFamily) {
    case FormatFamily::Rgb:
      for (int i = 0; i < 3; ++i) allocate(i, w);
      cshift::BuildConversionTables(image_.source, tables_);
      break;
    case FormatFamily::Yuyv:
    case FormatFamily::Uyvy:
      // An odd width's last pair carries one luma sample past the picture: the
      // rounded pitch has room for it.
      allocate(0, w);
      allocate(1, (w + 1) >> 1);
      allocate(2, (w + 1) >> 1);
      line_ = AllocateAligned(12 * int64_t{(w + 1) >> 1});
      if (!line_) RaiseOutOfMemory();
      break;
    default:
      break;
  }
  started_ = true;
}

void ChromaShiftFilter::End() {
  FreeWork();
  started_ = false;
}

void ChromaShiftFilter::RunXrgb(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, int32_t w,
                                int32_t h) {
  const ImageSide& d = image_.destination;
  const cshift::XrgbArgs args{&tables_,
                              static_cast<uint8_t>(d.yMin),
                              static_cast<uint8_t>(d.yMax),
                              static_cast<uint8_t>(d.cbMin),
                              static_cast<uint8_t>(d.cbMax),
                              static_cast<uint8_t>(d.crMin),
                              static_cast<uint8_t>(d.crMax)};
  const cshift::XrgbKernels k = cshift::SelectXrgb(caps_, tables_);
  uint8_t* const y = work_[0].get();
  uint8_t* const cb = work_[1].get();
  uint8_t* const cr = work_[2].get();
  const int64_t pitch = workPitch_[0];
  const Moves m = PlanMoves(params_, FormatFamily::Rgb);
  k.unpack(src, srcPitch, y, cb, cr, pitch, w, h, args);
  cshift::MovePlane(y, pitch, w, h, m.lumaX, m.lumaY, static_cast<uint8_t>(d.yMin));
  cshift::MovePlane(cb, pitch, w, h, m.cbX, m.cbY, kNeutralChroma);
  cshift::MovePlane(cr, pitch, w, h, m.crX, m.crY, kNeutralChroma);
  k.pack(y, cb, cr, pitch, dst, dstPitch, w, h, args);
}

void ChromaShiftFilter::RunPacked(const uint8_t* src, int64_t srcPitch, uint8_t* dst, int64_t dstPitch, int32_t w,
                                  int32_t h) {
  const int32_t pairs = (w + 1) >> 1, luma = image_.sourceFamily == FormatFamily::Uyvy ? 1 : 0;
  const cshift::PackedKernels k = cshift::SelectPacked(caps_);
  uint8_t* const y = work_[0].get();
  uint8_t* const cb = work_[1].get();
  uint8_t* const cr = work_[2].get();
  const Moves m = PlanMoves(params_, image_.sourceFamily);
  const uint8_t lumaFill = static_cast<uint8_t>(image_.destination.yMin);
  if (m.lumaY == 0 && m.cbY == 0 && m.crY == 0 && k.across != nullptr && line_) {
    // Across alone, the rows are moved where they are, each through one line
    // buffer; a move of a whole row or more leaves that plane as it is.
    const auto within = [](int32_t move, int32_t size) { return move < size && -move < size ? move : 0; };
    CopyPlane(src, dst, image_.source.rowBytes[kPlaneY], h, srcPitch, dstPitch);
    k.across(dst, dstPitch, w, h, luma, within(m.lumaX, w), within(m.cbX, pairs), within(m.crX, pairs), lumaFill,
             line_.get());
    return;
  }
  k.split(src, srcPitch, pairs, h, luma, y, workPitch_[0], cb, cr, workPitch_[1]);
  cshift::MovePlane(y, workPitch_[0], w, h, m.lumaX, m.lumaY, lumaFill);
  cshift::MovePlane(cb, workPitch_[1], pairs, h, m.cbX, m.cbY, kNeutralChroma);
  cshift::MovePlane(cr, workPitch_[2], pairs, h, m.crX, m.crY, kNeutralChroma);
  k.merge(y, workPitch_[0], cb, cr, workPitch_[1], dst, dstPitch, pairs, h, luma);
}

void ChromaShiftFilter::Run() {
  if (!started_) return;
  ImageSide& s = image_.source;
  ImageSide& d = image_.destination;
  const int32_t w = s.width[kPlaneY], h = s.height[kPlaneY];
  if (w == 0 || h == 0) return;
  for (int p = 0; p < 4; ++p) {
    s.planes[p] = activation_->src->planes->data[p];
    d.planes[p] = activation_->dst->planes->data[p];
  }
  const auto* src = static_cast<const uint8_t*>(s.planes[kPlaneY]);
  auto* dst = static_cast<uint8_t*>(d.planes[kPlaneY]);
  const FormatFamily family = image_.sourceFamily;
  switch (family) {
    case FormatFamily::Rgb:
      // Without the work planes (a Start that did not run) the frame stays as it came.
      if (work_[0] && work_[1] && work_[2]) RunXrgb(src, s.pitch[kPlaneY], dst, d.pitch[kPlaneY], w, h);
      break;
    case FormatFamily::Yuyv:
    case FormatFamily::Uyvy:
      if (work_[0] && work_[1] && work_[2]) RunPacked(src, s.pitch[kPlaneY], dst, d.pitch[kPlaneY], w, h);
      break;
    case FormatFamily::Planar444:
    case FormatFamily::Planar422:
    case FormatFamily::Planar420:
    case FormatFamily::Planar411:
    case FormatFamily::Planar410: {
      const Moves m = PlanMoves(params_, family);
      const int32_t dx[3] = {m.lumaX, m.cbX, m.crX}, dy[3] = {m.lumaY, m.cbY, m.crY};
      const uint8_t fill[3] = {static_cast<uint8_t>(d.yMin), kNeutralChroma, kNeutralChroma};
      for (int p = 0; p < 3; ++p) {
        // In place this copies nothing.
        CopyPlane(s.planes[p], d.planes[p], s.rowBytes[p], s.height[p], s.pitch[p], d.pitch[p]);
        cshift::MovePlane(static_cast<uint8_t*>(d.planes[p]), d.pitch[p], d.width[p], d.height[p], dx[p], dy[p],
                          fill[p]);
      }
      break;
    }
    default:
      break;
  }
}

bool ChromaShiftFilter::Configure(WindowHandle parent) {
  ChromaShiftDialog dialog(params_, activation_->preview);
  return dialog.ShowModal(parent);
}

void ChromaShiftFilter::DescribeSettings(char* buffer, int32_t capacity) {
  const ChromaShiftParams& p = params_;
  FormatString(buffer, capacity, " Cb : %d%s%d%s Cr : %d%s%d%s", p.cbHorizontal,
               AcrossText(p.enableCbHorizontal, p.cbLeft), p.cbVertical, DownText(p.enableCbVertical, p.cbUp),
               p.crHorizontal, AcrossText(p.enableCrHorizontal, p.crLeft), p.crVertical,
               DownText(p.enableCrVertical, p.crUp));
}

void ChromaShiftFilter::WriteScriptCall(char* buffer, int32_t capacity) {
  const ChromaShiftParams& p = params_;
  FormatString(buffer, capacity, "Config(%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d)", p.enableCbHorizontal,
               p.cbLeft, p.cbHorizontal, p.enableCrHorizontal, p.crLeft, p.crHorizontal, p.enableCbVertical, p.cbUp,
               p.cbVertical, p.enableCrVertical, p.crUp, p.crVertical);
}

void ChromaShiftFilter::ScriptConfig(void*, HostActivation* activation, const ScriptArgument* args, int32_t argc) {
  auto* self = ScriptTarget<ChromaShiftFilter>(activation);
  if (self == nullptr) return;
  const ScriptArguments a(args, argc, "0iiiiiiiiiiii");
  ChromaShiftParams& p = self->params_;
  a.StoreSwitch(0, p.enableCbHorizontal);
  a.StoreSwitch(1, p.cbLeft);
  a.Store(2, p.cbHorizontal);
  a.StoreSwitch(3, p.enableCrHorizontal);
  a.StoreSwitch(4, p.crLeft);
  a.Store(5, p.crHorizontal);
  a.StoreSwitch(6, p.enableCbVertical);
  a.StoreSwitch(7, p.cbUp);
  a.Store(8, p.cbVertical);
  a.StoreSwitch(9, p.enableCrVertical);
  a.StoreSwitch(10, p.crUp);
  a.Store(11, p.crVertical);
}

namespace {
const ScriptMethodEntry kMethods[] = {{&ChromaShiftFilter::ScriptConfig, "Config", "0iiiiiiiiiiii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gChromaShiftDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gChromaShiftDefinition,
                                          TraitsOf<ChromaShiftFilter>("ChromaShift v2.2.1",
                                                        "Shift chrominace channels", true, false, &kScript)),
                          true);
}  // namespace
