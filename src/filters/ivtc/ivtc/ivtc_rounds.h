// IVTC's rounds of band passes. Passes whose bands read nothing that another
// band of them writes (or only rows an earlier pass of the same band wrote)
// share a round of the pool: each band runs its part of every pass in turn.
// The round's first code is the job code the pool's workers get; every pass
// belongs to the part that added it, which runs its bands.
#pragma once

#include <cstdint>

#include "filters/ivtc/ivtc/kernels/kernels.h"
#include "frame/plan_slices.h"
#include "threadpool/pooled_filter.h"

namespace ivtc {

// The largest round: the grow steps of two measurements, their sums and the SADs.
inline constexpr int kRoundPasses = 5;

// IVTC's band record: the rows PlanSlices gives, and what the band measured.
struct BandRecord : SliceRecord {
  CombSums sums[kRoundPasses];  // of each pass of the round
  uint32_t sad[3];              // of each field pair of the round's SAD pass
};

// A part whose passes run in rounds: band k of its pass i, added under `code`.
class BandWork {
 public:
  virtual void RunBand(uint8_t code, int k, int i) = 0;

 protected:
  ~BandWork() = default;
};

class Rounds {
 public:
  // analysedFieldRows: the field rows the measurements read, which cap their bands.
  void Start(uint8_t threadsUsed, int32_t analysedFieldRows);
  uint8_t ThreadsUsed() const { return threadsUsed_; }
  uint8_t AnalysisBands() const { return analysisBands_; }

  // The acquisition of the running frame (null: none); without one, or when
  // the pool cannot be had, the bands run in the calling thread.
  void Hold(PoolRun* run) { pool_ = run; }

  // The bands of a measurement pass over `rows` rows of `width`, halving the
  // chroma rows and widths as the flags say; returns the band count.
  uint8_t PlanAnalysis(int32_t width, int32_t rows, bool chromaHalfWidth, bool chromaHalfHeight);
  // The bands of a deinterlacing pass over `rows` field rows: as many as its
  // work is worth (bytes it moves, or samples it tests), at most the threads used.
  uint8_t PlanMemoryBound(uint64_t bytes, int32_t width, int32_t rows, bool chromaHalfWidth);
  uint8_t PlanComputeBound(uint64_t samples, int32_t width, int32_t rows);

  // The next pass of the round: its index in the round, where `work` keeps its arguments.
  int Add(uint8_t code, BandWork& work);
  // The round's bands, on the pool when one is held and there are several.
  void Run(uint8_t bands);
  // Band k of every pass of the round, in the order they were added; a job
  // whose code does not open the running round runs nothing.
  void RunBand(uint8_t code, int k);

  BandRecord& Band(int k) { return bands_[k]; }
  const BandRecord& Band(int k) const { return bands_[k]; }

 private:
  // Bands of fewer field rows than this cost more in starting and waiting for
  // their threads than they save (the analysis rounds are short).
  static constexpr int32_t kAnalysisBandRows = 24;

  uint8_t threadsUsed_ = 1;
  uint8_t analysisBands_ = 1;  // at most threadsUsed_
  BandRecord bands_[kMaxSlices] = {};
  uint8_t codes_[kRoundPasses] = {};
  BandWork* work_[kRoundPasses] = {};
  int size_ = 0;
  PoolRun* pool_ = nullptr;
};

}  // namespace ivtc
