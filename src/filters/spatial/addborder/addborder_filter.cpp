#include "filters/spatial/addborder/addborder_filter.h"

#include <cmath>
#include <limits>

#include "filters/spatial/addborder/addborder_dialog.h"
#include "filters/spatial/addborder/kernels/kernels.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace border {
namespace {

// With no border the frame passes through untouched, whatever its samples.
const FormatSet& PassThroughFormats() {
  static const FormatSet set = FormatSet()
                                   .AddSpan(5, 11)
                                   .AddSpan(13, 17)
                                   .Add(22)
                                   .AddSpan(24, 66)
                                   .AddSpan(68, 78)
                                   .Add(PixelFormat::Accelerated1)
                                   .Add(PixelFormat::Accelerated2);
  return set;
}

struct Grid {
  int32_t x, y;
};

// Pixels and rows per chroma sample of a family.
Grid Subsampling(FormatFamily f) {
  const FamilyRow& row = RowOf(f);
  return {1 << row.shiftX, 1 << row.shiftY};
}

// What the borders are rounded up to. Interlaced 4:2:0 alternates its chroma
// rows between the fields: a top border of 4n rows keeps every chroma row with
// the field its luma rows belong to (2 mod 4 would pair them crosswise).
Grid BorderGrid(FormatFamily f, InterlaceLayout layout) {
  Grid g = Subsampling(f);
  if (f == FormatFamily::Planar420 && layout != kProgressive) g.y = 4;
  return g;
}

int64_t RoundUp(int64_t v, int64_t step) { return (v + step - 1) / step * step; }

// Bytes of a plane-1 row, and the left border's share of it.
int64_t LumaBytes(RowLayout layout, int64_t pixels) {
  switch (layout) {
    case RowLayout::Rgb:
      return 4 * pixels;
    case RowLayout::Packed422:
      return (pixels + 1) / 2 * 4;
    case RowLayout::Plane:
      break;
  }
  return pixels;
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
  unfit_ = Unfit::None;
  const HostFrame& srcFrame = *activation_->src;
  const FrameLayout& src = *srcFrame.layout;
  const uint32_t stateless = HostApiVersion() >= HostVersion::FrameRequests ? NegotiationFlags::StatelessTransform : 0;
  const AddBorderParams& p = params_;
  if (p.top == 0 && p.bottom == 0 && p.left == 0 && p.right == 0) {
    if (!AcceptSource(PassThroughFormats())) return NegotiationFlags::Refuse;
    image_.sourceFamily = GetFormatFamily(src.format);
    NegotiateSameLayout(image_);
    return NegotiationFlags::ExtendedFormats | stateless;
  }
  if (!AcceptSource(Formats::FieldFormats8())) return NegotiationFlags::Refuse;
  const FormatFamily family = GetFormatFamily(src.format);
  const Grid grid = BorderGrid(family, GetInterlaceLayout(srcFrame));
  const int64_t top = RoundUp(p.top, grid.y), bottom = RoundUp(p.bottom, grid.y);
  const int64_t left = RoundUp(p.left, grid.x), right = RoundUp(p.right, grid.x);
  const int64_t width = int64_t{src.width} + left + right, height = int64_t{src.height} + top + bottom;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  // A border below 0 would leave the picture larger than the frame that holds
  // it, and no frame is wider or taller than 32-bit sizes. The format is
  // taken all the same, so that Start can say which border it refuses.
  unfit_ = p.top < 0 || p.bottom < 0 || p.left < 0 || p.right < 0 ? Unfit::Negative
           : LumaBytes(RowOf(family).layout, width) > kMax        ? Unfit::Wide
           : height > kMax                                          ? Unfit::Tall
                                                                    : Unfit::None;

  if (unfit_ == Unfit::None)
    working_ = Borders{static_cast<int32_t>(top), static_cast<int32_t>(bottom), static_cast<int32_t>(left),
                       static_cast<int32_t>(right)};
  image_.sourceFamily = family;
  RecordSourceColour(image_);
  CopyLayoutToDestination();
  FrameLayout& dst = *activation_->dst->layout;
  if (unfit_ == Unfit::None) {
    dst.width = static_cast<int32_t>(width);
    dst.height = static_cast<int32_t>(height);
  }
  // The source's pitches do not hold the enlarged rows: the host lays out every plane.
  dst.pitch = dst.pitch2 = dst.pitch3 = dst.pitch4 = 0;
  image_.destinationFamily = GetFormatFamily(dst.format);
  RecordDestinationColour(image_);
  return NegotiationFlags::SeparateOutput | NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows |
         stateless;
}

void AddBorderFilter::Start() {
  started_ = false;
  if (unfit_ != Unfit::None) RefuseBorders();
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

void AddBorderFilter::RefuseBorders() const {
  const AddBorderParams& p = params_;
  char text[160];
  if (unfit_ == Unfit::Negative) {
    const struct {
      const char* name;
      int32_t value;
    } sides[] = {{"top", p.top}, {"bottom", p.bottom}, {"left", p.left}, {"right", p.right}};
    for (const auto& side : sides)
      if (side.value < 0) {
        FormatString(text, sizeof text, "The %s border (%d) is below 0!", side.name, side.value);
        break;
      }
  } else if (unfit_ == Unfit::Wide) {
    FormatString(text, sizeof text, "The left and right borders (%d, %d) make rows longer than %d bytes!", p.left,
                 p.right, std::numeric_limits<int32_t>::max());
  } else {
    FormatString(text, sizeof text, "The top and bottom borders (%d, %d) make a frame taller than %d rows!", p.top,
                 p.bottom, std::numeric_limits<int32_t>::max());
  }
  RaiseError(text);
}

void AddBorderFilter::Run() {
  if (!started_ || working_.None()) return;
  const ImageSide& s = image_.source;
  const ImageSide& d = image_.destination;
  const FamilyRow& row = RowOf(image_.sourceFamily);
  if (image_.sourceFamily == FormatFamily::Other || image_.sourceFamily == FormatFamily::PlanarRgb) return;
  // A negotiation since Start may have given other borders than the frames were described with.
  if (d.width[kPlaneY] != s.width[kPlaneY] + working_.left + working_.right ||
      d.height[kPlaneY] != s.height[kPlaneY] + working_.top + working_.bottom)
    return;
  const FramePlaneView src = ViewOf(*activation_->src, s), dst = ViewOf(*activation_->dst, d);

  // A picture without samples leaves a frame of border alone.
  const bool empty = s.width[kPlaneY] == 0 || s.height[kPlaneY] == 0;
  const auto plane = [&](int p, int32_t top, int32_t leftBytes, uint32_t pattern) {
    const border::BorderParams params{empty ? 0 : src.rowBytes[p], empty ? 0 : src.rows[p], top, leftBytes, pattern};
    border::DrawBordered(src.plane[p], src.pitch[p], dst.plane[p], dst.pitch[p], params, dst.rowBytes[p],
                         dst.rows[p]);
  };
  const bool words = row.layout != RowLayout::Plane;
  const int32_t leftBytes = static_cast<int32_t>(LumaBytes(row.layout, working_.left));
  plane(kPlaneY, working_.top, leftBytes, words ? fillWord_ : Repeated(fillY_));

  // An odd-width packed row ends in a pair whose second pixel lies past the
  // picture: with a right border that pixel is border, its chroma the pair's.
  if (row.layout == RowLayout::Packed422 && (s.width[kPlaneY] & 1) != 0 && working_.right > 0 && !empty) {
    const int32_t spare = leftBytes + src.rowBytes[kPlaneY] - 4 + row.lumaOffset + 2;
    for (int32_t y = working_.top; y < working_.top + src.rows[kPlaneY]; ++y)
      dst.plane[kPlaneY][dst.pitch[kPlaneY] * y + spare] = fillY_;
  }

  if (row.planes == 3) {
    plane(kPlaneU, chroma_.top, chroma_.left, Repeated(fillCb_));
    plane(kPlaneV, chroma_.top, chroma_.left, Repeated(fillCr_));
  }
}

bool AddBorderFilter::Configure(WindowHandle parent) { return RunDialog<AddBorderDialog>(params_, parent); }

void AddBorderFilter::DescribeSettings(char* buffer, int32_t capacity) {
  FormatString(buffer, capacity, " Top : %d Bottom : %d Left : %d Right : %d", params_.top, params_.bottom,
               params_.left, params_.right);
}

}  // namespace border

KEVRA_DEFINE_FILTER(gAddBorderDefinition, border::AddBorderFilter, "AddBorder v1.4.3", "Add boder to picture.", true,
                    false, ConfigScriptOf<border::AddBorderFilter>())
