/*
 * Turns planar 4:2:0 frames into 4:2:2 by cutting each frame into bands of rows that pool threads
 * up-sample. NegotiateFormat settles the destination format; Start then derives the band plan,
 * weight tables and comb rows from it and from the settings. Run puts the frame's planes into the
 * bands and the shared values into work_, and RunJob reads both on each thread. Run does nothing
 * until a Start has completed, and End releases the buffers again.
 */
#include "filters/colour/autoyuy2/autoyuy2_filter.h"

#include <new>

#include "filters/colour/autoyuy2/autoyuy2_dialog.h"
#include "frame/entries.h"
#include "frame/row_helpers.h"

namespace autoyuy2 {
namespace {

// The 4:2:2 code of an output setting, of the source's matrix and range; a
// deeper source always gives planar 4:2:2 of 16 bits.
HostPixelFormat DestinationFormat(uint8_t output, bool deep, bool fullRange, ImageMatrix matrix) {
  if (deep) return PixelFormat::Yuv422P16;
  // An output byte other than Yuy2 or Uyvy falls to planar 4:2:2, which is also the name
  // DescribeSettings gives it.
  const FormatFamily family = output == AutoYUY2Output::Yuy2   ? FormatFamily::Yuyv
                              : output == AutoYUY2Output::Uyvy ? FormatFamily::Uyvy
                                                               : FormatFamily::Planar422;
  // A matrix other than BT.709 counts as BT.601, in step with the colorSpace that NegotiateFormat
  // records.
  return FormatCode(family, matrix == ImageMatrix::Bt709 ? ImageMatrix::Bt709 : ImageMatrix::Bt601, fullRange, 8);
}

// The largest sample value of a depth, as the destination's colour information gives it.
uint32_t MaximumOf(int bitDepth) {
  switch (bitDepth) {
    case 8: return 255;
    case 10: return 1023;
    case 12: return 4095;
    case 14: return 16383;
    default: return 65535;
  }
}

// On false, output keeps its old value; Start then leaves started_ false, so Run returns without
// touching the frame.
bool OutputOf(FormatFamily family, upsample420::Output& output) {
  switch (family) {
    case FormatFamily::Yuyv: output = upsample420::Output::Yuyv; return true;
    case FormatFamily::Uyvy: output = upsample420::Output::Uyvy; return true;
    case FormatFamily::Planar422: output = upsample420::Output::Planar; return true;
    default: return false;
  }
}

// Counts picture bytes without pitch padding, in 64 bits so the products cannot overflow. An 8-bit
// 4:2:0 side of 1920x1080 gives 1920 * 1080 + 2 * 960 * 540 = 3110400.
int64_t FrameBytes(const ImageSide& side) {
  int64_t n = 0;
  for (int p = 0; p < 3; ++p) n += int64_t{side.rowBytes[p]} * side.height[p];
  return n;
}

}  // namespace

// started_ is not copied and keeps its default of false, so Run on a copy returns at once until
// the copy has had its own Start.
AutoYUY2Filter::AutoYUY2Filter(const AutoYUY2Filter& other)
    : PooledFilter<AutoYUY2Filter>(other), params_(other.params_), caps_(other.caps_) {}

AutoYUY2Filter::~AutoYUY2Filter() = default;

bool AutoYUY2Filter::Init() {
  caps_ = CpuCaps::FromFlags(CpuFeatures(), false);
  return true;
}

uint32_t AutoYUY2Filter::NegotiateFormat() {
  colorInfo_ = HasFrameInfoProvider();
  if (!AcceptSource(Formats::Planar420Formats())) return NegotiationFlags::Refuse;
  const HostFrame& src = *activation_->src;
  const bool full = IsFullRange(src);
  const ImageMatrix matrix = GetImageMatrix(src);
  // The samples' container decides, not the bits the colour information gives them.
  const bool deep = DescribePixelFormat(src.layout->format).bitDepth > 8;
  NegotiateToFormat(desc_, DestinationFormat(params_.outputFormat, deep, full, matrix));
  HostFrame& dst = *activation_->dst;
  if (FrameColorInfo* info = colorInfo_ ? ColorInfo(dst) : nullptr) {
    info->colorRange = full ? 2 : 1;
    info->colorSpace = matrix == ImageMatrix::Bt709 ? 2 : 1;
    RecordDestinationColour(desc_);  // with what it has just been given
  }
  dst.layout->pitch = 0;  // the host's to choose
  constexpr uint32_t kFlags =
      NegotiationFlags::SeparateOutput | NegotiationFlags::ExtendedFormats | NegotiationFlags::AlignedRows;
  if (colorInfo_) return kFlags | NegotiationFlags::StatelessTransform | NegotiationFlags::UsesFrameColorInfo;
  return HostApiVersion() >= HostVersion::FrameRequests ? kFlags | NegotiationFlags::StatelessTransform : kFlags;
}

void AutoYUY2Filter::FreeBuffers() {
  // These pointers lead into combBytes_, so they are cleared along with it. Start sets them again
  // for the automatic and test modes only.
  for (auto& band : comb_)
    for (auto& plane : band)
      for (uint8_t*& row : plane) row = nullptr;
  combBytes_.reset();
  weightsDeep_.reset();
  weights8_.reset();
}

void AutoYUY2Filter::Start() {
  RequireHostVersion(HostVersion::Minimum);
  CheckPoolStatus();
  CheckPoolUserId();
  // Cleared before the buffers go, so a Start that stops at a check below leaves Run idle instead
  // of reading released tables.
  started_ = false;
  FreeBuffers();

  DescribeImages(desc_, false);
  const ImageSide& s = desc_.source;
  const int32_t w = s.width[kPlaneY], h = s.height[kPlaneY];
  if (const char* error = FieldHeightError(FormatFamily::Planar420, h)) RaiseError(error);
  // Eight luma rows give four chroma rows, two for each field, so an interlaced blend has a second
  // row of its own field to read.
  if (h < 8 || w < 4) RaiseError("Size must be at least 4x8!");
  CheckPoolCpuInfo();

  // A mode byte past the last code becomes 0, progressive. Run uses this stored mode, not the
  // setting, because the comb rows exist only for the mode seen here.
  mode_ = static_cast<upsample420::Mode>(params_.convertMode <= AutoYUY2Mode::Last ? params_.convertMode : 0);
  deep_ = DescribePixelFormat(activation_->src->layout->format).bitDepth > 8;
  const bool known = OutputOf(desc_.destinationFamily, output_);
  // The SIMD progressive and interlaced rows are bound by memory, the
  // per-sample rows of the plain kernels by the processor.
  const uint8_t threads = PoolThreadsToUse(params_.mt != 0, h, desc_.destination.height[kPlaneY]);
  // known is tested first because output_ may still hold the value of an earlier Start when the
  // family was not recognised.
  const bool memoryBound = known && upsample420::Select(caps_, output_, mode_, deep_).simd;
  const uint8_t n =
      memoryBound ? MemoryBoundBands(threads, uint64_t(FrameBytes(s) + FrameBytes(desc_.destination))) : threads;
  const int32_t chromaWidth = (w + 1) / 2;
  // The count returned here, not n, sizes the comb block and drives the later loops and the pool.
  bands_ = PlanSlices(slices_, n, n, w, h, 1, 1, RowRule::Planar, s.bitDepth);
  for (int k = 0; k < bands_; ++k) {
    Slice& band = slices_[k];
    // 4:2:2 chroma rows are the luma rows; both planes cover an odd width's last column.
    band.destinationFirstChromaRow = band.destinationFirstRow;
    band.destinationEndChromaRow = band.destinationEndRow;
    band.sourceChromaWidth = band.destinationChromaWidth = chromaWidth;
  }

  // Samples of 8 bits need only 256 entries a factor, so the wide table then has 768 values
  // instead of 196608.
  const uint32_t deepEntries = deep_ ? upsample420::kWeightEntriesDeep : upsample420::kWeightEntries8;
  weights8_.reset(new (std::nothrow) uint16_t[3 * upsample420::kWeightEntries8]);
  weightsDeep_.reset(new (std::nothrow) uint32_t[3 * deepEntries]);
  if (!weights8_ || !weightsDeep_) RaiseOutOfMemory();
  if (mode_ == upsample420::Mode::Automatic || mode_ == upsample420::Mode::Test) {
    const size_t row = static_cast<size_t>(chromaWidth);
    // Each band owns six rows, three for each chroma plane, so threads never write each other's
    // flags. With a chroma width of 360, band 1 starts at byte 2160 and its second plane at 3240.
    combBytes_.reset(new (std::nothrow) uint8_t[6 * row * bands_]);
    if (!combBytes_) RaiseOutOfMemory();
    for (int k = 0; k < bands_; ++k) {
      uint8_t* rows = combBytes_.get() + 6 * row * k;
      for (int r = 0; r < 3; ++r) {
        comb_[k][0][r] = rows + r * row;
        comb_[k][1][r] = rows + (3 + r) * row;
      }
    }
  }
  upsample420::FillChromaWeightTables(weights8_.get(), upsample420::kWeightEntries8);
  upsample420::FillChromaWeightTables(weightsDeep_.get(), deepEntries);

  CheckPoolAllocation(bands_);
  // Set last, when the allocations and checks above have all passed.
  started_ = known;
}

void AutoYUY2Filter::End() {
  FreeBuffers();
  started_ = false;
}

void AutoYUY2Filter::RunJob(ThreadJob* job) {
  if (job->code == 0) return;
  const AutoYUY2Filter& f = JobOwner(job);
  const int k = job->threadIndex;
  // Copied because all threads read the same work_, while the comb rows differ from band to band.
  // They are null in the progressive and interlaced modes.
  upsample420::UpsampleParams params = f.work_;
  for (int plane = 0; plane < 2; ++plane)
    for (int r = 0; r < 3; ++r) params.comb[plane][r] = f.comb_[k][plane][r];
  upsample420::Upsample(f.caps_, f.output_, f.mode_, f.deep_, f.slices_[k].band, params);
}

void AutoYUY2Filter::Run() {
  if (!started_) return;
  const ImageSide& s = desc_.source;
  if (s.width[kPlaneY] == 0 || s.height[kPlaneY] == 0) return;
  const HostFrame& src = *activation_->src;
  const HostFrame& dst = *activation_->dst;
  if (FrameColorInfo* info = colorInfo_ ? ColorInfo(dst) : nullptr) {
    const uint32_t top = MaximumOf(s.bitDepth);
    for (uint32_t& m : info->maxValue) m = top;
  }
  const FramePlaneView from = ViewOf(src, s), to = ViewOf(dst, desc_.destination);
  for (int k = 0; k < bands_; ++k) {
    upsample420::Band& b = slices_[k].band;
    // Every band gets the planes of the whole frame, since a blend also reads chroma rows outside
    // the band; first and end limit the rows it covers.
    for (int p = 0; p < 3; ++p) {
      b.src[p] = from.plane[p];
      b.srcPitch[p] = from.pitch[p];
      b.dst[p] = to.plane[p];
      b.dstPitch[p] = to.pitch[p];
    }
    b.width = s.width[kPlaneY];
    b.height = s.height[kPlaneY];
    b.first = slices_[k].destinationFirstRow;
    b.end = slices_[k].destinationEndRow;
  }
  // Without a kernel for this combination the pool is not started and no pixels are written.
  if (upsample420::Select(caps_, output_, mode_, deep_).kernel == nullptr) return;
  work_ = upsample420::UpsampleParams{};
  work_.weights8 = weights8_.get();
  work_.weightsDeep = weightsDeep_.get();
  // Taken from the live setting, so a changed threshold works from the next frame without a new
  // Start.
  work_.threshold = params_.threshold;
  work_.bitDepth = s.bitDepth;
  // Must follow the writes above, because the jobs read slices_ and work_.
  RunPass(bands_, 1);
}

bool AutoYUY2Filter::Configure(WindowHandle parent) { return RunDialog<AutoYUY2Dialog>(params_, parent); }

void AutoYUY2Filter::DescribeSettings(char* buffer, int32_t capacity) {
  static const char* const kOutputs[] = {" Output : YUY2", " Output : UYVY", " Output : Planar 4:2:2"};
  const char* output = kOutputs[params_.outputFormat <= AutoYUY2Output::Last ? params_.outputFormat : 2];
  switch (params_.convertMode) {
    case AutoYUY2Mode::Automatic:
      FormatString(buffer, capacity, "%s Mode : Automatic Threshold : %d", output, params_.threshold);
      break;
    case AutoYUY2Mode::Test:
      FormatString(buffer, capacity, "%s Mode : Test Threshold : %d", output, params_.threshold);
      break;
    case AutoYUY2Mode::Interlaced: FormatString(buffer, capacity, "%s Mode : Interlaced", output); break;
    // Mode bytes past the last code land here too, matching Start's fallback to progressive.
    default: FormatString(buffer, capacity, "%s Mode : Progressive", output); break;
  }
}

}  // namespace autoyuy2

KEVRA_DEFINE_FILTER(gAutoYUY2Definition, autoyuy2::AutoYUY2Filter, "AutoYUY2 v4.1.3",
                    "Convert Planar4:2:0 to 4:2:2 modes. [SSE2][AVX][AVX2] Optimised.", true, false,
                    ConfigScriptOf<autoyuy2::AutoYUY2Filter>())
