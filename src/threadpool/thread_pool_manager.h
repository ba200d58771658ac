// The module-wide manager of eight worker pools. Filter instances register as
// users; for a frame a user acquires a pool, binding the workers it asks for
// to its job slots (a pool with fewer grows to that count as it is bound),
// starts them, waits for them and releases the pool.
//
// Lock order: the mutex (structural changes, acquisitions) before the critical
// section (the tables). Every wait releases the critical section; the mutex is
// held across the waits of AcquirePool and GrowPools. No operation raises;
// each answers whether it succeeded.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/threads.h"
#include "threadpool/thread_job.h"
#include "threadpool/thread_pool.h"

class PoolUser {
 public:
  static constexpr int kMaxHeld = 64;
  explicit PoolUser(uint32_t userId);
  virtual ~PoolUser() = default;
  PoolUser(const PoolUser&) = default;
  PoolUser& operator=(const PoolUser&) = default;

  uint32_t id;
  uint8_t heldCount = 0;
  int8_t held[kMaxHeld];  // pool numbers, -1 for a free entry
};

class ThreadPoolManager {
 public:
  static constexpr int kPoolCount = 8;
  static constexpr int kMaxPools = 64;
  static constexpr uint32_t kSpinCount = 0x10000;

  // The module's manager (never null): created on first use, with its pools
  // made on every call until they exist; destroyed at unload.
  static ThreadPoolManager* Instance();

  // A private manager (tests, benchmarks): call EnsurePools to get its pools.
  ThreadPoolManager();
  virtual ~ThreadPoolManager();
  ThreadPoolManager(const ThreadPoolManager&) = delete;
  ThreadPoolManager& operator=(const ThreadPoolManager&) = delete;

  // What Instance does on every call: make the missing event pairs and pools.
  void EnsurePools();

  bool IsOk() const { return usable_.load(std::memory_order_acquire) != 0; }
  // Usable in the sense of the operations: usable flag set, error flag clear.
  bool IsUsable() const { return IsOk() && !InErrorState(); }
  bool InErrorState() const { return error_.load(std::memory_order_acquire) != 0; }
  uint8_t PoolCount() const { return poolCount_.load(std::memory_order_acquire); }
  // The first pool's logical processor count; 0 while no pool exists.
  uint8_t LogicalCpuCount() const { return logicalCount_.load(std::memory_order_acquire); }

  bool GrowPools(uint8_t count);
  bool RegisterUser(uint32_t* id);
  // GrowPools, then (when it succeeded) RegisterUser, as one step under the
  // mutex, so that another instance's last-user shutdown cannot fall between
  // them and leave this user registered over pools without threads. Answers
  // GrowPools' result; *id stays 0 when the registration failed.
  bool GrowPoolsAndRegister(uint8_t count, uint32_t* id);
  bool UnregisterUser(uint32_t id);
  bool FreeWorkersWhenNoUser();

  bool AcquirePool(uint32_t id, uint8_t* slot, uint8_t count, ThreadJob* jobs, int8_t* pool);
  bool AcquireAnyPool(uint32_t id, uint8_t count, ThreadJob* jobs);
  // Starts the first `workers` bound workers of each held pool (all by default).
  bool StartJobs(uint32_t id, uint8_t workers = 0xFF);
  // With `withdrawUnwoken`, the workers that have not woken for the round yet
  // are taken out of it rather than waited for (their jobs do not run): for
  // rounds whose workers only help the caller through work it takes itself.
  bool WaitForJobs(uint32_t id, bool withdrawUnwoken = false);
  bool ReleasePools(uint32_t id, bool suspend);

  // Read-outs for tests and benchmarks; take the critical section.
  struct PoolState {
    bool bound, running;
    uint32_t owner;
    uint8_t createdThreads, boundThreads;
  };
  PoolState StateOf(int pool);
  size_t UserCount();
  // The pool itself, for white-box tests (only stable while nothing else runs).
  ThreadPool* Pool(int pool) { return pools_[pool]; }

 private:
  struct PoolFlags {
    uint8_t bound = 0, running = 0, releasing = 0, waitingForEnd = 0, closing = 0;
    uint32_t owner = 0;
  };

  bool CreateEventPairs(uint8_t n);
  int FindUser(uint32_t id) const;
  void EnterErrorState();
  void StopAllThreads();
  void FreePools(bool closeEvents);
  bool GrowPoolsLocked(uint8_t count);
  // Both locks held, the pool unbound: brings it to `count` workers, or enters
  // the error state.
  bool GrowOnePool(int pool, uint8_t count);
  bool RegisterUserLocked(uint32_t* id);
  // Under the critical section: step(pool, entry) for every held entry of
  // the user naming a pool it owns; fails at once when still(user) stops holding.
  template <class Step, class Still>
  bool ForOwnedPools(uint32_t id, Step step, Still still);
  bool StartPoolJobs(int pool, uint8_t workers);
  bool WaitForPoolJobs(int pool, bool withdrawUnwoken);
  // The pool an acquisition of `count` workers by any pool binds, -1 when
  // every pool is bound: the highest-numbered free one with enough workers,
  // else the free one with the most (it grows on binding).
  int FreePoolFor(uint8_t count) const;
  bool ReleaseOnePool(uint32_t id, bool suspend, int pool, int entry);
  // Releases the critical section around one wait and takes it again.
  bool WaitOutside(plat::Event* event);

  std::atomic<uint8_t> usable_{0};
  std::atomic<uint8_t> poolCount_{0};
  plat::CriticalSection* cs_ = nullptr;
  plat::Mutex* mutex_ = nullptr;
  int32_t csCreated_ = 0;
  plat::Event* idleEvents_[kMaxPools]{};
  plat::Event* freeEvents_[kMaxPools]{};
  std::vector<PoolUser> users_;
  std::atomic<uint8_t> error_{0};
  PoolFlags flags_[kMaxPools];
  uint8_t eventPairs_ = 0;
  ThreadPool* pools_[kMaxPools]{};
  std::atomic<uint8_t> logicalCount_{0};
};
