#include "filters/interlace/fieldshift/fieldshift_filter.h"

#include "filters/interlace/fieldshift/fieldshift_dialog.h"
#include "filters/interlace/deinterlace/kernels/kernels.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace {

bool Accepted(HostPixelFormat code) {
  return (code >= 8 && code <= 11) || (code >= 13 && code <= 17) || code == 22 || (code >= 24 && code <= 56);
}

// Frame 0 has no predecessor: the rows between the first and the last take
// Deinterlace's plain [1 2 1] blend (RGB32 keeps the middle row's fourth byte),
// the first and last rows are copied.
void BlendFrame0(const uint8_t* src, uint8_t* dst, int32_t bytes, int32_t rows, int64_t sp, int64_t dp,
                 FormatFamily family) {
  CopyPlane(src, dst, bytes, 1, sp, dp);
  if (rows < 2) return;
  const bool packed = family == FormatFamily::Yuyv || family == FormatFamily::Uyvy;
  const deint::RowLayout layout = family == FormatFamily::Rgb ? deint::RowLayout::Rgb
                                  : packed                    ? deint::RowLayout::Packed422
                                                              : deint::RowLayout::Plane;
  const int32_t count = layout == deint::RowLayout::Plane ? bytes : bytes / 4;
  deint::PlainKernelsFor(layout, false).blend.middle(src, dst + dp, count, rows - 2, sp, dp);
  CopyPlane(src + sp * (rows - 1), dst + dp * (rows - 1), bytes, 1, sp, dp);
}

// Longest doubled path the script call carries; a doubled backslash may end one past it.
constexpr size_t kScriptPathLimit = 1398;

}  // namespace

uint32_t FieldShiftFilter::NegotiateFormat() {
  if (HostApiVersion() < HostVersion::Minimum) return NegotiationFlags::Refuse;
  colourInfo_ = HasFrameInfoProvider();
  if (!Accepted(activation_->src->layout->format)) return NegotiationFlags::Refuse;
  NegotiateSameLayout(image_);
  return NegotiationFlags::SeparateOutput | NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
}

bool FieldShiftFilter::RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) {
  requester->RequestFrame(0, outputFrame, 0);
  requester->RequestFrame(0, outputFrame - 1, 0);
  return true;
}

void FieldShiftFilter::Start() {
  started_ = false;
  RequireHostVersion(HostVersion::FrameRequests);
  DescribeImages(image_, false);
  const int32_t h = image_.source.height[kPlaneY];
  switch (image_.sourceFamily) {
    case FormatFamily::Planar420:
      if (h % 4 != 0) RaiseError("Vertical size must be multiple of 4 for 4:2:0!");
      break;
    case FormatFamily::Planar410:
      if (h % 8 != 0) RaiseError("Vertical size must be multiple of 8 for 4:1:0!");
      break;
    default:
      if (h % 2 != 0) RaiseError("Vertical size must be multiple of 2!");
      break;
  }
  if (params_.fileMode) {
    const FrameRangeStatus status =
        ReadFrameRangeFile(params_.path, sizeof params_.path, kFieldShiftRangeDialect, table_);
    if (!status.Ok()) RaiseError(status.error.c_str());
  }
  started_ = true;
}

int FieldShiftFilter::PlaneCount() const {
  switch (image_.sourceFamily) {
    case FormatFamily::Rgb:
    case FormatFamily::Yuyv:
    case FormatFamily::Uyvy:
    case FormatFamily::Grey:
      return 1;
    case FormatFamily::Planar444:
    case FormatFamily::Planar422:
    case FormatFamily::Planar420:
    case FormatFamily::Planar411:
    case FormatFamily::Planar410:
      return 3;
    default:
      return 0;
  }
}

uint8_t FieldShiftFilter::ModeFor(int64_t frame) const {
  uint8_t mode = params_.mode;
  if (params_.fileMode) {
    const int i = table_.Find(frame);
    mode = i < 0 ? 0 : table_.value[i];
  }
  // A script may store a number that names no pairing: such a frame is copied.
  return mode >= FieldShiftMode::TopTop && mode <= FieldShiftMode::TopBottom ? mode : 0;
}

void FieldShiftFilter::Run() {
  if (!started_) return;
  const ImageSide& side = image_.source;
  if (side.width[kPlaneY] == 0 || side.height[kPlaneY] == 0) return;
  const HostActivation& act = *activation_;
  const HostFrame& current = act.sourceCount > 0 ? *act.sources[0] : *act.src;
  const HostFrame& previous = act.sourceCount > 1 ? *act.sources[1] : current;
  const FramePlaneView cur = ViewOf(current), prev = ViewOf(previous), dst = ViewOf(*act.dst);
  const int planes = PlaneCount();
  const uint8_t mode = ModeFor(current.frameNumber);

  for (int p = 0; p < planes; ++p) {
    const int32_t bytes = side.rowBytes[p], rows = side.height[p];
    if (mode == 0) {
      CopyPlane(cur.plane[p], dst.plane[p], bytes, rows, cur.pitch[p], dst.pitch[p]);
    } else if (current.frameNumber == 0) {
      BlendFrame0(cur.plane[p], dst.plane[p], bytes, rows, cur.pitch[p], dst.pitch[p], image_.sourceFamily);
    } else {
      // Output even rows from the first named field, odd rows from the second.
      const bool evenFromPrevious = mode == FieldShiftMode::TopTop || mode == FieldShiftMode::BottomTop;
      const int evenParity = mode == FieldShiftMode::BottomTop ? 1 : 0;
      const int oddParity = mode == FieldShiftMode::TopBottom ? 0 : 1;
      const FramePlaneView& a = evenFromPrevious ? prev : cur;
      const FramePlaneView& b = evenFromPrevious ? cur : prev;
      const int32_t fieldRows = rows / 2;
      CopyField(a.plane[p] + a.pitch[p] * evenParity, dst.plane[p], bytes, fieldRows, a.pitch[p], dst.pitch[p]);
      CopyField(b.plane[p] + b.pitch[p] * oddParity, dst.plane[p] + dst.pitch[p], bytes, fieldRows, b.pitch[p],
                dst.pitch[p]);
    }
  }
}

bool FieldShiftFilter::Configure(WindowHandle parent) {
  FieldShiftDialog dialog(params_, activation_->preview);
  return dialog.ShowModal(parent);
}

void FieldShiftFilter::DescribeSettings(char* buffer, int32_t capacity) {
  if (params_.fileMode)
    FormatString(buffer, capacity, " File mode : %s", params_.path);
  else
    FormatString(buffer, capacity, " Mode : %d", params_.mode);
}

void FieldShiftFilter::WriteScriptCall(char* buffer, int32_t capacity) {
  char doubled[kScriptPathLimit + 2];
  size_t n = 0;
  for (size_t i = 0; i < sizeof params_.path && params_.path[i] != 0 && n < kScriptPathLimit; ++i) {
    if (params_.path[i] == '\\') doubled[n++] = '\\';
    doubled[n++] = params_.path[i];
  }
  doubled[n] = 0;
  FormatString(buffer, capacity, "Config(%d, %d, \"%s\")", params_.mode, params_.fileMode, doubled);
}

void FieldShiftFilter::ScriptConfig(void*, HostActivation* activation, const ScriptArgument* args, int32_t argc) {
  auto* self = ScriptTarget<FieldShiftFilter>(activation);
  const ScriptArguments a(args, argc, "0iis");
  a.Store(0, self->params_.mode);
  a.StoreSwitch(1, self->params_.fileMode);
  a.Text(2, self->params_.path, sizeof self->params_.path);
}

namespace {
const ScriptMethodEntry kMethods[] = {{&FieldShiftFilter::ScriptConfig, "Config", "0iis"}, {}};
ScriptObjectRecord kScript{nullptr, kMethods, nullptr};
}  // namespace

FilterDefinitionBlock gFieldShiftDefinition;
namespace {
[[maybe_unused]] const bool kRegistered = (BuildDefinition(gFieldShiftDefinition,
                                          TraitsOf<FieldShiftFilter>("FieldShift v3.2.2",
                                                        "Shift Field from previous and current frame.", true, true, &kScript)),
                          true);
}  // namespace
