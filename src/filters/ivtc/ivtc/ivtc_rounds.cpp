#include "filters/ivtc/ivtc/ivtc_rounds.h"

namespace ivtc {

void Rounds::Start(uint8_t threadsUsed, int32_t analysedFieldRows) {
  threadsUsed_ = threadsUsed;
  analysisBands_ = PlanBands(threadsUsed, threadsUsed, analysedFieldRows, kAnalysisBandRows).count;
  size_ = 0;
}

uint8_t Rounds::PlanAnalysis(int32_t width, int32_t rows, bool chromaHalfWidth, bool chromaHalfHeight) {
  return PlanSlices(bands_, threadsUsed_, analysisBands_, width, rows, chromaHalfWidth ? 1 : 0,
                    chromaHalfHeight ? 1 : 0, RowRule::PackedRgb, 8);
}

uint8_t Rounds::PlanMemoryBound(uint64_t bytes, int32_t width, int32_t rows, bool chromaHalfWidth) {
  return PlanSlices(bands_, threadsUsed_, MemoryBoundBands(threadsUsed_, bytes), width, rows, chromaHalfWidth ? 1 : 0,
                    0, RowRule::PackedRgb, 8);
}

uint8_t Rounds::PlanComputeBound(uint64_t samples, int32_t width, int32_t rows) {
  return PlanSlices(bands_, threadsUsed_, ComputeBoundBands(threadsUsed_, samples), width, rows, 0, 0,
                    RowRule::PackedRgb, 8);
}

int Rounds::Add(uint8_t code, BandWork& work) {
  codes_[size_] = code;
  work_[size_] = &work;
  return size_++;
}

void Rounds::Run(uint8_t bands) {
  if (bands <= 1) {
    RunBand(codes_[0], 0);
  } else if (pool_ != nullptr) {
    pool_->Pass(codes_[0], bands);
  } else {
    for (int k = 0; k < bands; ++k) RunBand(codes_[0], k);
  }
  size_ = 0;
}

void Rounds::RunBand(uint8_t code, int k) {
  if (size_ == 0 || code != codes_[0]) return;
  for (int i = 0; i < size_; ++i) work_[i]->RunBand(codes_[i], k, i);
}

}  // namespace ivtc
