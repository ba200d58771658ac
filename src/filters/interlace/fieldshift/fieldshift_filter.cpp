/*
 * Builds each output frame by interleaving one field of the previous frame with one field of the
 * current frame. Start describes the images, checks the height and loads the range file if one is
 * used; Run then asks ModeFor for the frame's pairing. Pairing 0 copies the frame, and frame 0 is
 * blended vertically instead of paired. The order of the requests in RequestSourceFrames fixes
 * which source Run takes as current and which as previous.
 */
#include "filters/interlace/fieldshift/fieldshift_filter.h"

#include "filters/interlace/fieldshift/fieldshift_dialog.h"
#include "frame/entries.h"
#include "frame/kernels/row_blend.h"
#include "frame/row_helpers.h"

namespace fieldshift {
namespace {

// Frame 0 has no predecessor: the rows between the first and the last take
// the plain [1 2 1] blend (RGB32 keeps the middle row's fourth byte),
// the first and last rows are copied.
void BlendFrame0(const uint8_t* src, uint8_t* dst, int32_t bytes, int32_t rows, int64_t sp, int64_t dp,
                 FormatFamily family) {
  CopyPlane(src, sp, dst, dp, bytes, 1);
  // A single row is finished by the copy above. With two rows the blend below gets a count of 0
  // and the last row is copied.
  if (rows < 2) return;
  const RowLayout layout = RowOf(family).layout;
  // Plane kernels count bytes here, the packed ones 4-byte units: an RGB32 row of 2560 bytes gives
  // 640.
  const int32_t count = layout == RowLayout::Plane ? bytes : bytes / 4;
  // The source pointer is the row above the first output row, so source row 0 goes with
  // destination row 1.
  rowblend::PlainKernelsFor(layout, false).blend.middle(src, sp, dst + dp, dp, {}, count, rows - 2);
  CopyPlane(src + sp * (rows - 1), sp, dst + dp * (rows - 1), dp, bytes, 1);
}

}  // namespace

uint32_t FieldShiftFilter::NegotiateFormat() {
  if (!AcceptSource(Formats::FieldFormats8())) return NegotiationFlags::Refuse;
  NegotiateSameLayout(image_);
  return NegotiationFlags::SeparateOutput | NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
}

bool FieldShiftFilter::RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) {
  // Run reads these by position: sources[0] is the current frame, sources[1] the one before. For
  // frame 0 the second request is for -1, and Run uses no pixels of it.
  requester->RequestFrame(0, outputFrame, 0);
  requester->RequestFrame(0, outputFrame - 1, 0);
  return true;
}

void FieldShiftFilter::Start() {
  // Stays false until every step below has finished, so Run does nothing after a Start that was
  // left early.
  started_ = false;
  RequireHostVersion(HostVersion::FrameRequests);
  DescribeImages(image_, false);
  if (const char* error = FieldHeightError(image_.sourceFamily, image_.source.height[kPlaneY])) RaiseError(error);
  if (params_.fileMode) LoadRangeFile(params_.path, kFieldShiftRangeDialect, table_);
  started_ = true;
}

uint8_t FieldShiftFilter::ModeFor(int64_t frame) const {
  uint8_t mode = params_.mode;
  if (params_.fileMode) {
    const int i = table_.Find(frame);
    // A frame outside every listed range gets 0, not the mode setting. Values from the file pass
    // the same range check below, so a 7 also ends as 0.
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
  // With only one source delivered, both fields come from the current frame.
  const HostFrame& previous = act.sourceCount > 1 ? *act.sources[1] : current;
  const FramePlaneView cur = ViewOf(current, side), prev = ViewOf(previous, side), dst = ViewOf(*act.dst, side);
  const int planes = RowOf(image_.sourceFamily).planes;
  const uint8_t mode = ModeFor(current.frameNumber);

  for (int p = 0; p < planes; ++p) {
    const int32_t bytes = cur.rowBytes[p], rows = cur.rows[p];
    if (mode == 0) {
      CopyPlane(cur.plane[p], cur.pitch[p], dst.plane[p], dst.pitch[p], bytes, rows);
    } else if (current.frameNumber == 0) {
      BlendFrame0(cur.plane[p], dst.plane[p], bytes, rows, cur.pitch[p], dst.pitch[p], image_.sourceFamily);
    } else {
      // Output even rows from the first named field, odd rows from the second.
      const bool evenFromPrevious = mode == FieldShiftMode::TopTop || mode == FieldShiftMode::BottomTop;
      // Parity is the source row a field starts on: 0 for even rows, 1 for odd. In mode 3 both are
      // 1, so output row 0 is row 1 of the previous frame and output row 1 is row 1 of the current
      // one.
      const int evenParity = mode == FieldShiftMode::BottomTop ? 1 : 0;
      const int oddParity = mode == FieldShiftMode::TopBottom ? 0 : 1;
      const FramePlaneView& a = evenFromPrevious ? prev : cur;
      const FramePlaneView& b = evenFromPrevious ? cur : prev;
      const int32_t fieldRows = rows / 2;
      CopyField(a.plane[p] + a.pitch[p] * evenParity, a.pitch[p], dst.plane[p], dst.pitch[p], bytes, fieldRows);
      CopyField(b.plane[p] + b.pitch[p] * oddParity, b.pitch[p], dst.plane[p] + dst.pitch[p], dst.pitch[p], bytes,
                fieldRows);
    }
  }
}

bool FieldShiftFilter::Configure(WindowHandle parent) { return RunDialog<FieldShiftDialog>(params_, parent); }

void FieldShiftFilter::DescribeSettings(char* buffer, int32_t capacity) {
  DescribeModeOrFile(buffer, capacity, params_.fileMode, params_.path, params_.mode);
}

}  // namespace fieldshift

KEVRA_DEFINE_FILTER(gFieldShiftDefinition, fieldshift::FieldShiftFilter, "FieldShift v3.2.2",
                    "Shift Field from previous and current frame.", true, true,
                    ConfigScriptOf<fieldshift::FieldShiftFilter>())
