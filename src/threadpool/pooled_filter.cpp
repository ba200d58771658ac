/*
 * Runs a filter's bands on pool workers together with the calling thread. PoolMembership prepares
 * the job slots and registers the filter as a pool user; a PoolRun then tries to acquire a pool,
 * and each Pass puts its code into the slots, starts the workers, runs the last band itself and
 * waits. Without a pool the same slots run one after another. SetUp has to come before the first
 * run.
 */
#include "threadpool/pooled_filter.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "threadpool/thread_pool_manager.h"

namespace {
std::atomic<ThreadPoolManager*> g_testManager{nullptr};
std::atomic<uint64_t> g_bandBytes{kMemoryBoundBandBytes};
std::atomic<uint64_t> g_bandSamples{kComputeBandSamples};
}  // namespace

void SetPoolManagerForTesting(ThreadPoolManager* manager) { g_testManager.store(manager); }

void SetMemoryBoundBandBytesForTesting(uint64_t bytes) { g_bandBytes.store(bytes); }

uint8_t MemoryBoundBands(uint8_t threads, uint64_t bytes) {
  // Read once, so the test for 0 and the division see the same value even if a setter runs in
  // between.
  const uint64_t per = g_bandBytes.load();
  if (threads <= 1 || per == 0) return threads;
  // Rounds down but never below one band: 7 MiB at 4 MiB per band gives 1, 10 MiB gives 2. The
  // early return also keeps clamp from getting an upper bound of 0.
  return static_cast<uint8_t>(std::clamp<uint64_t>(bytes / per, 1, threads));
}

void SetComputeBandSamplesForTesting(uint64_t samples) { g_bandSamples.store(samples); }

uint8_t ComputeBoundBands(uint8_t threads, uint64_t samples) {
  const uint64_t per = g_bandSamples.load();
  if (threads <= 1 || per == 0) return threads;
  // Rounds up: a 1920 x 1080 plane has 2,073,600 samples, which at 524,288 per band makes 4 bands,
  // given that many threads.
  return static_cast<uint8_t>(std::clamp<uint64_t>((samples + per - 1) / per, 1, threads));
}

bool PoolManagerUsable(const ThreadPoolManager* manager) { return manager != nullptr && manager->IsUsable(); }

void PoolMembership::SetUp(void* context, ThreadJobFunction function) {
  for (int i = 0; i < kMaxThreadJobs; ++i) {
    jobs_[i] = ThreadJob{};
    jobs_[i].function = function;
    jobs_[i].context = context;
    jobs_[i].threadIndex = static_cast<uint8_t>(i);
  }
  ThreadPoolManager* test = g_testManager.load();
  // The manager is stored, so Leave later goes to the one that registered this user, whatever the
  // test manager is by then.
  manager_ = test != nullptr ? test : ThreadPoolManager::Instance();
  userId_ = 0;
  threadCount_ = 0;
  threadsAllocated_ = false;
  // Leaves the thread count at 0, which CheckPoolCpuInfo reports.
  if (!manager_->IsUsable() || manager_->PoolCount() == 0) return;
  const uint8_t logical = manager_->LogicalCpuCount();
  threadCount_ = std::min<uint8_t>(logical, kMaxThreadJobs);
  // With one logical processor the count is 1 and no user is registered, so runs stay in the
  // calling thread.
  if (logical > 1) threadsAllocated_ = manager_->GrowPoolsAndRegister(threadCount_, &userId_);
}

// Does nothing without a registration, so a second call is harmless. The user is removed first,
// because the workers are stopped only when none is left.
void PoolMembership::Leave() {
  if (!threadsAllocated_) return;
  manager_->UnregisterUser(userId_);
  manager_->FreeWorkersWhenNoUser();
  threadsAllocated_ = false;
  userId_ = 0;
}

void PoolMembership::RunSerially(uint8_t bands, uint8_t code) {
  for (int k = 0; k < bands && k < kMaxThreadJobs; ++k) {
    ThreadJob& job = jobs_[k];
    job.threadIndex = static_cast<uint8_t>(k);
    job.code = code;
    if (job.function != nullptr) job.function(&job);
    // Code 0 marks an idle slot, the state that every pass leaves behind.
    job.code = 0;
  }
}

// The calling thread runs the last band itself while the workers run the
// others: it would only wait otherwise, and one thread more than there are
// processors would leave a spinning waiter holding up a band.
PoolRun::PoolRun(PoolMembership& membership, uint8_t bands)
    : membership_(&membership), bands_(std::min<uint8_t>(bands, kMaxThreadJobs)) {
  // One worker fewer than bands is requested. If none can be had, acquired_ stays false and Pass
  // runs serially.
  if (bands_ >= 2 && membership.ThreadsAllocated()) {
    acquired_ = membership.Manager()->AcquireAnyPool(membership.UserId(), bands_ - 1, membership.Jobs());
  }
}

PoolRun::PoolRun(PoolRun&& other) noexcept
    : membership_(other.membership_), bands_(other.bands_), acquired_(std::exchange(other.acquired_, false)) {}

PoolRun::~PoolRun() { Release(false); }

void PoolRun::Release(bool suspend) {
  if (!acquired_) return;
  // Cleared first, so the destructor after an explicit Release does not release again.
  acquired_ = false;
  membership_->Manager()->ReleasePools(membership_->UserId(), suspend);
}

void PoolRun::Pass(uint8_t code, uint8_t bands) {
  bands = std::min(bands, bands_);
  // One band runs where it is, waking nobody.
  if (!acquired_ || bands <= 1) {
    membership_->RunSerially(bands, code);
    return;
  }
  ThreadJob* jobs = membership_->Jobs();
  // Slots beyond this pass get 0. In a run of 4 bands with a pass of 2, slots 0 and 1 get the
  // code, one worker starts and this thread runs slot 1.
  for (int k = 0; k < bands_; ++k) jobs[k].code = k < bands ? code : 0;
  ThreadPoolManager* manager = membership_->Manager();
  const uint32_t id = membership_->UserId();
  // Workers 0 .. bands - 2 run their bands, this thread the last one, in the
  // job slot of a worker the round leaves waiting.
  if (manager->StartJobs(id, static_cast<uint8_t>(bands - 1))) {
    ThreadJob& own = jobs[bands - 1];
    own.threadIndex = static_cast<uint8_t>(bands - 1);
    if (own.function != nullptr) own.function(&own);
    // The codes may be cleared only after this wait, since workers still read their slots until
    // then.
    manager->WaitForJobs(id);
    for (int k = 0; k < bands_; ++k) jobs[k].code = 0;
  } else {
    membership_->RunSerially(bands, code);
  }
}
