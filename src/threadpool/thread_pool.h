// One pool of worker threads, grown, bound, started and freed by the manager,
// under whose locks every field here changes.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/threads.h"
#include "threadpool/thread_job.h"

struct CpuTopology {
  uint8_t coreCount = 0;     // at most 64
  uint8_t logicalCount = 0;
  uint8_t logicalPerCore[64]{};
  uint64_t coreMask[64]{};
  uint64_t fullMask = 0;     // union of the core masks
};

inline constexpr uint8_t kWorkerIdle = 0;
inline constexpr uint8_t kWorkerRun = 1;
inline constexpr uint8_t kWorkerExit = 0xFF;

// Where a worker is in a round. A woken worker takes its round by swapping
// Waiting for Running; a round withdrawn from it before that (Withdrawn) is
// not run. One of the two compare-and-swaps wins; a start puts Waiting back.
inline constexpr uint8_t kWorkerWaiting = 0;
inline constexpr uint8_t kWorkerRunning = 1;
inline constexpr uint8_t kWorkerWithdrawn = 2;

struct WorkerRecord {
  ThreadJob* job = nullptr;  // null while unbound
  uint8_t command = kWorkerIdle;
  uint8_t threadIndex = 0;   // the record's own number
  std::atomic<uint8_t> state{kWorkerWaiting};
  plat::Event* start = nullptr;
  plat::Event* done = nullptr;
};

// The body of every worker thread: one job per start signal, until told to exit.
uint32_t WorkerThreadMain(void* record);

class ThreadPool {
 public:
  static constexpr int kMaxThreads = 128;
  // Priorities by priority index: a binding uses the entry at the pool's index.
  static constexpr int kPriorityTable[8] = {plat::Priority::Normal,      plat::Priority::Idle,
                                            plat::Priority::Lowest,      plat::Priority::BelowNormal,
                                            plat::Priority::Normal,      plat::Priority::AboveNormal,
                                            plat::Priority::Highest,     plat::Priority::TimeCritical};

  ThreadPool();  // reads the topology
  // Over a topology read once for every pool (an empty one leaves the pool unsound).
  explicit ThreadPool(const CpuTopology& topology);
  // The topology as the pools see it: all zero when it cannot be read.
  static CpuTopology ReadTopology();
  virtual ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // Brings the pool to its requested count; the pool is unsound afterwards on failure.
  void CreateThreads();
  // Ends and closes every thread and event.
  void FreeThreads();

  bool Sound() const { return sound_ != 0; }
  const CpuTopology& Topology() const { return topology_; }
  uint8_t RequestedCount() const { return requested_; }
  void SetRequestedCount(uint8_t count) { requested_ = count; }
  uint8_t CreatedCount() const { return created_; }
  uint8_t BoundCount() const { return bound_; }
  int PriorityIndex() const { return priorityIndex_; }
  const WorkerRecord& Worker(int i) const { return workers_[i]; }
  plat::Thread* WorkerThread(int i) const { return threads_[i]; }
  bool WorkerSuspended(int i) const { return suspended_[i] != 0; }

  // Binding and release of the first count workers (the manager's steps).
  void Bind(ThreadJob* jobs, uint8_t count);
  void Unbind(bool suspend);
  // One round: command 1 and the start signal to the first `count` bound
  // workers (all of them by default); then the wait for those and command 0.
  // A worker left out of a round keeps waiting for its start, so a round of
  // few bands pays for waking no more threads than it uses.
  void StartBound(uint8_t count = 0xFF);
  // Takes the round back from every started worker that has not woken for it
  // yet: such a worker stays asleep and counts as done. For rounds whose
  // workers only help the caller, which does whatever they leave.
  void WithdrawUnwoken();
  bool WaitBound();

 private:
  void EndThread(int i);

  CpuTopology topology_;
  WorkerRecord workers_[kMaxThreads];
  plat::Event* startEvents_[kMaxThreads]{};
  plat::Event* doneEvents_[kMaxThreads]{};
  plat::Thread* threads_[kMaxThreads]{};
  uint32_t threadIds_[kMaxThreads]{};
  uint8_t suspended_[kMaxThreads];
  int32_t priorityIndex_ = 4;
  uint8_t sound_ = 0;
  uint8_t requested_ = 0;
  uint8_t created_ = 0;
  uint8_t bound_ = 0;
  uint8_t started_ = 0;  // the workers of the running round
};
