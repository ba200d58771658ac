// IVTC: automatic inverse telecine over a look-ahead window of source frames.
//
// Each source frame that enters the analysis gets an RGB32 copy (RGB32 frames
// are read as they are; 4:2:0 frames of 600 rows or 800 columns and more are
// also measured on a 720x480 copy), and is measured against itself (how its own
// fields comb) and against the frame before it (how its fields comb woven with
// that frame's, and how far each field moved). Every measurement pass is cut
// into row bands run over the thread pool under one acquisition per frame.
//
// Row order: the analysis works from each frame's last host row upwards, so
// its even rows are the bottom field and its odd rows the top field; under
// normal polarity the bottom field is a frame's first.
#pragma once

#include <cstdint>

#include "filters/ivtc/ivtc/ivtc_jobs.h"
#include "filters/ivtc/ivtc/ivtc_kernel_table.h"
#include "filters/ivtc/ivtc/ivtc_params.h"
#include "filters/ivtc/ivtc/ivtc_state.h"
#include "filters/ivtc/manual_plan.h"
#include "filters/ivtc/ivtc/kernels/deinterlace/kernels.h"
#include "filters/ivtc/ivtc/kernels/kernels.h"
#include "frame/aligned_bytes.h"
#include "frame/cpu.h"
#include "frame/filter_base.h"
#include "frame/frame_range_file.h"
#include "frame/plan_slices.h"
#include "threadpool/pooled_filter.h"

// A frame to deinterlace, plane by plane (one for the packed layouts): field A
// from the address of its first row (frame row 0), field B from that of its
// own (frame row 1), each stepping twice its pitch, and the output from its
// row 0. A and B may lie in two frames.
struct WovenFields {
  const uint8_t* a[3];
  int64_t aPitch[3];
  const uint8_t* b[3];
  int64_t bPitch[3];
  uint8_t* dst[3];
  int64_t dstPitch[3];
};

// The RGB32 analysis images of the two fields, by the same rule: the comb map
// of smart deinterlacing is built from them unless it takes the luma.
struct AnalysisFields {
  const uint8_t* a;
  int64_t aPitch;
  const uint8_t* b;
  int64_t bPitch;
};

// An RGB32 image the measurements read, row 0 first in the analysis's row order.
struct AnalysisImage {
  const uint8_t* rows;
  int64_t pitch;
  int32_t width, height;
};

struct FrameMeasures {
  uint32_t differenceTotal;  // of the frame's own fields
  uint32_t combSum;
};

// A frame against the one after it.
struct PairMeasures {
  uint32_t differenceTotal;  // first field of the earlier frame woven with the second of the later
  uint32_t combSum;
  uint32_t topSad, bottomSad, maskSad;
};

// The newest frame of the history: its own fields, and its pairing with the frame before it.
struct NewestMeasures {
  FrameMeasures frame;
  PairMeasures pair;
};

// Passes whose bands read nothing that another band of them writes (or only
// rows an earlier pass of the same band wrote) share a round of the pool: each
// band runs its part of every pass in turn. The largest round: the grow steps
// of two measurements, their sums and the SADs.
inline constexpr int kRoundPasses = 5;

// IVTC's band record: the rows PlanSlices gives, and what the band measured.
struct IVTCSlice : SliceRecord {
  ivtc::CombSums sums[kRoundPasses];  // of each pass of the round
  uint32_t sad[3];                    // of each field pair of the round's SAD pass
};

class IVTCFilter final : public PooledFilter<IVTCFilter> {
 public:
  IVTCFilter();
  // A copy takes the settings and CPU levels; its history, ranges and buffers are made by its own Start.
  IVTCFilter(const IVTCFilter& other);
  ~IVTCFilter() override;

  bool Init() override;
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  void End() override;
  bool RequestSourceFrames(int64_t outputFrame, FrameRequester* requester) override;
  KEVRA_FILTER_SETTINGS("0iiiiiiiiiiiiiiiis");
  // Band k of every pass of the round that its job code opens.
  static void RunJob(ThreadJob* job);

  IVTCParams params_;

  // --- The analysis of one source frame, for the history that Run keeps.

  // One acquisition of the pool for every pass run while it lives (one frame's
  // worth); without it, or when the pool cannot be had, the passes run their
  // bands in the calling thread.
  class PoolHold {
   public:
    explicit PoolHold(IVTCFilter& filter);
    ~PoolHold();
    PoolHold(const PoolHold&) = delete;
    PoolHold& operator=(const PoolHold&) = delete;

   private:
    IVTCFilter& filter_;
    PoolRun run_;
  };

  // The image the measurements of a frame read: its RGB32 copy in history
  // entry `entry` (made here, with the HD copy in HD mode) or, for RGB32
  // sources, the frame itself.
  AnalysisImage PrepareAnalysis(const HostFrame& frame, int entry);
  // The frame's own fields over the analysed rows; writes masked comb image
  // `masked` (0 or 1) and the cumulative histogram of the row differences.
  FrameMeasures MeasureFrame(const AnalysisImage& image, int masked, uint32_t (&cumulative)[256]);
  // MeasureFrame of the later frame, and its pairing with the earlier one: the
  // comb measurement of their fields woven by the polarity setting, and the
  // SADs of their fields and of their masked comb images.
  NewestMeasures MeasureNewest(const AnalysisImage& earlier, const AnalysisImage& later, int maskedEarlier,
                               int maskedLater, uint32_t (&cumulative)[256]);
  // The field rows measured in an image: lines removed left out at both ends.
  int32_t FieldRowsOf(const AnalysisImage& image) const { return AnalysedFields(image).fieldRows; }

  // --- The banded passes; pointers address row 0, field rows step twice the pitch.

  void ConvertYUYVToRGB32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int64_t srcPitch,
                          int64_t dstPitch);
  void ConvertUYVYToRGB32(const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int64_t srcPitch,
                          int64_t dstPitch);
  // Through YUYV rows, as a YUYV frame converts; the plain conversion leaves
  // them in the work image.
  void Convert420ToRGB32(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* work, uint8_t* dst,
                         int32_t width, int32_t height, int64_t yPitch, int64_t uPitch, int64_t vPitch,
                         int64_t workPitch, int64_t dstPitch);
  // The source planes to the 720x480 luma and 360x240 chroma planes of HD mode.
  void ResampleHD(const uint8_t* y, const uint8_t* u, const uint8_t* v, int64_t yPitch, int64_t uPitch,
                  int64_t vPitch);
  // Returns the difference total; the comb sum in *combSum.
  uint32_t MeasureFrameComb(const uint8_t* fieldA, const uint8_t* fieldB, uint8_t* masked, uint8_t* diff,
                            uint8_t* map, uint8_t* work, uint32_t (&cumulative)[256], int32_t width,
                            int32_t fieldRows, int64_t aPitch, int64_t bPitch, int64_t diffPitch,
                            int64_t maskedPitch, uint32_t* combSum, uint8_t threshold);
  uint32_t MeasureFieldMatch(const uint8_t* fieldA, const uint8_t* fieldB, uint8_t* diff, uint8_t* map,
                             uint8_t* work, int32_t width, int32_t fieldRows, int64_t aPitch, int64_t bPitch,
                             int64_t diffPitch, uint32_t* combSum, uint8_t threshold);
  void FilterCombMap(uint8_t* map, uint8_t* work, int32_t width, int32_t rows);
  uint32_t FieldSad(const uint8_t* x, const uint8_t* y, int32_t width, int32_t fieldRows, int64_t xPitch,
                    int64_t yPitch);

  // --- Deinterlacing, each operation in bands on the pool when one is held.
  // Fields as in WovenFields; widths in pixels (bytes for a plane), field
  // rows n of 2n output rows. alignedTarget: the output is one of the filter's
  // own buffers, which permits the 16-byte members.

  void BlendFieldsRGB32(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width, int32_t fieldRows,
                        int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear, bool alignedTarget);
  void BlendFieldsYUYV(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width, int32_t fieldRows,
                       int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear, bool lumaOnly,
                       bool alignedTarget);
  void BlendFieldsUYVY(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width, int32_t fieldRows,
                       int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear, bool lumaOnly,
                       bool alignedTarget);
  void BlendFieldsPlane(const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width, int32_t fieldRows,
                        int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear, bool alignedTarget);

  // The combed parts of a frame replaced by its blend: the comb map of the
  // frame (from the RGB32 analysis fields, or with yOnly from the frame's luma),
  // filtered when mapFiltering, marks the samples taken from the blend. The
  // blend image, map and work map are the filter's scratch buffers. 4:2:0
  // chroma follows the map points of the two luma rows of its own field and
  // the two columns it covers; with yOnly it is woven unchanged.
  void SmartDeinterlaceRGB32(const WovenFields& frame, int32_t width, int32_t fieldRows, uint8_t threshold,
                             bool trilinear, bool mapFiltering);
  void SmartDeinterlaceYUYV(const WovenFields& frame, int32_t width, int32_t fieldRows, uint8_t threshold,
                            bool trilinear, bool mapFiltering, const AnalysisFields& analysis, bool yOnly);
  void SmartDeinterlaceUYVY(const WovenFields& frame, int32_t width, int32_t fieldRows, uint8_t threshold,
                            bool trilinear, bool mapFiltering, const AnalysisFields& analysis, bool yOnly);
  void SmartDeinterlacePlanar(const WovenFields& frame, int32_t width, int32_t fieldRows, uint8_t threshold,
                              bool trilinear, bool mapFiltering, const AnalysisFields& analysis, bool yOnly);

  // The output stage of Run: the destination from the plan word of the
  // current position (the manual plan's in a manual range), from the slots.
  void EmitOutput();

  // The bands of one pass over `rows` rows of `width`, halving the chroma
  // rows and widths as the flags say; returns the band count.
  uint8_t PlanSlices(int32_t width, int32_t rows, bool chromaHalfWidth, bool chromaHalfHeight);

  // --- The history Run keeps, and the plans of the current group.

  // The source frames of the running Run by slot: frames f - 2 to f + 2, f + 6
  // (twice) and f + 7 of source frame f; at source frame 0, frames 0 to 7.
  const HostFrame* Slot(int s) const { return slots_[s]; }
  // Whether the automatic plan words are those of the running frame's group,
  // made from a history that holds every frame they name. Until the history is
  // whole again after a seek, a first Run past frame 0 or a short source
  // array, it does not, and the frame passes as it is.
  bool PlanValid() const { return planValid_; }
  // Whether the manual words are those of the running frame's group, at its
  // position (in manual mode always, once Run has begun).
  bool ManualPlanValid() const;
  // Whether the running frame lies in a manual range (manual mode only).
  bool InManualRange() const { return inManualRange_; }
  // The image the measurements of history entry k read (the RGB32 copy, or
  // the HD copy in HD mode; RGB32 sources are measured in the frame itself).
  const AnalysisImage& AnalysedImage(int k) const { return analysed_[k]; }

  // --- What Start decided.
  uint8_t ThreadsUsed() const { return threadsUsed_; }
  uint8_t AnalysisBands() const { return analysisBands_; }
  bool HdMode() const { return hdMode_; }
  const ivtc::HdIndexMaps* HdMaps() const { return hdMaps_.get(); }
  const CpuCaps& Caps() const { return caps_; }
  const IVTCSlice& Slice(int k) const { return slices_[k]; }
  IVTCHistoryEntry& Entry(int k) { return history_[k]; }
  uint8_t* MaskedImage(int k) const { return masked_[k].get(); }
  int64_t MaskedPitch() const { return hdMode_ ? kHdRgbPitch : rgbPitch_; }
  const IVTCHistoryRings& Rings() const { return rings_; }
  const IVTCPlanState& Plan() const { return plan_; }
  const IVTCManualPlanState& ManualPlan() const { return manualPlan_; }
  uint8_t* const* ManualImages() const { return manualImages_; }
  const FrameRangeTable& ManualRanges() const { return ranges_; }
  bool SeparateOutput() const { return separateOutput_; }

  static constexpr int kHistory = 10;
  // The HD mode's planes: luma and chroma planes a little wider than their
  // 720 and 360 samples, and its RGB32 images.
  static constexpr int64_t kHdLumaPitch = 768;
  static constexpr int64_t kHdChromaPitch = 384;
  static constexpr int64_t kHdRgbPitch = ivtc::kHdWidth * 4;

 private:
  struct PackedPass {
    const uint8_t* src;
    int64_t srcPitch;
    uint8_t* dst;
    int64_t dstPitch;
    int32_t width;
    ivtc::PackedToRgbFn kernel;
  };
  struct SadPair {
    const uint8_t* x;
    const uint8_t* y;
    int64_t xPitch, yPitch;
  };
  // Up to three field pairs of one width, summed in one pass.
  struct SadPass {
    SadPair pairs[3];
    int count;
    int32_t width;
    ivtc::FieldSadFn kernel;  // set as the pass is added
  };
  // What the bands of a pass of the running round read, written before the round starts.
  struct Pass {
    PackedPass packed;
    ivtc::Planar420Args planar;
    ivtc::Planar420ToRgbFn planarKernel;
    bool resampleWithPlanar;  // the conversion also resamples, from the source rows it has just read
    ivtc::ResampleArgs resample;
    ivtc::CombArgs comb;
    ivtc::CombDifferenceFn combKernel;
    ivtc::MapFilterArgs filter;
    ivtc::MapSumArgs sums;
    ivtc::MapSumFn sumKernel;
    ivtc::MapSumHistogramFn sumHistogramKernel;
    SadPass sad;
  };
  // One comb measurement: its comb pass (fields, map, differences), the work
  // map of its filter, its masked image (null: neither that nor a histogram),
  // and the sums it gives.
  struct CombJob {
    ivtc::CombArgs comb;
    uint8_t* work;
    uint8_t* masked;
    int64_t maskedPitch;
    ivtc::CombSums sums;
  };

  // A pass of deinterlacing: each band runs, in this order, the kernels given.
  struct DeinterlacePass {
    ivtc::CombMapFn mapKernel;
    ivtc::CombMapArgs map;
    ivtc::FieldBlendFn blendKernel;
    ivtc::FieldBlendArgs blend;
    ivtc::ApplyMapFn applyKernel;
    ivtc::ApplyMapArgs apply;
  };
  DeinterlacePass& AddDeinterlacePass(uint8_t code);
  // The bands of a deinterlacing pass over `rows` field rows: as many as its
  // work is worth (bytes it moves, or samples it tests), at most the threads used.
  uint8_t PlanMemoryBound(uint64_t bytes, int32_t width, int32_t rows, bool chromaHalfWidth);
  uint8_t PlanComputeBound(uint64_t samples, int32_t width, int32_t rows);
  // Band k of pass i of the round, when the round's pass i has that code.
  void RunDeinterlaceBand(uint8_t code, int32_t first, int32_t end, int i);
  void AddFieldBlend(ivtc::BlendLayout layout, const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width,
                     int32_t fieldRows, int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear,
                     bool lumaOnly, bool alignedTarget);
  void BlendFields(ivtc::BlendLayout layout, const uint8_t* a, const uint8_t* b, uint8_t* dst, int32_t width,
                   int32_t fieldRows, int64_t aPitch, int64_t bPitch, int64_t dstPitch, bool trilinear,
                   bool lumaOnly, bool alignedTarget);
  // The map of smart deinterlacing in maps_[0], filtered through maps_[1] when asked.
  void BuildCombMap(uint8_t code, ivtc::CombMapFn kernel, const ivtc::CombMapArgs& args, bool mapFiltering);
  void SmartDeinterlacePacked(bool uyvy, const WovenFields& frame, int32_t width, int32_t fieldRows,
                              uint8_t threshold, bool trilinear, bool mapFiltering, const AnalysisFields& analysis,
                              bool yOnly);

  void FreeBuffers();
  void AllocateBuffers();
  void ResetState();
  void ResetRings();
  void ResetPlans();
  void ClearEntry(int k);

  // The history and plan steps of Run.
  bool TakeSlots(const HostActivation& act);
  void Analyse();
  void StartHistory();
  void RestartHistory();
  void AdvanceHistory();
  void AddFrame(const HostFrame& frame, int entry, const HostFrame* earlierFrame, int earlierEntry,
                bool earlierIsFirst);
  void ExamineNext(int64_t frame);
  // Whether the history holds what the flags of frame `frame` read before it.
  bool WholeBefore(int64_t frame) const;
  void PlanAutomatic();
  void PlanManual();
  void WriteCurrentFrame(const HostFrame& current);
  void FinishRun();
  void ConvertPacked(bool uyvy, const uint8_t* src, uint8_t* dst, int32_t width, int32_t height, int64_t srcPitch,
                     int64_t dstPitch);
  // The next pass of the round, for its arguments.
  Pass& AddPass(uint8_t code);
  void AddPlanarPass(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* work, uint8_t* dst, int32_t width,
                     int32_t height, int64_t yPitch, int64_t uPitch, int64_t vPitch, int64_t workPitch,
                     int64_t dstPitch);
  // Rows [first, end) of a 4:2:0 conversion pass, for band k; in HD mode in
  // steps, each followed by the resample of the HD rows whose source rows it has just read.
  void RunPlanarBand(const Pass& pass, int k, int32_t first, int32_t end);
  ivtc::ResampleArgs ResampleArgsOf(const uint8_t* y, const uint8_t* u, const uint8_t* v, int64_t yPitch,
                                    int64_t uPitch, int64_t vPitch) const;
  // The round's bands, on the pool when one is held and there are several.
  void RunRound(uint8_t bands);
  void RunRoundBand(uint8_t code, int k);
  // Band k of pass i of the round.
  void RunBand(uint8_t code, int k, int i);
  // Measurements of one width and height side by side: their comb passes,
  // filters and sums in rounds of their own step, the SADs (when given) with
  // the sums; the cumulative histogram of the one with a masked image.
  void MeasureCombs(CombJob* jobs, int count, const SadPass* sads, uint32_t* sadSums, uint32_t* cumulative);
  void FilterCombMaps(const CombJob* jobs, int count);
  uint8_t AddFilterSteps(uint8_t code, const CombJob* jobs, int count);
  void AddSadPass(const SadPass& sads);
  // The members Start picked, for the width measured; any other width takes
  // the plain members, which give the same bytes and sums.
  const ivtc::KernelTable& KernelsFor(int32_t width) const {
    return width == kernels_.width ? kernels_ : plainKernels_;
  }
  void AddSads(uint8_t bands, int count, uint32_t* sums) const;
  // Rows measured: the analysed rows of an image, from its bottom field's first.
  struct Fields {
    const uint8_t* bottom;
    int64_t pitch;
    int32_t width, fieldRows;
  };
  Fields AnalysedFields(const AnalysisImage& image) const;
  // The comb measurement of a frame's own fields, in the frame's buffers.
  CombJob FrameJob(const Fields& fields, int masked);
  int64_t DiffPitch() const { return hdMode_ ? kHdRgbPitch : rgbPitch_; }

  ImageDescription desc_;
  CpuCaps caps_;
  ivtc::KernelTable kernels_{};
  ivtc::KernelTable plainKernels_{};
  ivtc::YuvToRgbTables tables_{};
  uint16_t chromaWeights_[3 * 256] = {};
  bool separateOutput_ = false;
  bool started_ = false;
  bool hdMode_ = false;
  uint8_t linesRemoved_ = 0;  // as Start saw it, in the rows of the measured image
  int64_t rgbPitch_ = 0;      // of every full-size RGB32 work image
  int64_t mapStride_ = 0;

  // Buffers of the last Start.
  AlignedBytes general_;    // the YUYV work image of the plain 4:2:0 conversion, then a frame's row differences
  AlignedBytes pairDiff_;   // those of a woven pair
  AlignedBytes maps_[4];    // the comb map and its work map of a frame, and those of a pair
  // Output buffers 0 and 1, and the blend image of smart deinterlacing: frames in the source format.
  static constexpr int kBlendImage = 2;
  AlignedBytes output_[3];
  uint8_t* outputPlanes_[3][3] = {};
  int64_t outputPitch_[3] = {};
  AlignedBytes masked_[2];
  AlignedBytes images_[kHistory];
  AlignedBytes hdImages_[kHistory];
  AlignedBytes hdPlanes_;
  uint8_t* hdPlane_[3] = {};
  std::unique_ptr<ivtc::HdIndexMaps> hdMaps_;
  AlignedBytes planarScratch_;  // the 4:2:0 conversion's rows of each band
  int32_t planarScratchStride_ = 0;
  std::unique_ptr<uint32_t[]> bandHistograms_;  // 256 counts for each band

  IVTCHistoryEntry history_[kHistory];
  AnalysisImage analysed_[kHistory] = {};
  const HostFrame* slots_[8] = {};
  int64_t frame_ = 0;        // source frame of the running Run
  int64_t lastFrame_ = -1;   // of the last Run that analysed; -1: none
  int64_t chainStart_ = 0;   // first frame of the unbroken run of frames the history holds
  bool historyLive_ = false; // the history follows the Runs
  bool planValid_ = false;
  int64_t manualGroup_ = -1; // first frame of the group the manual words are for
  bool inManualRange_ = false;
  IVTCHistoryRings rings_{};
  IVTCPlanState plan_{};
  FrameRangeTable ranges_;  // manual mode's
  IVTCManualPlanState manualPlan_{};
  uint8_t* manualImages_[kHistory] = {};

  uint8_t threadsUsed_ = 1;
  // The bands of the analysis passes (at most threadsUsed_): their rounds are
  // short, and bands of fewer than kAnalysisBandRows field rows cost more in
  // starting and waiting for their threads than they save.
  static constexpr int32_t kAnalysisBandRows = 24;
  uint8_t analysisBands_ = 1;
  IVTCSlice slices_[kMaxSlices] = {};
  Pass passes_[kRoundPasses] = {};
  DeinterlacePass deinterlacePasses_[kRoundPasses] = {};
  uint8_t roundCodes_[kRoundPasses] = {};
  int roundSize_ = 0;
  PoolRun* framePool_ = nullptr;  // the acquisition of the running frame, if any
};
