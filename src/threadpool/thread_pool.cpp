#include "threadpool/thread_pool.h"

#include <bit>
#include <vector>

#include "platform/topology.h"

uint32_t WorkerThreadMain(void* argument) {
  auto* record = static_cast<WorkerRecord*>(argument);
  for (;;) {
    // A start seldom follows the last one within a spin: the calling thread
    // does not wait for a worker that is asleep, it takes the bands itself.
    plat::WaitOneAsleep(record->start);
    uint8_t waiting = kWorkerWaiting;
    // Withdrawn before it woke: the start was reset first, so this wait sleeps.
    if (!record->state.compare_exchange_strong(waiting, kWorkerRunning, std::memory_order_acq_rel)) continue;
    if (record->command == kWorkerRun) {
      if (ThreadJob* job = record->job) {
        job->threadIndex = record->threadIndex;
        if (job->function != nullptr) job->function(job);
      }
    } else if (record->command == kWorkerExit) {
      return 0;  // the events belong to the pool, which closes them
    }
    // Start is reset before done is signalled, so a suspended idle worker is
    // always one that waits for its next start.
    plat::ResetEvent(record->start);
    record->state.store(kWorkerWaiting, std::memory_order_release);
    plat::SetEvent(record->done);
  }
}

CpuTopology ThreadPool::ReadTopology() {
  CpuTopology topology;
  std::vector<plat::ProcessorEntry> entries;
  if (!plat::QueryTopology(entries)) return topology;
  int logical = 0;
  for (const plat::ProcessorEntry& e : entries) {
    // The check comes before the writes because both arrays hold 64 entries; a 65th core is
    // ignored.
    if (topology.coreCount == 64) break;
    if (e.relation != plat::ProcessorRelation::Core) continue;
    // One set bit is one logical processor: two cores with masks 0x3 and 0xC give 2 and 2, a full
    // mask of 0xF and a logical count of 4.
    const int bits = std::popcount(e.mask);
    topology.logicalPerCore[topology.coreCount] = static_cast<uint8_t>(bits);
    topology.coreMask[topology.coreCount] = e.mask;
    topology.fullMask |= e.mask;
    logical += bits;
    ++topology.coreCount;
  }
  topology.logicalCount = static_cast<uint8_t>(logical);
  return topology;
}

ThreadPool::ThreadPool() : ThreadPool(ReadTopology()) {}

ThreadPool::ThreadPool(const CpuTopology& topology) : topology_(topology) {
  for (int i = 0; i < kMaxThreads; ++i) {
    workers_[i].threadIndex = static_cast<uint8_t>(i);
    suspended_[i] = 1;
  }
  sound_ = topology_.coreCount != 0 && topology_.logicalCount != 0;
}

ThreadPool::~ThreadPool() {
  // A thread still open at unload is stopped in order rather than killed: its
  // code is about to be unmapped.
  for (int i = requested_ - 1; i >= 0; --i) {
    if (threads_[i] != nullptr) EndThread(i);
  }
  for (int i = kMaxThreads - 1; i >= 0; --i) {
    plat::CloseEvent(startEvents_[i]);
    plat::CloseEvent(doneEvents_[i]);
  }
}

void ThreadPool::EndThread(int i) {
  plat::SetThreadPriority(threads_[i], plat::Priority::AboveNormal);
  if (suspended_[i]) plat::ResumeThread(threads_[i]);
  workers_[i].command = kWorkerExit;
  workers_[i].state.store(kWorkerWaiting, std::memory_order_release);
  plat::SetEvent(workers_[i].start);
  plat::JoinThread(threads_[i]);
  threads_[i] = nullptr;
  threadIds_[i] = 0;
  workers_[i].command = kWorkerIdle;
  workers_[i].state.store(kWorkerWaiting, std::memory_order_relaxed);
  workers_[i].job = nullptr;
  workers_[i].start = nullptr;
  workers_[i].done = nullptr;
  suspended_[i] = 1;
}

void ThreadPool::CreateThreads() {
  for (int i = 0; i < created_; ++i) {
    plat::SetThreadAffinity(threads_[i], topology_.fullMask);
    if (!suspended_[i]) {
      plat::SuspendThread(threads_[i]);
      suspended_[i] = 1;
    }
  }
  // Index 6 makes the next Bind use Highest; FreeThreads goes back to 4, which is Normal.
  priorityIndex_ = 6;
  if (created_ == requested_) return;
  // All new events exist before the first new thread does, because a worker waits on its start
  // event at once.
  for (int i = created_; i < requested_ && sound_; ++i) {
    doneEvents_[i] = plat::CreateEvent(true);
    startEvents_[i] = plat::CreateEvent(false);
    workers_[i].done = doneEvents_[i];
    workers_[i].start = startEvents_[i];
    if (doneEvents_[i] == nullptr || startEvents_[i] == nullptr) sound_ = 0;
  }
  for (int i = created_; i < requested_ && sound_; ++i) {
    threads_[i] = plat::CreateThread(&WorkerThreadMain, &workers_[i], &threadIds_[i]);
    if (threads_[i] == nullptr) {
      sound_ = 0;
      break;
    }
    plat::SetThreadAffinity(threads_[i], topology_.fullMask);
    plat::SetThreadPriority(threads_[i], plat::Priority::Idle);
  }
  if (!sound_) {
    // Nothing sets sound_ back to 1, so the pool stays unsound, with its counts at zero.
    FreeThreads();
  } else {
    created_ = requested_;
  }
}

void ThreadPool::FreeThreads() {
  for (int i = requested_ - 1; i >= 0; --i) {
    if (threads_[i] != nullptr) EndThread(i);
  }
  for (int i = kMaxThreads - 1; i >= 0; --i) {
    plat::CloseEvent(startEvents_[i]);
    plat::CloseEvent(doneEvents_[i]);
    startEvents_[i] = nullptr;
    doneEvents_[i] = nullptr;
    workers_[i].start = nullptr;
    workers_[i].done = nullptr;
  }
  priorityIndex_ = 4;
  requested_ = 0;
  created_ = 0;
  bound_ = 0;
}

// The count must not exceed the created threads, which is not checked here. The records point into
// the jobs array, so it has to outlive the binding.
void ThreadPool::Bind(ThreadJob* jobs, uint8_t count) {
  for (int i = 0; i < count; ++i) {
    workers_[i].job = &jobs[i];
    plat::SetThreadPriority(threads_[i], kPriorityTable[priorityIndex_]);
    if (suspended_[i]) {
      plat::ResumeThread(threads_[i]);
      suspended_[i] = 0;
    }
  }
  bound_ = count;
}

void ThreadPool::Unbind(bool suspend) {
  for (int i = 0; i < bound_; ++i) {
    // The flag follows the thread, or the next binding would not resume it.
    if (suspend && !suspended_[i]) {
      plat::SuspendThread(threads_[i]);
      suspended_[i] = 1;
    }
    plat::SetThreadPriority(threads_[i], plat::Priority::Idle);
    workers_[i].job = nullptr;
  }
  bound_ = 0;
}

void ThreadPool::StartBound(uint8_t count) {
  started_ = count < bound_ ? count : bound_;
  for (int i = 0; i < started_; ++i) {
    workers_[i].command = kWorkerRun;
    plat::ResetEvent(workers_[i].done);
    workers_[i].state.store(kWorkerWaiting, std::memory_order_release);
    plat::SetEvent(workers_[i].start);
  }
}

void ThreadPool::WithdrawUnwoken() {
  for (int i = 0; i < started_; ++i) {
    WorkerRecord& w = workers_[i];
    if (plat::IsSignalled(w.done)) continue;  // it ran its round already
    // The start goes first, so that a worker losing the swap below finds no
    // start when it waits again.
    plat::ResetEvent(w.start);
    uint8_t waiting = kWorkerWaiting;
    if (w.state.compare_exchange_strong(waiting, kWorkerWithdrawn, std::memory_order_acq_rel)) {
      plat::SetEvent(w.done);
    }
  }
}

bool ThreadPool::WaitBound() {
  const bool ok = plat::WaitAll(doneEvents_, started_);
  for (int i = 0; i < started_; ++i) workers_[i].command = kWorkerIdle;
  return ok;
}
