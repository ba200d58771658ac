#include "platform/threads.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <ctime>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "processors.h"

namespace plat {
namespace {

std::atomic<int> g_failEvent{0};
std::atomic<int> g_failThread{0};
std::atomic<uint32_t> g_nextThreadId{1};

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A wait spins briefly before it sleeps: a pool's start and done signals follow
// each other closely, and waking a sleeping thread costs more than a round of
// jobs. The spin only pauses, never yields, so it starts no storm of scheduler
// calls; and a thread spins only while the threads that may want a processor
// (those that have used a wait and are not asleep in one) do not outnumber the
// processors. A spinner beyond that would keep a runnable thread off a
// processor until its spin ran out, so it sleeps at once.
constexpr auto kSpinTime = std::chrono::microseconds(30);
constexpr int kPausesPerCheck = 32;
// This layer's threads and the outside threads that have waited, less those asleep.
std::atomic<int> g_awake{0};

int ProcessorCount() {
  static const int count = std::max<int>(1, static_cast<int>(detail::AllowedProcessors().size()));
  return count;
}

// The sleeping half of a wait: the kernel sleeps only while the word is still 0,
// so a signal between the check and the sleep is never lost.
void FutexWait(std::atomic<uint32_t>* word, const timespec* relative) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, 0u, relative, nullptr, 0);
}
void FutexWakeAll(std::atomic<uint32_t>* word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));

struct AnyWaiter {
  std::mutex m;
  std::condition_variable cv;
  bool fired = false;
};

}  // namespace

struct Event {
  explicit Event(bool initial) : signalled(initial ? 1u : 0u) {}
  std::atomic<uint32_t> signalled;  // the futex word: 0 or 1
  std::atomic<int> sleepers{0};
  std::atomic<int> anyWatchers{0};
  std::mutex m;
  std::vector<AnyWaiter*> any;  // under m
};

struct Thread {
  ThreadFunction function = nullptr;
  void* argument = nullptr;
  std::thread thread;
  std::mutex m;
  std::condition_variable cv;
  std::atomic<uint32_t> suspendCount{1};  // written under m
  std::atomic<int> priority{Priority::Normal};
  std::atomic<uint64_t> affinity{0};
};

namespace {

thread_local Thread* t_current = nullptr;

// An outside thread (the host's) counts as awake from its first wait on, until
// it ends: while it runs between its waits it needs a processor as much as a
// worker does, and a spinner taking that processor would hold up its next round.
struct OutsideThread {
  bool counted = false;
  ~OutsideThread() {
    if (counted) g_awake.fetch_sub(1, std::memory_order_relaxed);
  }
};
thread_local OutsideThread t_outside;

void CountThisThread() {
  if (t_current != nullptr || t_outside.counted) return;
  t_outside.counted = true;
  g_awake.fetch_add(1, std::memory_order_relaxed);
}

// A counted thread is awake except while the kernel holds it.
class Asleep {
 public:
  Asleep() { g_awake.fetch_sub(1, std::memory_order_relaxed); }
  ~Asleep() { g_awake.fetch_add(1, std::memory_order_relaxed); }
  Asleep(const Asleep&) = delete;
  Asleep& operator=(const Asleep&) = delete;
};

// Where a suspended thread stops: the start of its body and the end of every wait.
void PassSuspension() {
  Thread* self = t_current;
  if (self == nullptr || self->suspendCount.load(std::memory_order_acquire) == 0) return;
  Asleep asleep;
  std::unique_lock lock(self->m);
  self->cv.wait(lock, [self] { return self->suspendCount.load(std::memory_order_relaxed) == 0; });
}

void ThreadBody(Thread* self) {
  t_current = self;
  g_awake.fetch_add(1, std::memory_order_relaxed);
  PassSuspension();
  self->function(self->argument);
  g_awake.fetch_sub(1, std::memory_order_relaxed);
}

bool Spin(const Event* event) {
  const auto roomToSpin = [] { return g_awake.load(std::memory_order_relaxed) <= ProcessorCount(); };
  if (!roomToSpin()) return false;
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (int i = 1;; ++i) {
    CpuRelax();
    if (event->signalled.load(std::memory_order_acquire) != 0) return true;
    if (i % kPausesPerCheck == 0 && (!roomToSpin() || std::chrono::steady_clock::now() >= until)) return false;
  }
}

// Waits until the event is signalled or the deadline passes (none: no limit).
bool WaitSignalled(Event* event, const std::chrono::steady_clock::time_point* deadline, bool spin = true) {
  if (event->signalled.load(std::memory_order_acquire) != 0) return true;
  CountThisThread();
  if (spin && Spin(event)) return true;
  for (;;) {
    // Announced before the last look, and SetEvent stores before it looks for
    // sleepers: one of the two always sees the other.
    event->sleepers.fetch_add(1);
    if (event->signalled.load() != 0) {
      event->sleepers.fetch_sub(1);
      return true;
    }
    if (deadline == nullptr) {
      Asleep asleep;
      FutexWait(&event->signalled, nullptr);
    } else {
      const auto left = *deadline - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) {
        event->sleepers.fetch_sub(1);
        return event->signalled.load(std::memory_order_acquire) != 0;
      }
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      const timespec relative{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      Asleep asleep;
      FutexWait(&event->signalled, &relative);
    }
    event->sleepers.fetch_sub(1);
    if (event->signalled.load(std::memory_order_acquire) != 0) return true;
  }
}

}  // namespace

Event* CreateEvent(bool signalled) {
  if (detail::Trip(g_failEvent)) return nullptr;
  return new (std::nothrow) Event(signalled);
}

void CloseEvent(Event* event) { delete event; }

void SetEvent(Event* event) {
  event->signalled.store(1);
  if (event->sleepers.load() != 0) FutexWakeAll(&event->signalled);
  if (event->anyWatchers.load() == 0) return;
  std::lock_guard lock(event->m);
  for (AnyWaiter* w : event->any) {
    std::lock_guard wl(w->m);
    w->fired = true;
    w->cv.notify_one();
  }
}

// No fence: nobody decides to sleep on a reset, and a start of the pools resets
// a done event per worker, where a full fence each costs a processor's round trip.
void ResetEvent(Event* event) { event->signalled.store(0, std::memory_order_release); }

bool IsSignalled(const Event* event) { return event->signalled.load() != 0; }

bool WaitOne(Event* event) {
  if (event == nullptr) return false;
  WaitSignalled(event, nullptr);
  PassSuspension();
  return true;
}

bool WaitOneAsleep(Event* event) {
  if (event == nullptr) return false;
  WaitSignalled(event, nullptr, false);
  PassSuspension();
  return true;
}

bool WaitOne(Event* event, uint32_t milliseconds) {
  if (event == nullptr) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  const bool signalled = WaitSignalled(event, &deadline);
  PassSuspension();
  return signalled;
}

bool WaitAll(Event* const* events, int count) {
  for (int i = 0; i < count; ++i) {
    if (!WaitOne(events[i])) return false;
  }
  return true;
}

int WaitAny(Event* const* events, int count) {
  if (count <= 0) return -1;
  for (int i = 0; i < count; ++i) {
    if (events[i] == nullptr) return -1;
  }
  CountThisThread();
  AnyWaiter waiter;
  for (int i = 0; i < count; ++i) {
    std::lock_guard lock(events[i]->m);
    events[i]->any.push_back(&waiter);
    events[i]->anyWatchers.fetch_add(1);
  }
  int found = -1;
  for (;;) {
    for (int i = 0; i < count && found < 0; ++i) {
      if (events[i]->signalled.load() != 0) found = i;
    }
    if (found >= 0) break;
    Asleep asleep;
    std::unique_lock lock(waiter.m);
    waiter.cv.wait(lock, [&] { return waiter.fired; });
    waiter.fired = false;
  }
  for (int i = 0; i < count; ++i) {
    std::lock_guard lock(events[i]->m);
    auto& list = events[i]->any;
    list.erase(std::find(list.begin(), list.end(), &waiter));
    events[i]->anyWatchers.fetch_sub(1);
  }
  PassSuspension();
  return found;
}

Thread* CreateThread(ThreadFunction function, void* argument, uint32_t* id) {
  if (detail::Trip(g_failThread)) return nullptr;
  auto* t = new (std::nothrow) Thread;
  if (t == nullptr) return nullptr;
  t->function = function;
  t->argument = argument;
  try {
    t->thread = std::thread(ThreadBody, t);
  } catch (const std::system_error&) {
    delete t;
    return nullptr;
  }
  if (id != nullptr) *id = g_nextThreadId.fetch_add(1);
  return t;
}

uint32_t SuspendThread(Thread* thread) {
  std::lock_guard lock(thread->m);
  const uint32_t before = thread->suspendCount.load(std::memory_order_relaxed);
  thread->suspendCount.store(before + 1, std::memory_order_release);
  return before;
}

uint32_t ResumeThread(Thread* thread) {
  std::lock_guard lock(thread->m);
  const uint32_t before = thread->suspendCount.load(std::memory_order_relaxed);
  if (before > 0) {
    thread->suspendCount.store(before - 1, std::memory_order_release);
    if (before == 1) thread->cv.notify_all();
  }
  return before;
}

uint32_t SuspendCount(const Thread* thread) { return thread->suspendCount.load(); }

void SetThreadPriority(Thread* thread, int priority) { thread->priority.store(priority); }
int GetThreadPriority(const Thread* thread) { return thread->priority.load(); }

void SetThreadAffinity(Thread* thread, uint64_t mask) {
  thread->affinity.store(mask);
  const std::vector<int>& cpus = detail::AllowedProcessors();
  cpu_set_t set;
  CPU_ZERO(&set);
  bool any = false;
  for (size_t i = 0; i < cpus.size() && i < 64; ++i) {
    if ((mask >> i) & 1) {
      CPU_SET(cpus[i], &set);
      any = true;
    }
  }
  // Best effort, as a hint: a refused mask leaves the thread where it may run.
  if (any) pthread_setaffinity_np(thread->thread.native_handle(), sizeof set, &set);
}

uint64_t GetThreadAffinity(const Thread* thread) { return thread->affinity.load(); }

void JoinThread(Thread* thread) {
  if (thread == nullptr) return;
  if (thread->thread.joinable()) thread->thread.join();
  delete thread;
}

struct Mutex::Impl {
  std::mutex m;
};
Mutex::Mutex() : impl_(new Impl) {}
Mutex::~Mutex() { delete impl_; }
void Mutex::Lock() { impl_->m.lock(); }
void Mutex::Unlock() { impl_->m.unlock(); }

struct CriticalSection::Impl {
  std::mutex m;
};
CriticalSection::CriticalSection(uint32_t spinCount) : impl_(new Impl), spinCount_(spinCount) {}
CriticalSection::~CriticalSection() { delete impl_; }
void CriticalSection::Enter() { impl_->m.lock(); }
void CriticalSection::Leave() { impl_->m.unlock(); }

namespace fault {
void FailEventCreation(int nth) { g_failEvent.store(nth); }
void FailThreadCreation(int nth) { g_failThread.store(nth); }
}  // namespace fault

}  // namespace plat
