#include "filters/spatial/addborder/addborder_filter.h"

#include <cmath>
#include <limits>

#include "filters/spatial/addborder/addborder_dialog.h"
#include "filters/spatial/addborder/kernels/kernels.h"
#include "frame/entries.h"

namespace {

// With no border the frame passes through untouched, whatever its samples.
bool PassThroughFormat(HostPixelFormat c) {
  return (c >= 5 && c <= 11) || (c >= 13 && c <= 17) || c == 22 || (c >= 24 && c <= 66) || (c >= 68 && c <= 78) ||
         c == PixelFormat::Accelerated1 || c == PixelFormat::Accelerated2;
}

bool EightBitFormat(HostPixelFormat c) {
  return c >= 8 && c <= 56 && c != 12 && !(c >= 18 && c <= 21) && c != 23;
}

struct Grid {
  int32_t x, y;
};

// Pixels and rows per chroma sample of a family.
Grid Subsampling(FormatFamily f) {
  switch (f) {
    case FormatFamily::Yuyv:
    case FormatFamily::Uyvy:
    case FormatFamily::Planar422:
      return {2, 1};
    case FormatFamily::Planar420:
      return {2, 2};
    case FormatFamily::Planar411:
      return {4, 1};
    case FormatFamily::Planar410:
      return {4, 4};
    default:
      return {1, 1};
  }
}

// What the borders are rounded up to. Interlaced 4:2:0 alternates its chroma
// rows between the fields: a top border of 4n rows keeps every chroma row with
// the field its luma rows belong to (2 mod 4 would pair them crosswise).
Grid BorderGrid(FormatFamily f, InterlaceLayout layout) {
  Grid g = Subsampling(f);
  if (f == FormatFamily::Planar420 && layout != 1) g.y = 4;
  return g;
}

int64_t RoundUp(int64_t v, int64_t step) { return (v + step - 1) / step * step; }

int64_t LumaRowBytes(FormatFamily f, int64_t width) {
  switch (f) {
    case FormatFamily::Rgb:
      return 4 * width;
    case FormatFamily::Yuyv:
    case FormatFamily::Uyvy:
      return (width + 1) / 2 * 4;
    default:
      return width;
  }
}

// floor(v + 0.5) of v held within its limits.
uint8_t Level(double v, uint16_t low, uint16_t high) {
  if (v > high)
    v = high;
  else if (v < low)
    v = low;
  return static_cast<uint8_t>(std::floor(v + 0.5));
}

uint32_t Repeated(uint8_t b) { return 0x01010101u * b; }

uint32_t Bytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return uint32_t{b0} | uint32_t{b1} << 8 | uint32_t{b2} << 16 | uint32_t{b3} << 24;
}

}  // namespace

uint32_t AddBorderFilter::NegotiateFormat() {
  working_ = Borders{};
  if (HostApiVersion() < HostVersion::Minimum) return NegotiationFlags::Refuse;
  const HostFrame& srcFrame = *activation_->src;
  const FrameLayout& src = *srcFrame.layout;
  const uint32_t stateless = HostApiVersion() >= HostVersion::FrameRequests ? NegotiationFlags::StatelessTransform : 0;
  const AddBorderParams& p = params_;
  if (p.top == 0 && p.bottom == 0 && p.left == 0 && p.right == 0) {
    if (!PassThroughFormat(src.format)) return NegotiationFlags::Refuse;
    image_.sourceFamily = GetFormatFamily(src.format);
    NegotiateSameLayout(image_);
    return NegotiationFlags::ExtendedFormats | stateless;
  }
  if (!EightBitFormat(src.format)) return NegotiationFlags::Refuse;
  // A border below 0 would leave the picture larger than the frame that holds it.
  if (p.top < 0 || p.bottom < 0 || p.left < 0 || p.right < 0) return NegotiationFlags::Refuse;
  const FormatFamily family = GetFormatFamily(src.format);
  const Grid grid = BorderGrid(family, GetInterlaceLayout(srcFrame));
  const int64_t top = RoundUp(p.top, grid.y), bottom = RoundUp(p.bottom, grid.y);
  const int64_t left = RoundUp(p.left, grid.x), right = RoundUp(p.right, grid.x);
  const int64_t width = int64_t{src.width} + left + right, height = int64_t{src.height} + top + bottom;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  if (height > kMax || LumaRowBytes(family, width) > kMax) return NegotiationFlags::Refuse;

  working_ = Borders{static_cast<int32_t>(top), static_cast<int32_t>(bottom), static_cast<int32_t>(left),
                     static_cast<int32_t>(right)};
  image_.sourceFamily = family;
  RecordSourceColour(image_);
  CopyLayoutToDestination();
  FrameLayout& dst = *activation_->dst->layout;
  dst.width = static_cast<int32_t>(width);
  dst.height = static_cast<int32_t>(height);
  // The source's pitches do not hold the enlarged rows: the host lays out every plane.
  dst.pitch = dst.pitch2 = dst.pitch3 = dst.pitch4 = 0;
  image_.destinationFamily = GetFormatFamily(dst.format);
  RecordDestinationColour(image_);
  return NegotiationFlags::SeparateOutput | NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows |
         stateless;
}

void AddBorderFilter::Start() {
  started_ = false;
  if (working_.None()) return;
  RequireHostVersion(HostVersion::Minimum);
  DescribeImages(image_, false);
  const ImageSide& s = image_.source;
  const double r = params_.red, g = params_.green, b = params_.blue;
  fillY_ = Level((r * s.weights.kr + g * s.weights.kg + b * s.weights.kb) * s.scaleY + s.offsetY, s.yMin, s.yMax);
  fillCb_ = Level((r * s.cbFromR + g * s.cbFromG + b * s.cbFromB) * s.scaleCb + s.offsetCb, s.cbMin, s.cbMax);
  fillCr_ = Level((r * s.crFromR + g * s.crFromG + b * s.crFromB) * s.scaleCr + s.offsetCr, s.crMin, s.crMax);
  switch (image_.sourceFamily) {
    case FormatFamily::Rgb:
      fillWord_ = Bytes(params_.blue, params_.green, params_.red, 0);
      break;
    case FormatFamily::Yuyv:
      fillWord_ = Bytes(fillY_, fillCb_, fillY_, fillCr_);
      break;
    case FormatFamily::Uyvy:
      fillWord_ = Bytes(fillCb_, fillY_, fillCr_, fillY_);
      break;
    default:
      fillWord_ = 0;
      break;
  }
  const Grid sub = Subsampling(image_.sourceFamily);
  chroma_ = Borders{working_.top / sub.y, working_.bottom / sub.y, working_.left / sub.x, working_.right / sub.x};
  started_ = true;
}

void AddBorderFilter::Run() {
  if (!started_ || working_.None()) return;
  const HostFrame& srcFrame = *activation_->src;
  const HostFrame& dstFrame = *activation_->dst;
  ImageSide& s = image_.source;
  ImageSide& d = image_.destination;
  for (int p = 0; p < 4; ++p) {
    s.planes[p] = srcFrame.planes->data[p];
    d.planes[p] = dstFrame.planes->data[p];
  }
  const FormatFamily family = image_.sourceFamily;
  if (family < FormatFamily::Rgb || family > FormatFamily::Grey) return;
  // A negotiation since Start may have given other borders than the frames were described with.
  if (d.width[kPlaneY] != s.width[kPlaneY] + working_.left + working_.right ||
      d.height[kPlaneY] != s.height[kPlaneY] + working_.top + working_.bottom)
    return;

  // A picture without samples leaves a frame of border alone.
  const bool empty = s.width[kPlaneY] == 0 || s.height[kPlaneY] == 0;
  const auto plane = [&](int p, int32_t top, int32_t leftBytes, uint32_t pattern) {
    border::DrawBordered({static_cast<const uint8_t*>(s.planes[p]), s.pitch[p], empty ? 0 : s.rowBytes[p],
                          empty ? 0 : s.height[p], static_cast<uint8_t*>(d.planes[p]), d.pitch[p], d.rowBytes[p],
                          d.height[p], top, leftBytes, pattern});
  };
  const bool packed = family == FormatFamily::Yuyv || family == FormatFamily::Uyvy;
  const int32_t leftBytes = family == FormatFamily::Rgb ? 4 * working_.left : packed ? 2 * working_.left : working_.left;
  plane(kPlaneY, working_.top, leftBytes, family == FormatFamily::Rgb || packed ? fillWord_ : Repeated(fillY_));

  // An odd-width packed row ends in a pair whose second pixel lies past the
  // picture: with a right border that pixel is border, its chroma the pair's.
  if (packed && (s.width[kPlaneY] & 1) != 0 && working_.right > 0 && !empty) {
    const int32_t spare = leftBytes + s.rowBytes[kPlaneY] - 4 + (family == FormatFamily::Uyvy ? 3 : 2);
    auto* row0 = static_cast<uint8_t*>(d.planes[kPlaneY]);
    for (int32_t y = working_.top; y < working_.top + s.height[kPlaneY]; ++y) row0[d.pitch[kPlaneY] * y + spare] = fillY_;
  }

  if (family >= FormatFamily::Planar444 && family <= FormatFamily::Planar410) {
    plane(kPlaneU, chroma_.top, chroma_.left, Repeated(fillCb_));
    plane(kPlaneV, chroma_.top, chroma_.left, Repeated(fillCr_));
  }
}

bool AddBorderFilter::Configure(WindowHandle parent) {
  AddBorderDialog dialog(params_, activation_->preview);
  return dialog.ShowModal(parent);
}

void AddBorderFilter::DescribeSettings(char* buffer, int32_t capacity) {
  FormatString(buffer, capacity, " Top : %d Bottom : %d Left : %d Right : %d", params_.top, params_.bottom,
               params_.left, params_.right);
}

void AddBorderFilter::WriteScriptCall(char* buffer, int32_t capacity) {
  FormatString(buffer, capacity, "Config(%d, %d, %d, %d, %d, %d, %d)", params_.top, params_.bottom, params_.left,
               params_.right, params_.red, params_.green, params_.blue);
}

void AddBorderFilter::ScriptConfig(void*, HostActivation* activation, const ScriptArgument* args, int32_t argc) {
  auto* self = ScriptTarget<AddBorderFilter>(activation);
  if (self == nullptr) return;
  const ScriptArguments a(args, argc, "0iiiiiii");
  AddBorderParams& p = self->params_;
  a.Store(0, p.top);
  a.Store(1, p.bottom);
  a.Store(2, p.left);
  a.Store(3, p.right);
  a.Store(4, p.red);
  a.Store(5, p.green);
  a.Store(6, p.blue);
}

namespace {
const ScriptMethodEntry kMethods[] = {{&AddBorderFilter::ScriptConfig, "Config", "0iiiiiii"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gAddBorderDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gAddBorderDefinition,
                                          TraitsOf<AddBorderFilter>("AddBorder v1.4.3",
                                                        "Add boder to picture.", true, false, &kScript)),
                          true);
}  // namespace
