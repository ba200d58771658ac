// How a filter takes part in the worker pools: one piece that every pooled
// filter derives from.
//
//   class MedianFilter final : public PooledFilter<MedianFilter> {
//    public:
//     static void RunJob(ThreadJob* job);   // the class's job body (required, public)
//   };
//   void MedianFilter::RunJob(ThreadJob* job) {
//     MedianFilter& self = JobOwner(job);
//     const MedianSlice& band = self.slices_[job->threadIndex];
//     switch (job->code) { ... }
//   }
//
// Membership. The constructor and the copy constructor both run the set-up (a
// copy is a user of its own and starts a fresh FilterBase): the 128 job slots
// get RunJob and the object, code 0 and their own index as thread index; the
// thread count is one per logical processor (at most 128) and a user is
// registered. No worker is made here: a pool grows when a pass first binds it,
// to the workers that pass's bands use. The destructor unregisters the user
// and, when it was the last, stops every worker thread. A derived copy constructor (defaulted or its own)
// goes through PooledFilter's; one of its own leaves Start buffers behind.
//
// Start, in this order:
//   CheckPoolStatus();     after the version check, even with multithreading off
//   CheckPoolUserId();
//   ... DescribeImages and the filter's own preparations ...
//   CheckPoolCpuInfo();
//   n = PoolThreadsToUse(multithreadingOn, sourceRows, destinationRows);  // or 1 for the filter's own reasons
//   bands = PlanSlices(slices_, ..., n, ...);
//   CheckPoolAllocation(bands);
// Each raises the pool's message through the host.
//
// Run. RunPass(bands, code) or RunPasses(bands, {code1, code2}) run every band
// of one pass (or of several, in turn) under one acquisition: the job body is
// called once per band k with job->threadIndex == k and job->code == the pass's
// code, and a band's slot is always job slot k (JobSlots()[k]). The thread a
// band runs on is not fixed: the calling thread takes bands from a shared
// count, and the workers that wake in time take the others, so no band waits
// for a thread that is not running; a job body reads only its own band's
// record (and per-band scratch by k). A pass whose bands, as last timed here,
// hold too little work for the workers it would wake runs in the calling
// thread, and so does the first pass of each code (it is the one timed). When
// no pool can be acquired or started, the bands run one after another in the
// calling thread, so a frame is never left unprocessed. For several operations
// under one acquisition (IVTC) or an explicit release with suspension
// (Median), hold a PoolRun:
//   PoolRun run = BeginPoolRun(bands);
//   run.Pass(code);             // all bands
//   run.Pass(code, fewer);      // the first `fewer` bands; the other slots see code 0
//   run.Release(true);          // optional (later passes run in the calling thread);
//                               // otherwise the PoolRun releases when it goes
// A job body returns at once for code 0. An exception leaving Run releases the pool.
#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>

#include "frame/filter_base.h"
#include "threadpool/thread_job.h"

class ThreadPoolManager;

inline constexpr const char* kPoolStatusMessage = "Error with the TheadPool status!";
inline constexpr const char* kPoolUserIdMessage = "Error with the TheadPool getting UserId!";
inline constexpr const char* kPoolCpuInfoMessage = "Error with the TheadPool while getting CPU info!";
inline constexpr const char* kPoolAllocationMessage = "Error with the TheadPool while allocating threadpool!";

// Test-only: the manager that pooled filters set up with from now on (null: the module's).
void SetPoolManagerForTesting(ThreadPoolManager* manager);

// The bands worth running for a pass that memory bounds over `bytes` (read and
// written), out of `threads`. Waking a worker costs tens of microseconds and
// takes the frame out of the caller's caches, so such a pass gets a band only
// for every kMemoryBoundBandBytes: a 1080p 4:2:0 frame runs in one band (split,
// the whole process took 1.3 to 1.6 times as long), 1080p RGB32 in four, 2160p
// 4:2:0 in six.
inline constexpr uint64_t kMemoryBoundBandBytes = uint64_t{4} << 20;
uint8_t MemoryBoundBands(uint8_t threads, uint64_t bytes);
// Test-only: the bytes per band from now on (0: every thread a band, whatever the size).
void SetMemoryBoundBandBytesForTesting(uint64_t bytes);

// The bands worth running for a pass that computes more than it moves, over
// `samples` samples, out of `threads`: each band gets kComputeBandSamples at
// least (rounded up). Waking a worker costs tens of microseconds, and on a busy
// machine a round waits for the last worker to be scheduled, so a band should
// carry some hundred microseconds of work: a 1080p frame of ColorSpaceConvert
// runs in four bands (in fifteen the whole process took 0.93 to 1.14 times as
// long as on one thread, medians of paired runs while other work shared the
// machine; in four 0.87 to 0.95 times), 2160p on every thread.
inline constexpr uint64_t kComputeBandSamples = uint64_t{1} << 19;
uint8_t ComputeBoundBands(uint8_t threads, uint64_t samples);
// Test-only: the samples per band from now on (0: every thread a band, whatever the size).
void SetComputeBandSamplesForTesting(uint64_t samples);

// The work a worker is woken for: a pass whose bands (as last timed) hold
// kPooledPassNs of work or more is split between the calling thread and a
// worker for each kHelperWorkNs of it; a smaller one runs in the calling
// thread. Waking a worker costs the caller a few microseconds and the worker
// tens before it runs, far more on a busy machine, and the caller then waits
// for the last band a worker took: with one or two workers that wait eats the
// gain (measured whole-process on 1080p, Median 3x3 and IVTC took longer
// pooled than on one thread).
inline constexpr uint64_t kHelperWorkNs = 150'000;
inline constexpr uint64_t kPooledPassNs = 300'000;
// Test-only: the work per worker woken from now on (0: every pass wakes a
// worker for every band but one, timed or not).
void SetHelperWorkForTesting(uint64_t nanoseconds);
// A pass that took longer pooled than in the calling thread alone tries the
// pool again once in this many passes.
inline constexpr int kProbeEvery = 16;

// The state a pooled filter keeps: its job slots and its pool membership.
class PoolMembership {
 public:
  PoolMembership() = default;
  PoolMembership(const PoolMembership&) = delete;
  PoolMembership& operator=(const PoolMembership&) = delete;

  void SetUp(void* context, ThreadJobFunction function);
  void Leave();

  ThreadJob* Jobs() { return jobs_; }
  ThreadPoolManager* Manager() const { return manager_; }
  uint32_t UserId() const { return userId_; }
  uint8_t ThreadCount() const { return threadCount_; }
  bool ThreadsAllocated() const { return threadsAllocated_; }

  // Runs `bands` slots with `code` one after another in the calling thread.
  void RunSerially(uint8_t bands, uint8_t code);

  // The workers worth waking for `bands` bands of `code` (0: none).
  uint8_t HelpersFor(uint8_t code, uint8_t bands) const;
  // Whether a pooled pass of `code` was quicker than its bands in this thread
  // alone, as last timed; when it was not, true only for one pass in
  // kProbeEvery, so that a change of the machine's load is seen.
  bool PoolingPays(uint8_t code, uint8_t bands);
  void RecordPooledPass(uint8_t code, uint64_t ns);
  // The slots the pool's workers are bound to: each takes bands of the round.
  ThreadJob* HelperSlots() { return helpers_; }
  // Opens a round of `bands` slots (their codes already written) for TakeBands.
  void OpenRound(uint8_t bands);
  // Runs bands of the open round until none is left untaken; `timed`: in the
  // calling thread, which times them.
  void TakeBands(bool timed);

 private:
  static void HelpWithBands(ThreadJob* job);
  void RunBand(int k, bool timed);

  ThreadJob jobs_[kMaxThreadJobs]{};
  ThreadJob helpers_[kMaxThreadJobs]{};
  std::atomic<uint32_t> nextBand_{0};
  uint8_t roundBands_ = 0;
  uint32_t bandNs_[256]{};    // by code: a band's time as last run in the calling thread (0: never)
  uint32_t pooledNs_[256]{};  // by code: a pooled pass's time in the calling thread (0: never)
  uint8_t sinceProbe_[256]{};
  ThreadPoolManager* manager_ = nullptr;
  uint32_t userId_ = 0;
  uint8_t threadCount_ = 0;
  bool threadsAllocated_ = false;
};

// One acquisition of a pool for a filter's bands; released when it goes.
class PoolRun {
 public:
  PoolRun(PoolMembership& membership, uint8_t bands);
  ~PoolRun();
  PoolRun(PoolRun&& other) noexcept;
  PoolRun(const PoolRun&) = delete;
  PoolRun& operator=(const PoolRun&) = delete;
  PoolRun& operator=(PoolRun&&) = delete;

  void Pass(uint8_t code) { Pass(code, bands_); }
  void Pass(uint8_t code, uint8_t bands);
  void Release(bool suspend);
  // Whether a pool is bound (false: the passes run in the calling thread).
  bool Pooled() const { return acquired_; }

 private:
  // Binds a pool on the first pass that wakes workers; false when none can be had.
  bool Acquire();

  PoolMembership* membership_;
  uint8_t bands_;
  bool acquired_ = false;
  bool released_ = false;  // no pool from now on
};

template <class Derived>
class PooledFilter : public FilterImpl<Derived> {
 public:
  PooledFilter() { SetUpPool(); }
  PooledFilter(const PooledFilter&) : FilterImpl<Derived>() { SetUpPool(); }
  ~PooledFilter() override { pool_.Leave(); }

  // The pool membership, for reading (ids, thread count).
  const PoolMembership& Pool() const { return pool_; }

  // The filter object a job slot belongs to.
  static Derived& JobOwner(const ThreadJob* job) {
    return *static_cast<Derived*>(static_cast<FilterBase*>(job->context));
  }

 protected:
  void CheckPoolStatus() const {
    if (!StatusOk()) this->RaiseError(kPoolStatusMessage);
  }
  void CheckPoolUserId() const {
    if (pool_.ThreadCount() >= 2 && pool_.UserId() == 0) this->RaiseError(kPoolUserIdMessage);
  }
  void CheckPoolCpuInfo() const {
    if (pool_.ThreadCount() == 0) this->RaiseError(kPoolCpuInfoMessage);
  }
  void CheckPoolAllocation(uint8_t bands) const {
    if (bands >= 2 && !pool_.ThreadsAllocated()) this->RaiseError(kPoolAllocationMessage);
  }

  uint8_t PoolThreadCount() const { return pool_.ThreadCount(); }
  // The pool's thread count, or 1 with multithreading off or a side under 32 rows.
  uint8_t PoolThreadsToUse(bool multithreading, int32_t sourceRows, int32_t destinationRows) const {
    if (!multithreading || sourceRows < 32 || destinationRows < 32) return 1;
    return pool_.ThreadCount();
  }

  void RunPass(uint8_t bands, uint8_t code) { RunPasses(bands, {code}); }
  void RunPasses(uint8_t bands, std::initializer_list<uint8_t> codes) {
    PoolRun run(pool_, bands);
    for (uint8_t code : codes) run.Pass(code);
  }
  PoolRun BeginPoolRun(uint8_t bands) { return PoolRun(pool_, bands); }

  ThreadJob* JobSlots() { return pool_.Jobs(); }

 private:
  void SetUpPool() { pool_.SetUp(static_cast<FilterBase*>(this), &Derived::RunJob); }
  bool StatusOk() const;

  PoolMembership pool_;
};

bool PoolManagerUsable(const ThreadPoolManager* manager);

template <class Derived>
bool PooledFilter<Derived>::StatusOk() const {
  return PoolManagerUsable(pool_.Manager());
}
