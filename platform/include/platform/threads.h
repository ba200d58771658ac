// Threads and synchronisation for the module, with the semantics its worker
// pools rely on: threads that start suspended, manual-reset events with waits
// on one, all or any of them, a mutex and a critical section.
//
// Suspension is cooperative: a suspended thread does not leave a wait on an
// event (nor start its body) until it is resumed. The pools only suspend idle
// workers, which sit in exactly such a wait, so this is all they need.
//
// Priorities are recorded, not applied: an unprivileged process that lowered a
// thread could never raise it again.
#pragma once

#include <cstdint>

namespace plat {

// Thread priority values, in the order of the pools' priority table.
namespace Priority {
inline constexpr int Idle = -15;
inline constexpr int Lowest = -2;
inline constexpr int BelowNormal = -1;
inline constexpr int Normal = 0;
inline constexpr int AboveNormal = 1;
inline constexpr int Highest = 2;
inline constexpr int TimeCritical = 15;
}  // namespace Priority

// Manual-reset event: stays signalled, releasing every waiter, until reset.
struct Event;
// Null when the event cannot be created.
Event* CreateEvent(bool signalled);
void CloseEvent(Event* event);
void SetEvent(Event* event);
void ResetEvent(Event* event);
bool IsSignalled(const Event* event);
// Waits sleep in the kernel after a short spin. Without a time-out: WaitAll returns once every event has been seen
// signalled (the same as an all-at-once wait while nobody resets them);
// WaitAny returns the lowest index among the signalled events, -1 for none given.
bool WaitOne(Event* event);
// WaitOne without the spin, for a waiter whose signal seldom comes within it:
// on a machine whose processors are all busy the spin is processor time taken
// from other work.
bool WaitOneAsleep(Event* event);
// With a time-out: true when the event was seen signalled, false when the time ran out.
bool WaitOne(Event* event, uint32_t milliseconds);
bool WaitAll(Event* const* events, int count);
int WaitAny(Event* const* events, int count);

using ThreadFunction = uint32_t (*)(void* argument);
struct Thread;
// Created suspended: the function runs after the first ResumeThread. Null on failure.
Thread* CreateThread(ThreadFunction function, void* argument, uint32_t* id);
// Both return the suspend count before the call (as the counters of the platform do).
uint32_t SuspendThread(Thread* thread);
uint32_t ResumeThread(Thread* thread);
uint32_t SuspendCount(const Thread* thread);
void SetThreadPriority(Thread* thread, int priority);
int GetThreadPriority(const Thread* thread);
// Bit i of the mask is logical processor i of the topology (see topology.h).
void SetThreadAffinity(Thread* thread, uint64_t mask);
uint64_t GetThreadAffinity(const Thread* thread);
// Waits for the thread's function to return, then frees the thread.
void JoinThread(Thread* thread);

// A lock that is never taken twice by one thread.
class Mutex final {
 public:
  Mutex();
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;
  void Lock();
  void Unlock();

 private:
  struct Impl;
  Impl* impl_;
};

// The tables' lock; the spin count is kept for the record (the lock spins adaptively).
class CriticalSection final {
 public:
  explicit CriticalSection(uint32_t spinCount);
  ~CriticalSection();
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
  void Enter();
  void Leave();
  uint32_t SpinCount() const { return spinCount_; }

 private:
  struct Impl;
  Impl* impl_;
  uint32_t spinCount_;
};

// Test-only fault injection: the n-th creation from now on (1 = the next one)
// fails; 0 disarms.
namespace fault {
void FailEventCreation(int nth);
void FailThreadCreation(int nth);
}  // namespace fault

}  // namespace plat
