/*
 * Converts RGB32 or RGB64 frames to YCbCr and planar YCbCr frames to RGB, split into horizontal
 * bands for a thread pool. NegotiateFormat fixes the direction and output layout; Start then
 * builds the tables, picks the kernels, plans the bands and allocates scratch; Run turns source
 * kind and output into a stage, which RunBand carries out for one band at a time. Bands share
 * tables, kernels and frame descriptions, and write to separate destination rows and scratch
 * slices. Run does nothing unless Start has reached its end.
 */
#include "filters/colour/rgbconvert/rgbconvert_filter.h"

#include <algorithm>
#include <cstring>

#include "filters/colour/rgbconvert/rgbconvert_dialog.h"
#include "frame/colour/color_matrix.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace rgbconv {
namespace {

using colour::ColorMatrix;
using Kind = RGBConvertSourceKind;

// Sorts the matrices into the two groups that format codes and frame colour info can express.
// BT.601, FCC and BT.2020 all answer false and take the 601 columns; the tables still use the
// matrix itself.
bool Is709Group(uint8_t matrix) {
  return matrix == static_cast<uint8_t>(ColorMatrix::Bt709) || matrix == static_cast<uint8_t>(ColorMatrix::Smpte240M);
}

// The destination code of an RGB source by output, then by limited 601, full
// 601, limited 709, full 709; 16-bit sources take the code of the column "deep".
struct OutputCodes {
  HostPixelFormat deep, limited601, full601, limited709, full709;
};
// Indexed by the output code, so the rows must keep the order of RGBConvertOutput.
constexpr OutputCodes kOutputCodes[RGBConvertOutput::Count] = {
    {58, 13, 33, 26, 40},  // YV24
    {59, 14, 34, 27, 41},  // YV16
    {78, 11, 32, 25, 39},  // YUY2
    {60, 15, 35, 28, 42},  // YV12
};

// The numbers are the codes of the three planar rows in kOutputCodes. The YUY2 codes are absent:
// that layout is written but not accepted as a source.
const FormatSet& SourceFormats() {
  static const FormatSet set = FormatSet()
                                   .Add(PixelFormat::Rgb32)
                                   .Add(PixelFormat::Rgb64)
                                   .Add(13).Add(14).Add(15)
                                   .Add(26).Add(27).Add(28)
                                   .Add(33).Add(34).Add(35)
                                   .Add(40).Add(41).Add(42)
                                   .Add(58).Add(59).Add(60);
  return set;
}

// Called only after the source was accepted, so the default case stands for RGB32 and RGB64.
Kind KindOf(FormatFamily family) {
  switch (family) {
    case FormatFamily::Planar444: return Kind::Planar444;
    case FormatFamily::Planar422: return Kind::Planar422;
    case FormatFamily::Planar420: return Kind::Planar420;
    default: return Kind::Rgb;
  }
}

}  // namespace

// Copies only settings and CPU capabilities. Tables, kernels, band plan and scratch keep their
// initial values, and started_ is false, so the copy needs its own NegotiateFormat and Start
// before Run has any effect.
RGBConvertFilter::RGBConvertFilter(const RGBConvertFilter& other)
    : PooledFilter<RGBConvertFilter>(other), params_(other.params_), caps_(other.caps_) {}

RGBConvertFilter::~RGBConvertFilter() = default;

bool RGBConvertFilter::Init() {
  caps_ = CpuCaps::FromFlags(CpuFeatures(), false);
  return true;
}

uint32_t RGBConvertFilter::NegotiateFormat() {
  if (!AcceptSource(SourceFormats())) return NegotiationFlags::Refuse;
  colorInfo_ = HasFrameInfoProvider();
  const HostFrame& src = *activation_->src;
  const HostPixelFormat code = src.layout->format;
  const int depth = GetBitDepth(src);
  kind_ = KindOf(GetFormatFamily(code));
  output_ = params_.output;

  // Stays the source's code when an RGB source meets an output outside the known ones; Run then
  // finds no stage and leaves the destination unwritten.
  HostPixelFormat out = code;
  if (kind_ == Kind::Rgb) {
    if (output_ < RGBConvertOutput::Count) {
      const OutputCodes& o = kOutputCodes[output_];
      const bool full = params_.fullRange != 0;
      // Depth decides first, and a deep source ignores matrix and range here. An 8-bit source with
      // output 1, matrix BT.709 and full range gets code 41.
      if (depth > 8) out = o.deep;
      else if (Is709Group(params_.matrix)) out = full ? o.full709 : o.limited709;
      else out = full ? o.full601 : o.limited601;
    }
  } else {
    out = depth == 8 ? PixelFormat::Rgb32 : PixelFormat::Rgb64;
  }
  NegotiateToFormat(desc_, out);
  activation_->dst->layout->pitch = 0;

  if (colorInfo_) {
    if (FrameColorInfo* info = ColorInfo(*activation_->dst)) {
      if (kind_ == Kind::Rgb) {
        info->colorSpace = Is709Group(params_.matrix) ? 2 : 1;
        info->colorRange = params_.fullRange ? 2 : 1;
      } else {
        info->colorSpace = 0;
        info->colorRange = 0;
      }
    }
    // The result differs by host: without a frame info provider bit 0x40 is left out, and a host
    // older than FrameRequests also loses bit 0x10.
    return 0x5D;
  }
  return HostApiVersion() < HostVersion::FrameRequests ? 0x0D : 0x1D;
}

void RGBConvertFilter::FreePlanes() { scratch_.reset(); }

// The order matters: the image description gives depth_, which the tables, the kernel choice and
// the scratch size depend on, and the band plan looks at the finished tables. started_ is set
// last, so a Start that is left early keeps Run idle.
void RGBConvertFilter::Start() {
  RequireHostVersion(HostVersion::Minimum);
  CheckPoolStatus();
  CheckPoolUserId();
  started_ = false;
  DescribeImages(desc_, false);
  depth_ = desc_.source.bitDepth;
  CheckPoolCpuInfo();

  const int32_t w = desc_.destination.width[kPlaneY], h = desc_.destination.height[kPlaneY];
  BuildTables();
  const rgbconv::Kernels kernels = rgbconv::Select(caps_, Deep());
  chroma_ = kernels.chroma;
  convert_ = kernels.convert;
  // A band computes more than it moves. Its pixels cost about a fifth as much
  // with the vector conversions as through the lookups (at 1080p on one
  // thread, 6 to 7 memcpys of the RGB32 frame against 31), so the lookups'
  // samples count four times over.
  const bool vector = Deep() ? caps_.avx2 : (caps_.sse2 && tables_.Eight().linear != nullptr);
  // A 1920x1080 frame counts as 2073600 with vector kernels and as 8294400 with lookups. The
  // 64-bit product keeps large frames from overflowing.
  const uint64_t cost = vector ? 1 : 4;
  const uint8_t threads = ComputeBoundBands(PoolThreadsToUse(params_.mt != 0, desc_.source.height[kPlaneY], h),
                                            cost * uint64_t(w) * uint64_t(h));
  bands_ = PlanBands(threads, threads, h);
  CheckPoolAllocation(bands_.count);

  // Scratch rows for the conversions through 4:2:2 or 4:2:0, each band its own.
  FreePlanes();
  const int64_t sample = Deep() ? 2 : 1;
  const int64_t full = int64_t{w} * sample, half = int64_t{(w + 1) / 2} * sample;
  // Rows are rounded up to whole multiples of 64 bytes. An 8-bit width of 1001 gives 1024 for full
  // rows and, from 501 chroma samples, 512 for half rows, so a band takes 4 * 1024 + 4 * 512 =
  // 6144 bytes.
  fullPitch_ = (full + 63) & ~int64_t{63};
  halfPitch_ = (half + 63) & ~int64_t{63};
  bandScratch_ = 4 * fullPitch_ + 4 * halfPitch_;
  const bool rgb = kind_ == Kind::Rgb;
  // 4:4:4 and YUY2 conversions go straight from source to destination, so scratch_ stays null for
  // them and RunBand must not touch it there.
  const bool subsampled = (rgb && (output_ == RGBConvertOutput::Yv16 || output_ == RGBConvertOutput::Yv12)) ||
                          kind_ == Kind::Planar422 || kind_ == Kind::Planar420;
  if (subsampled && !(scratch_ = AllocateAligned(bandScratch_ * bands_.count))) RaiseOutOfMemory();

  started_ = true;
}

void RGBConvertFilter::End() {
  FreePlanes();
  started_ = false;
}

// Relies on kind_, depth_ and desc_ from the last negotiation and Start, and on the current
// params_. The source's own figures are used only if all three scales are nonzero, because the
// inverse tables divide by them.
void RGBConvertFilter::BuildTables() {
  const bool rgb = kind_ == Kind::Rgb;
  const ImageSide& s = desc_.source;
  // The source's own matrix and range, once a Start has described it.
  const bool own = params_.autoDetect && !rgb && s.scaleY != 0 && s.scaleCb != 0 && s.scaleCr != 0;
  tables_.Build({rgb, depth_ > 8 ? depth_ : 8, params_.matrix, params_.fullRange != 0, own ? &s : nullptr});
}

// The last band runs to the full height and takes up what the division leaves: 10 rows in 3 bands
// of step 4 give 0 to 4, 4 to 8 and 8 to 10.
void RGBConvertFilter::BandRows(int k, int32_t& first, int32_t& end) const {
  first = k * bands_.step;
  end = k == bands_.count - 1 ? bands_.height : (k + 1) * bands_.step;
}

// Runs at the same time as other bands, hence const: it changes no member and writes only to its
// own rows and scratch slice.
void RGBConvertFilter::RunBand(int k) const {
  int32_t first, end;
  BandRows(k, first, end);
  if (end <= first) return;
  const HostActivation& act = *activation_;
  const FramePlaneView s = ViewOf(*act.src, desc_.source), d = ViewOf(*act.dst, desc_.destination);
  const int32_t w = desc_.destination.width[kPlaneY], h = bands_.height;
  const int32_t halfWidth = (w + 1) / 2;
  const rgbconv::Tables8 t8 = tables_.Eight();
  const rgbconv::TablesDeep tD = tables_.Deep();
  const rgbconv::Constants& c = tables_.Values();
  const bool deep = Deep();
  // r counts rows of the given plane, so callers halve it themselves for 4:2:0 chroma.
  const auto row = [](const FramePlaneView& v, int plane, int32_t r) { return v.plane[plane] + v.pitch[plane] * r; };
  const auto planesAt = [&](const FramePlaneView& v, int32_t r) {
    return rgbconv::Planes{{row(v, 0, r), row(v, 1, r), row(v, 2, r)}, {v.pitch[0], v.pitch[1], v.pitch[2]}};
  };
  // Both lambdas bind the constants c; the loops below reuse that name for a plane index.
  const auto toYuv = [&](const uint8_t* src, int64_t pitch, const rgbconv::Planes& out, int32_t rows) {
    if (deep) convert_.rgbTo444Deep(src, pitch, out, tD, c, w, rows);
    else convert_.rgbTo444(src, pitch, out, t8, c, w, rows);
  };
  const auto toRgb = [&](const rgbconv::Planes& in, uint8_t* out, int64_t pitch, int32_t rows) {
    if (deep) convert_.yuv444ToRgbDeep(in, out, pitch, tD, c, w, rows);
    else convert_.yuv444ToRgb(in, out, pitch, t8, c, w, rows);
  };
  // The band's scratch: full-width rows of plane c (1 Cb, 2 Cr), then half-width ones.
  uint8_t* const scratch = scratch_ ? scratch_.get() + bandScratch_ * k : nullptr;
  // With pitches of 1024 and 512, Cb and Cr start at 0 and 2048 here, and at 4096 and 5120 in
  // halfRows.
  const auto fullRows = [&](int c) { return scratch + 2 * fullPitch_ * (c - 1); };
  const auto halfRows = [&](int c) { return scratch + 4 * fullPitch_ + 2 * halfPitch_ * (c - 1); };

  switch (stage_) {
    case kRgbTo444: toYuv(row(s, 0, first), s.pitch[0], planesAt(d, first), end - first); break;
    case kRgbToYuy2:
      if (deep) convert_.rgbToYuy2Deep(row(s, 0, first), s.pitch[0], row(d, 0, first), d.pitch[0], tD, c, w, end - first);
      else convert_.rgbToYuy2(row(s, 0, first), s.pitch[0], row(d, 0, first), d.pitch[0], t8, c, w, end - first);
      break;
    case kRgbTo422:
    case kRgbTo420:
      // Band steps are even: a pair of rows never straddles two bands.
      for (int32_t r = first; r < end; r += 2) {
        // An odd height leaves a single row at the end: with 1081 rows, r = 1080 gives rows = 1
        // and chroma row 540.
        const int32_t rows = std::min(2, end - r);
        toYuv(row(s, 0, r), s.pitch[0],
              rgbconv::Planes{{row(d, 0, r), fullRows(1), fullRows(2)}, {d.pitch[0], fullPitch_, fullPitch_}}, rows);
        for (int c = 1; c < 3; ++c) {
          if (stage_ == kRgbTo422) {
            chroma_.down444To422(fullRows(c), fullPitch_, row(d, c, r), d.pitch[c], {}, w, rows);
          } else {
            // 4:2:0 is reached in two steps: both rows are halved in width into scratch, then
            // merged into the one destination row r / 2.
            chroma_.down444To422(fullRows(c), fullPitch_, halfRows(c), halfPitch_, {}, w, rows);
            chroma_.down422To420({halfRows(c), halfPitch_, rows, row(d, c, r / 2), d.pitch[c], halfWidth}, 0, 1);
          }
        }
      }
      break;
    case k444ToRgb: toRgb(planesAt(s, first), row(d, 0, first), d.pitch[0], end - first); break;
    case k422ToRgb:
    case k420ToRgb:
      for (int32_t r = first; r < end; ++r) {
        for (int c = 1; c < 3; ++c) {
          const uint8_t* chroma = row(s, c, r);
          // The kernel gets the plane's start, its full height and the image row r, not
          // band-relative ones, so the result does not depend on where bands begin.
          if (stage_ == k420ToRgb) {
            // Output row r of the whole plane's up-sampling, into the one scratch row (pitch 0).
            chroma_.up420To422({s.plane[c], s.pitch[c], (h + 1) / 2, halfRows(c), 0, halfWidth}, r, r + 1);
            chroma = halfRows(c);
          }
          chroma_.up422To444(chroma, 0, fullRows(c), 0, {w}, halfWidth, 1);
        }
        // The chroma pitches are 0 because a single row is converted for each call.
        toRgb(rgbconv::Planes{{row(s, 0, r), fullRows(1), fullRows(2)}, {s.pitch[0], 0, 0}}, row(d, 0, r), d.pitch[0], 1);
      }
      break;
    case kNone:
      break;
  }
}

// Code 0 equals kNone and means no work. The conversion itself is taken from stage_, and the
// thread index serves as the band number.
void RGBConvertFilter::RunJob(ThreadJob* job) {
  if (job->code == 0) return;
  JobOwner(job).RunBand(job->threadIndex);
}

void RGBConvertFilter::Run() {
  if (!started_) return;
  const ImageSide& side = desc_.source;
  if (side.width[kPlaneY] == 0 || side.height[kPlaneY] == 0) return;

  if (colorInfo_) {
    if (FrameColorInfo* info = ColorInfo(*activation_->dst)) {
      // The largest sample of the destination: 255 for 8 bits, 1023 for YCbCr made at depth 10,
      // and 65535 for RGB64, whatever the depth of its YCbCr source.
      const uint32_t top = depth_ == 8 ? 255u : kind_ == Kind::Rgb ? (1u << depth_) - 1 : 65535u;
      for (uint32_t& m : info->maxValue) m = top;
    }
  }

  Stage stage = kNone;
  switch (kind_) {
    case Kind::Rgb:
      switch (output_) {
        case RGBConvertOutput::Yv24: stage = kRgbTo444; break;
        case RGBConvertOutput::Yv16: stage = kRgbTo422; break;
        case RGBConvertOutput::Yuy2: stage = kRgbToYuy2; break;
        case RGBConvertOutput::Yv12: stage = kRgbTo420; break;
        default: break;
      }
      break;
    case Kind::Planar444: stage = k444ToRgb; break;
    case Kind::Planar422: stage = k422ToRgb; break;
    case Kind::Planar420: stage = k420ToRgb; break;
  }
  if (stage == kNone) return;
  // RunBand reads stage_ while the pass runs, so it must be set before RunPass and cleared only
  // after that returns.
  stage_ = stage;
  RunPass(bands_.count, static_cast<uint8_t>(stage));
  stage_ = kNone;
}

// The dialog edits params_ in place and gets this filter so that it can rebuild the tables on a
// live change.
bool RGBConvertFilter::Configure(WindowHandle parent) {
  RGBConvertDialog dialog(params_, activation_->preview, *this);
  return dialog.ShowModal(parent);
}

// With detection on and a YCbCr source, the matrix and range shown come from the source's
// description instead of the settings. The defaults give " Color matrix : BT.601 Output YV24" for
// an RGB source.
void RGBConvertFilter::DescribeSettings(char* buffer, int32_t capacity) {
  uint8_t matrix = params_.matrix;
  bool full = params_.fullRange != 0;
  if (params_.autoDetect && kind_ != Kind::Rgb) {
    full = desc_.source.fullRange != 0;
    matrix = static_cast<uint8_t>(ColorMatrixOf(desc_.source.matrix));
  }
  static constexpr const char* kMatrices[] = {" Color matrix : BT.709", " Color matrix : BT.601",
                                              " Color matrix : SMPTE 240M", " Color matrix : FCC",
                                              " Color matrix : BT.2020"};
  static constexpr const char* kOutputs[] = {" Output YV24", " Output YV16", " Output YUY2", " Output YV12"};
  char text[256] = {};
  // The limit leaves one byte of the 256 for the terminator; text that does not fit is cut off.
  const auto append = [&text](const char* piece) { std::strncat(text, piece, 255 - std::strlen(text)); };
  if (matrix < colour::kColorMatrixCount) append(kMatrices[matrix]);
  if (params_.autoDetect) append(" Autodetec");
  if (params_.output < RGBConvertOutput::Count) append(kOutputs[params_.output]);
  if (full) append(" Full Range YCbCr");
  FormatString(buffer, capacity, "%s", text);
}

}  // namespace rgbconv

KEVRA_DEFINE_FILTER(gRGBConvertDefinition, rgbconv::RGBConvertFilter, "RGBConvert v3.2.3",
                    "RGB <-> YCbCr convertion with color matrix option.\n[SSE2][AVX][AVX2] Optimised.", true, false,
                    ConfigScriptOf<rgbconv::RGBConvertFilter>())
