/*
 * Runs a filter's pass band by band, on the calling thread together with pool workers, or on the
 * calling thread alone when that looks cheaper or no pool can be had. SetUp fills the job slots
 * and registers a user; PoolRun::Pass then decides through HelpersFor, PoolingPays and Acquire. In
 * a shared round the codes are written first, OpenRound resets the counter, StartJobs wakes the
 * workers, and every thread draws band numbers from nextBand_. The times recorded on the way steer
 * later passes of the same code.
 */
#include "threadpool/pooled_filter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <utility>

#include "threadpool/thread_pool_manager.h"

namespace {
// Read only in SetUp, so a filter that already exists keeps the manager it started with.
std::atomic<ThreadPoolManager*> g_testManager{nullptr};
std::atomic<uint64_t> g_bandBytes{kMemoryBoundBandBytes};
std::atomic<uint64_t> g_bandSamples{kComputeBandSamples};
std::atomic<uint64_t> g_helperWork{kHelperWorkNs};

uint64_t NowNs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// A band's time, smoothed over the passes that timed it.
void Record(uint32_t& estimate, uint64_t ns) {
  // At least 1, because an estimate of 0 means "never timed".
  const uint64_t sample = std::clamp<uint64_t>(ns, 1, UINT32_MAX);
  // A new sample counts for a quarter: an estimate of 1000 and a sample of 2000 give 1250.
  estimate = static_cast<uint32_t>(estimate == 0 ? sample : (uint64_t{estimate} * 3 + sample) / 4);
}
}  // namespace

void SetHelperWorkForTesting(uint64_t nanoseconds) { g_helperWork.store(nanoseconds); }

void SetPoolManagerForTesting(ThreadPoolManager* manager) { g_testManager.store(manager); }

void SetMemoryBoundBandBytesForTesting(uint64_t bytes) { g_bandBytes.store(bytes); }

uint8_t MemoryBoundBands(uint8_t threads, uint64_t bytes) {
  const uint64_t per = g_bandBytes.load();
  // Returning early for 0 threads also keeps the clamp's upper bound from falling below its lower
  // bound of 1.
  if (threads <= 1 || per == 0) return threads;
  // Rounds down: with 4 MiB per band, 10 MiB gives two bands and 1 MiB still gives one.
  return static_cast<uint8_t>(std::clamp<uint64_t>(bytes / per, 1, threads));
}

void SetComputeBandSamplesForTesting(uint64_t samples) { g_bandSamples.store(samples); }

uint8_t ComputeBoundBands(uint8_t threads, uint64_t samples) {
  const uint64_t per = g_bandSamples.load();
  if (threads <= 1 || per == 0) return threads;
  // Rounds up: 1920 x 1080 samples at 524288 per band give four.
  return static_cast<uint8_t>(std::clamp<uint64_t>((samples + per - 1) / per, 1, threads));
}

bool PoolManagerUsable(const ThreadPoolManager* manager) { return manager != nullptr && manager->IsUsable(); }

void PoolMembership::SetUp(void* context, ThreadJobFunction function) {
  for (int i = 0; i < kMaxThreadJobs; ++i) {
    jobs_[i] = ThreadJob{};
    jobs_[i].function = function;
    jobs_[i].context = context;
    jobs_[i].threadIndex = static_cast<uint8_t>(i);
    helpers_[i] = ThreadJob{};
    // Workers get these slots instead of the filter's own, so a worker is not tied to one band.
    helpers_[i].function = &HelpWithBands;
    helpers_[i].context = this;
    helpers_[i].code = 1;
  }
  std::fill(std::begin(bandNs_), std::end(bandNs_), 0u);
  std::fill(std::begin(pooledNs_), std::end(pooledNs_), 0u);
  std::fill(std::begin(sinceProbe_), std::end(sinceProbe_), uint8_t{0});
  ThreadPoolManager* test = g_testManager.load();
  manager_ = test != nullptr ? test : ThreadPoolManager::Instance();
  userId_ = 0;
  threadCount_ = 0;
  threadsAllocated_ = false;
  // Leaves the thread count at 0, which CheckPoolCpuInfo reports.
  if (!manager_->IsUsable() || manager_->PoolCount() == 0) return;
  const uint8_t logical = manager_->LogicalCpuCount();
  threadCount_ = std::min<uint8_t>(logical, kMaxThreadJobs);
  // The workers are made when a pass first wakes them (none while
  // multithreading is off); a pool without workers grows when it is bound.
  if (logical > 1) {
    manager_->RegisterUser(&userId_);
    threadsAllocated_ = true;
  }
}

void PoolMembership::Leave() {
  // Makes a second call, or one without a registered user, do nothing.
  if (!threadsAllocated_) return;
  manager_->UnregisterUser(userId_);
  manager_->FreeWorkersWhenNoUser();
  threadsAllocated_ = false;
  userId_ = 0;
}

void PoolMembership::RunSerially(uint8_t bands, uint8_t code) {
  const int n = std::min<int>(bands, kMaxThreadJobs);
  const uint64_t t0 = NowNs();
  for (int k = 0; k < n; ++k) {
    ThreadJob& job = jobs_[k];
    job.code = code;
    if (job.function != nullptr) job.function(&job);
    job.code = 0;
  }
  // Stores the average per band, so the estimate can be scaled to another band count.
  if (n > 0) Record(bandNs_[code], (NowNs() - t0) / static_cast<uint64_t>(n));
}

uint8_t PoolMembership::HelpersFor(uint8_t code, uint8_t bands) const {
  if (bands < 2) return 0;
  const uint64_t per = g_helperWork.load(std::memory_order_relaxed);
  if (per == 0) return static_cast<uint8_t>(bands - 1);
  const uint64_t work = uint64_t{bandNs_[code]} * bands;
  // A code never timed has an estimate of 0 and stops here, so its first pass runs serially and
  // gets timed.
  if (work < kPooledPassNs) return 0;
  // Four bands of 100000 ns hold 400000 ns of work, which wakes two helpers at 150000 ns each.
  return static_cast<uint8_t>(std::min<uint64_t>(bands - 1, work / per));
}

bool PoolMembership::PoolingPays(uint8_t code, uint8_t bands) {
  // The tests' setting of every pass waking its workers holds whatever the times.
  if (g_helperWork.load(std::memory_order_relaxed) == 0) return true;
  const uint64_t pooled = pooledNs_[code];
  if (pooled == 0 || pooled < uint64_t{bandNs_[code]} * bands) return true;
  // The pooled time changes only when a pass is pooled, so without this retry one slow result
  // would rule out the pool for good.
  sinceProbe_[code] = static_cast<uint8_t>((sinceProbe_[code] + 1) % kProbeEvery);
  return sinceProbe_[code] == 0;
}

void PoolMembership::RecordPooledPass(uint8_t code, uint64_t ns) { Record(pooledNs_[code], ns); }

// Must run before StartJobs, since workers read both values as soon as they wake.
void PoolMembership::OpenRound(uint8_t bands) {
  roundBands_ = std::min<uint8_t>(bands, kMaxThreadJobs);
  nextBand_.store(0, std::memory_order_relaxed);
}

void PoolMembership::HelpWithBands(ThreadJob* job) { static_cast<PoolMembership*>(job->context)->TakeBands(false); }

void PoolMembership::TakeBands(bool timed) {
  for (;;) {
    // Hands out each number once; the counter runs past the end by one for each thread that finds
    // nothing left.
    const uint32_t k = nextBand_.fetch_add(1, std::memory_order_relaxed);
    if (k >= roundBands_) return;
    RunBand(static_cast<int>(k), timed);
  }
}

void PoolMembership::RunBand(int k, bool timed) {
  ThreadJob& job = jobs_[k];
  if (job.function == nullptr) return;
  // Workers skip the timing because bandNs_ is not atomic and only the calling thread writes it.
  if (!timed) {
    job.function(&job);
    return;
  }
  const uint64_t t0 = NowNs();
  job.function(&job);
  Record(bandNs_[job.code], NowNs() - t0);
}

PoolRun::PoolRun(PoolMembership& membership, uint8_t bands)
    : membership_(&membership), bands_(std::min<uint8_t>(bands, kMaxThreadJobs)) {}

// The source ends up released and without a pool, so its destructor gives nothing back twice.
PoolRun::PoolRun(PoolRun&& other) noexcept
    : membership_(other.membership_),
      bands_(other.bands_),
      acquired_(std::exchange(other.acquired_, false)),
      released_(std::exchange(other.released_, true)) {}

PoolRun::~PoolRun() { Release(false); }

bool PoolRun::Acquire() {
  if (acquired_ || released_) return acquired_;
  released_ = true;  // one attempt: a refusal leaves the later passes here too
  if (bands_ < 2 || !membership_->ThreadsAllocated()) return false;
  // One worker fewer than bands, as the calling thread takes bands too.
  acquired_ = membership_->Manager()->AcquireAnyPool(membership_->UserId(), static_cast<uint8_t>(bands_ - 1),
                                                     membership_->HelperSlots());
  released_ = !acquired_;
  return acquired_;
}

void PoolRun::Release(bool suspend) {
  // Set even when no pool is held, so that later passes cannot acquire one.
  released_ = true;
  if (!acquired_) return;
  acquired_ = false;
  membership_->Manager()->ReleasePools(membership_->UserId(), suspend);
}

// The calling thread takes bands as soon as the workers are signalled and
// keeps taking them until none is left, so a worker that wakes late finds
// nothing to do, and one still asleep is taken out of the round rather than
// waited for.
void PoolRun::Pass(uint8_t code, uint8_t bands) {
  bands = std::min(bands, bands_);
  const uint8_t helpers = membership_->HelpersFor(code, bands);
  // On a busy machine the workers may wake too late to gain anything, so a
  // pass pools only while pooling was seen to pay.
  if (helpers == 0 || !membership_->PoolingPays(code, bands) || !Acquire()) {
    // Acquire is tested last, so a pass that stays in this thread for lack of work takes no pool.
    membership_->RunSerially(bands, code);
    return;
  }
  const uint64_t t0 = NowNs();
  ThreadJob* jobs = membership_->Jobs();
  for (int k = 0; k < bands_; ++k) jobs[k].code = k < bands ? code : 0;
  membership_->OpenRound(bands);
  ThreadPoolManager* manager = membership_->Manager();
  const uint32_t id = membership_->UserId();
  // If the start fails, TakeBands below still runs every band in this thread.
  const bool started = manager->StartJobs(id, helpers);
  try {
    membership_->TakeBands(true);
  } catch (...) {
    // Workers may still be running bands that use the filter, so the exception must not leave
    // before they finish.
    if (started) manager->WaitForJobs(id, true);
    for (int k = 0; k < bands_; ++k) jobs[k].code = 0;
    throw;
  }
  if (started) manager->WaitForJobs(id, true);
  for (int k = 0; k < bands_; ++k) jobs[k].code = 0;
  // Covers waking and waiting as well, which is what PoolingPays weighs against the serial time.
  membership_->RecordPooledPass(code, NowNs() - t0);
}
