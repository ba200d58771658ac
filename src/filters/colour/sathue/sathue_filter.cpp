/*
 * Adjusts saturation, hue, brightness and contrast of video frames through lookup tables,
 * optionally converting the range or dropping colour. NegotiateFormat settles the formats, Start
 * plans the bands and picks the kernels, and Run builds stale tables, chooses the passes for the
 * pixel family and runs them itself or through RunJob, with RunBand doing one pass on one band.
 * Run fills the plane pointers, pitches and pass list before the workers start, and they only read
 * them and the tables. Whoever changes a setting after the tables are built must call
 * RebuildTables, because Run relies on tablesCurrent_.
 */
#include "filters/colour/sathue/sathue_filter.h"

#include <string>

#include "filters/colour/sathue/sathue_dialog.h"
#include "frame/colour/color_matrix.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace sathue {
namespace {

// Limited-range codes and their full-range twins.
constexpr HostPixelFormat kTwins[][2] = {
    {9, 24},  {10, 31}, {11, 32}, {13, 33}, {14, 34}, {15, 35}, {16, 36}, {17, 37}, {22, 38}, {25, 39}, {26, 40},
    {27, 41}, {28, 42}, {29, 43}, {30, 44}, {45, 46}, {47, 48}, {49, 50}, {51, 52}, {53, 54}, {55, 56},
};

// Input leads from full range to limited, the other modes from limited to full: 24 becomes 9 under
// Input, 9 becomes 24 under Output. A code without a partner in the wanted direction, including
// one already there, comes back unchanged.
HostPixelFormat RangeTwin(HostPixelFormat code, uint8_t rangeMode) {
  const int from = rangeMode == SatHueRange::Input ? 1 : 0;
  for (const auto& pair : kTwins)
    if (pair[from] == code) return pair[1 - from];
  return code;
}

// A hue rotation needs the chroma planes apart: grey and planar only.
const FormatSet& HueFormats() {
  static const FormatSet set = Formats::FieldFormats8().Keep([](const PixelFormatInfo& f) { return !Formats::Packed(f); });
  return set;
}

const char* const kRangeNames[] = {" Input", " Output", " Input & Output"};
const char* const kMatrixNames[] = {" BT.709", " BT.601", " SMPTE 240M", " FCC", " BT.2020"};

}  // namespace

SatHueBrightContrFilter::SatHueBrightContrFilter() : tables_(std::make_unique<SatHueTables>()) {}

// A copy gets a table buffer of its own but not the contents, so two instances never write the
// same tables; Start marks them stale.
SatHueBrightContrFilter::SatHueBrightContrFilter(const SatHueBrightContrFilter& other)
    : PooledFilter<SatHueBrightContrFilter>(other),
      params_(other.params_),
      caps_(other.caps_),
      tables_(std::make_unique<SatHueTables>()) {}

SatHueBrightContrFilter::~SatHueBrightContrFilter() = default;

bool SatHueBrightContrFilter::Init() {
  caps_ = CpuCaps::FromFlags(CpuFeatures(), false);
  return true;
}

uint32_t SatHueBrightContrFilter::NegotiateFormat() {
  if (!AcceptSource(params_.hue == 0 ? Formats::FieldFormats8() : HueFormats())) return NegotiationFlags::Refuse;
  HostPixelFormat code = activation_->src->layout->format;
  if (!params_.automatic && params_.fullRange) code = RangeTwin(code, params_.rangeMode);
  NegotiateToFormat(image_, code);
  uint32_t flags = NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
  if (HostApiVersion() >= HostVersion::FrameRequests) flags |= NegotiationFlags::StatelessTransform;
  return flags;
}

SatHueSettings SatHueBrightContrFilter::Resolved() const {
  SatHueSettings s{params_.saturation, params_.brightness, params_.contrast, params_.hue,
                   params_.blackWhite != 0, params_.fullRange != 0, params_.rangeMode, params_.matrix};
  // Automatic replaces the range and matrix settings with the source's: a full-range source gives
  // InputOutput, a limited one clears fullRange. The four adjustments and black and white stay as
  // set.
  if (params_.automatic) {
    s.fullRange = image_.source.fullRange != 0;
    s.rangeMode = s.fullRange ? SatHueRange::InputOutput : SatHueRange::Input;
    s.matrix = static_cast<uint8_t>(ColorMatrixOf(image_.source.matrix));
  }
  return s;
}

void SatHueBrightContrFilter::Start() {
  RequireHostVersion(HostVersion::Minimum);
  CheckPoolStatus();
  CheckPoolUserId();
  // Cleared first and set last, so an early exit leaves Run and RebuildTables idle.
  started_ = false;
  DescribeImages(image_, false);
  CheckPoolCpuInfo();
  const ImageSide& s = image_.source;
  const int32_t w = s.width[kPlaneY], h = s.height[kPlaneY];
  // A lookup a sample runs far below memory speed: every thread gets a band.
  const uint8_t threads = PoolThreadsToUse(params_.mt != 0, h, image_.destination.height[kPlaneY]);
  const SliceFormat sampling = SliceFormatFor(image_.sourceFamily);
  bands_ = PlanSlices(slices_, threads, threads, w, h, sampling.shiftX, sampling.shiftY, sampling.rowRule, 8);
  CheckPoolAllocation(bands_);
  kernels_ = sathue::Select(caps_);
  // Built by the first frame that changes anything: the trigonometry of the
  // tables costs more than a short clip's frames do when nothing changes.
  tablesCurrent_ = false;
  started_ = true;
}

// Before a start there is no source family to build for, so nothing is built and the tables stay
// marked stale for the first frame. It must not overlap a running pass, since RunBand reads the
// tables without a lock.
void SatHueBrightContrFilter::RebuildTables() {
  if (started_) BuildSatHueTables(Resolved(), image_.sourceFamily, *tables_);
  tablesCurrent_ = started_;
}

// Runs one pass over the rows of one band, on the planes Run last set. The kernels get the same
// address as source and destination because they work in place; only the hue pass uses the two for
// different planes.
void SatHueBrightContrFilter::RunBand(uint8_t code, int band) const {
  const SliceRecord& b = slices_[band];
  const ImageSide& s = image_.source;
  const int32_t first = b.sourceFirstRow, rows = b.sourceEndRow - b.sourceFirstRow;
  // The chroma rows of the last band run to the plane's own last row (odd heights round up).
  const int32_t cFirst = b.sourceFirstChromaRow;
  const int32_t cRows = (b.lastBand ? s.height[kPlaneU] : b.sourceEndChromaRow) - cFirst;
  const SatHueTables& t = *tables_;
  const auto at = [&](int p, int32_t r) { return plane_[p] + pitch_[p] * r; };
  // An odd width still fills a whole pair: 5 pixels take 3 pairs, 12 bytes a row.
  const int32_t pairs = (s.width[kPlaneY] + 1) >> 1;
  const int32_t lumaOffset = RowOf(image_.sourceFamily).lumaOffset;
  switch (code) {
    case kRgb:
    case kRgbGrey: {
      // Black and white needs no kernel of its own here: the tables then hold a channel's luma
      // share in each coloured lane.
      const RgbArgs args{&t};
      kernels_.rgb(at(0, first), pitch_[0], at(0, first), pitch_[0], args, s.width[kPlaneY], rows);
      break;
    }
    case kYuyv:
    case kUyvy:
      kernels_.packed(at(0, first), pitch_[0], at(0, first), pitch_[0],
                      LutArgs{t.y, t.cb, t.cr, 128, lumaOffset, &t.yForm, &t.cbForm, &t.crForm}, pairs, rows);
      break;
    case kYuyvGrey:
    case kUyvyGrey:
      // Null chroma tables make the kernel write 128, the neutral chroma, to both chroma bytes.
      kernels_.packed(at(0, first), pitch_[0], at(0, first), pitch_[0],
                      LutArgs{t.y, nullptr, nullptr, 128, lumaOffset, &t.yForm}, pairs, rows);
      break;
    case kLuma:
      kernels_.plane(at(0, first), pitch_[0], at(0, first), pitch_[0], LutArgs{t.y, nullptr, nullptr, 0, 0, &t.yForm},
                     s.width[kPlaneY], rows);
      break;
    case kCb:
    case kCr: {
      const int p = code == kCb ? 1 : 2;
      kernels_.plane(at(p, cFirst), pitch_[p], at(p, cFirst), pitch_[p],
                     LutArgs{code == kCb ? t.cb : t.cr, nullptr, nullptr, 0, 0, code == kCb ? &t.cbForm : &t.crForm},
                     s.width[kPlaneU], cRows);
      break;
    }
    case kHue:
      // Both planes go in one call, since each new sample depends on the old Cb and Cr together.
      kernels_.hue(at(1, cFirst), pitch_[1], at(2, cFirst), pitch_[2], HueArgs{t.hue}, s.width[kPlaneU], cRows);
      break;
    default:
      break;
  }
}

void SatHueBrightContrFilter::RunJob(ThreadJob* job) {
  if (job->code == kNone) return;
  const SatHueBrightContrFilter& self = JobOwner(job);
  // The thread index doubles as the band number. Codes other than kFrame name a single pass;
  // kFrame walks the list Run left in frameCodes_.
  if (job->code != kFrame) {
    self.RunBand(job->code, job->threadIndex);
    return;
  }
  for (int i = 0; i < self.frameCodeCount_; ++i) self.RunBand(self.frameCodes_[i], job->threadIndex);
}

void SatHueBrightContrFilter::Run() {
  if (!started_) return;
  const ImageSide& side = image_.source;
  if (side.width[kPlaneY] == 0 || side.height[kPlaneY] == 0) return;
  const SatHueBrightContrParams& p = params_;
  const bool rangeConversion = RangeConversion();
  if (p.saturation == 0 && p.brightness == 0 && p.contrast == 0 && p.hue == 0 && !p.blackWhite && !rangeConversion)
    return;
  if (!tablesCurrent_) RebuildTables();

  // Both views are laid out from the source side, which holds only while the destination has the
  // same plane layout.
  const FramePlaneView s = ViewOf(*activation_->src, side), d = ViewOf(*activation_->dst, side);
  const FamilyRow& row = RowOf(image_.sourceFamily);
  for (int k = 0; k < 3; ++k) {
    // A host that hands a separate destination gets the source adjusted there.
    if (k < row.planes && s.plane[k] != d.plane[k])
      CopyPlane(s.plane[k], s.pitch[k], d.plane[k], d.pitch[k], s.rowBytes[k], s.rows[k]);
    plane_[k] = d.plane[k];
    pitch_[k] = d.pitch[k];
  }

  const bool bw = p.blackWhite != 0;
  // Saturation and hue leave luma alone, so a planar luma pass runs only for these three.
  const bool lumaPass = p.brightness != 0 || p.contrast != 0 || rangeConversion;
  uint8_t codes[3] = {};
  int count = 0;
  switch (image_.sourceFamily) {
    case FormatFamily::Rgb: codes[count++] = bw ? kRgbGrey : kRgb; break;
    case FormatFamily::Yuyv: codes[count++] = bw ? kYuyvGrey : kYuyv; break;
    case FormatFamily::Uyvy: codes[count++] = bw ? kUyvyGrey : kUyvy; break;
    default:
      if (lumaPass) codes[count++] = kLuma;
      if (image_.sourceFamily == FormatFamily::Grey) break;
      if (bw) {
        // Black and white needs no lookup: the chroma is filled on this thread before any luma
        // pass starts.
        for (int k = 1; k < 3; ++k) FillPlane(d.plane[k], d.pitch[k], d.rowBytes[k], d.rows[k], 128);
      } else if (p.hue != 0) {
        // One lookup by the Cb and Cr pair replaces the two separate passes, so the hue table has
        // to carry saturation and range conversion as well.
        codes[count++] = kHue;
      } else if (p.saturation != 0 || rangeConversion) {
        codes[count++] = kCb;
        codes[count++] = kCr;
      }
      break;
  }
  // No pass is left when, say, a grey picture has only saturation set, or when the fills alone
  // finished a planar black and white one.
  if (count == 0) return;
  if (bands_ == 1) {
    for (int k = 0; k < count; ++k) RunBand(codes[k], 0);
    return;
  }
  // One round for the frame: a round costs the waking of its workers, and the
  // luma and chroma passes of a band touch no other band's rows.
  for (int k = 0; k < count; ++k) frameCodes_[k] = codes[k];
  frameCodeCount_ = static_cast<uint8_t>(count);
  RunPass(bands_, count == 1 ? codes[0] : static_cast<uint8_t>(kFrame));
}

bool SatHueBrightContrFilter::Configure(WindowHandle parent) {
  SatHueBrightContrDialog dialog(params_, activation_->preview, this);
  return dialog.ShowModal(parent);
}

// Prints the resolved range and matrix, so automatic mode shows what the source gave, beside the
// adjustments as set.
void SatHueBrightContrFilter::DescribeSettings(char* buffer, int32_t capacity) {
  const SatHueSettings r = Resolved();
  const SatHueBrightContrParams& p = params_;
  std::string text;
  if (r.fullRange) {
    text += " Full range";
    // The bound keeps an unexpected mode from indexing past the three names.
    if (r.rangeMode <= SatHueRange::InputOutput) text += kRangeNames[r.rangeMode];
  }
  if (colour::IsColorMatrix(r.matrix)) text += kMatrixNames[r.matrix];
  // The minus comes from %d itself; zero counts as positive and shows as +0.
  const auto sign = [](int v) { return v < 0 ? "" : "+"; };
  char piece[64];
  const auto add = [&](const char* format, const char* s, int v) {
    FormatString(piece, sizeof piece, format, s, v);
    text += piece;
  };
  if (p.blackWhite) {
    text += " B&W Mode";
  } else {
    add(" Sat : %s%d%%", sign(p.saturation), p.saturation);
    add(" Hue : %s%d\xB0", sign(p.hue), p.hue);
  }
  add(" Bright : %s%d", sign(p.brightness), p.brightness);
  add(" Contr : %s%d%%", sign(p.contrast), p.contrast);
  FormatString(buffer, capacity, "%.255s", text.c_str());
}

}  // namespace sathue

KEVRA_DEFINE_FILTER(gSatHueBrightContrDefinition, sathue::SatHueBrightContrFilter, "Sat/Hue/Bright/Contr v4.5.3",
                    "[SSE2][AVX] Optimised.", true, false, ConfigScriptOf<sathue::SatHueBrightContrFilter>())
