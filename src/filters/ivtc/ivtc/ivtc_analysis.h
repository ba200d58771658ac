// IVTC's analysis of a source frame: its RGB32 analysis copy (RGB32 frames
// are read as they are; 4:2:0 frames of 600 rows or 800 columns and more are
// also measured on a 720x480 copy), and its measurements against itself (how
// its own fields comb) and against the frame before it (how its fields comb
// woven with that frame's, and how far each field moved). Every measurement
// pass is cut into row bands run in the rounds the filter holds.
//
// Row order: the analysis works from each frame's last host row upwards, so
// its even rows are the bottom field and its odd rows the top field; under
// normal polarity the bottom field is a frame's first.
#pragma once

#include <cstdint>
#include <memory>

#include "filters/ivtc/ivtc/ivtc_kernel_table.h"
#include "filters/ivtc/ivtc/ivtc_rounds.h"
#include "filters/ivtc/ivtc/kernels/kernels.h"
#include "frame/aligned_bytes.h"
#include "frame/cpu.h"
#include "frame/pixel_format.h"
#include "platform/plugin_api.h"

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

namespace ivtc {

// What the analysis keeps from a Start.
struct AnalysisSetup {
  FormatFamily family;
  int32_t width, height;              // of the source's luma
  int32_t chromaWidth, chromaHeight;  // of a 4:2:0 source's chroma planes
  bool hdMode;
  bool separateOutput;   // the full-size copy of an HD frame serves the output stage
  uint8_t linesRemoved;  // in the rows of the measured image
  uint8_t threshold;     // of the comb test
  bool invertPolarity;
  uint8_t threadsUsed;
  CpuCaps caps;
};

// One comb measurement: its comb pass (fields, map, differences), the work
// map of its filter, its masked image (null: neither that nor a histogram),
// and the sums it gives.
struct CombMeasurement {
  CombArgs comb;
  uint8_t* work;
  uint8_t* masked;
  int64_t maskedPitch;
  CombSums sums;
};

// Two fields of one width and height whose SAD is taken; each steps twice its pitch.
struct SadPair {
  const uint8_t* x;
  const uint8_t* y;
  int64_t xPitch, yPitch;
};

// The planes of a 4:2:0 frame, each from its row 0.
struct Planes420 {
  const uint8_t* plane[3];
  int64_t pitch[3];
};

class Analysis final : public BandWork {
 public:
  static constexpr int kHistory = 10;
  // The HD mode's planes: luma and chroma planes a little wider than their
  // 720 and 360 samples, and its RGB32 images.
  static constexpr int64_t kHdLumaPitch = 768;
  static constexpr int64_t kHdChromaPitch = 384;
  static constexpr int64_t kHdRgbPitch = kHdWidth * 4;

  explicit Analysis(Rounds& rounds);
  Analysis(const Analysis&) = delete;
  Analysis& operator=(const Analysis&) = delete;

  // The buffers of a Start, and the members picked for it; false when a buffer cannot be had.
  bool Start(const AnalysisSetup& setup);
  void Free();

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

  // One comb measurement in buffers of the caller's: its sums into m.sums,
  // and, with a masked image, the cumulative histogram.
  void MeasureComb(CombMeasurement& m, uint32_t (*cumulative)[256]);
  // The SAD of two fields of `fieldRows` rows.
  uint32_t FieldSad(const SadPair& fields, int32_t width, int32_t fieldRows);
  // The comb-map filter of a map of `rows` frame rows through a work map.
  void FilterCombMap(uint8_t* map, uint8_t* work, int32_t width, int32_t rows);

  // The comb map and its work map of a frame, which smart deinterlacing
  // borrows once the frame's measurements are done.
  uint8_t* CombMap() const { return maps_[0].get(); }
  uint8_t* WorkMap() const { return maps_[1].get(); }
  uint8_t* Image(int k) const { return images_[k].get(); }
  uint8_t* HdImage(int k) const { return hdImages_[k].get(); }
  int64_t RgbPitch() const { return rgbPitch_; }
  uint8_t* MaskedImage(int k) const { return masked_[k].get(); }
  int64_t MaskedPitch() const { return setup_.hdMode ? kHdRgbPitch : rgbPitch_; }
  const HdIndexMaps* HdMaps() const { return hdMaps_.get(); }

  void RunBand(uint8_t code, int k, int i) override;

 private:
  struct PackedPass {
    const uint8_t* src;
    int64_t srcPitch;
    uint8_t* dst;
    int64_t dstPitch;
    int32_t width;
    PackedToRgbFn kernel;
  };
  // Up to three field pairs of one width, summed in one pass.
  struct SadPass {
    SadPair pairs[3];
    int count;
    int32_t width;
    FieldSadFn kernel;  // set as the pass is added
  };
  // What the bands of a pass of the running round read, written before the round starts.
  struct Pass {
    PackedPass packed;
    Planar420Args planar;
    Planar420ToRgbFn planarKernel;
    bool resampleWithPlanar;  // the conversion also resamples, from the source rows it has just read
    ResampleArgs resample;
    CombArgs comb;
    CombDifferenceFn combKernel;
    MapFilterArgs filter;
    MapSumArgs sums;
    MapSumFn sumKernel;
    MapSumHistogramFn sumHistogramKernel;
    SadPass sad;
  };
  // Rows measured: the analysed rows of an image, from its bottom field's first.
  struct Fields {
    const uint8_t* bottom;
    int64_t pitch;
    int32_t width, fieldRows;
  };

  Pass& AddPass(uint8_t code);
  void ConvertPacked(const PackedPass& pass, int32_t height, bool uyvy);
  // Through YUYV rows, as a YUYV frame converts; the plain conversion leaves
  // them in the work image.
  void Convert420(const Planar420Args& args);
  Pass& AddPlanarPass(const Planar420Args& args);
  // The source planes to the 720x480 luma and 360x240 chroma planes of HD mode.
  void ResampleHd(const Planes420& source);
  ResampleArgs ResampleArgsOf(const Planes420& source) const;
  // Rows [first, end) of a 4:2:0 conversion pass, for band k; in HD mode in
  // steps, each followed by the resample of the HD rows whose source rows it has just read.
  void RunPlanarBand(const Pass& pass, int k, int32_t first, int32_t end);
  // Measurements of one width and height side by side: their comb passes,
  // filters and sums in rounds of their own step, the SADs (when given) with
  // the sums; the cumulative histogram of the one with a masked image.
  void MeasureCombs(CombMeasurement* jobs, int count, const SadPass* sads, uint32_t* sadSums, uint32_t* cumulative);
  uint8_t AddFilterSteps(uint8_t code, const CombMeasurement* jobs, int count);
  void AddSadPass(const SadPass& sads);
  void AddSads(uint8_t bands, int count, uint32_t* sums) const;
  Fields AnalysedFields(const AnalysisImage& image) const;
  // The comb measurement of a frame's own fields, in the frame's buffers.
  CombMeasurement FrameJob(const Fields& fields, int masked);
  int64_t DiffPitch() const { return MaskedPitch(); }
  // The members Start picked, for the width measured; any other width takes
  // the plain members, which give the same bytes and sums.
  const KernelTable& KernelsFor(int32_t width) const { return width == kernels_.width ? kernels_ : plainKernels_; }

  Rounds& rounds_;
  AnalysisSetup setup_{};
  YuvToRgbTables tables_{};
  uint16_t chromaWeights_[3 * 256] = {};
  KernelTable kernels_{};
  KernelTable plainKernels_{};
  int64_t rgbPitch_ = 0;  // of every full-size RGB32 work image

  AlignedBytes general_;   // the YUYV work image of the plain 4:2:0 conversion, then a frame's row differences
  AlignedBytes pairDiff_;  // those of a woven pair
  AlignedBytes maps_[4];   // the comb map and its work map of a frame, and those of a pair
  AlignedBytes masked_[2];
  AlignedBytes images_[kHistory];
  AlignedBytes hdImages_[kHistory];
  AlignedBytes hdPlanes_;
  uint8_t* hdPlane_[3] = {};
  std::unique_ptr<HdIndexMaps> hdMaps_;
  AlignedBytes planarScratch_;  // the 4:2:0 conversion's rows of each band
  int32_t planarScratchStride_ = 0;
  std::unique_ptr<uint32_t[]> bandHistograms_;  // 256 counts for each band
  Pass passes_[kRoundPasses] = {};
};

}  // namespace ivtc
