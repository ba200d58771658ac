#include "platform/threads.h"

#include <pthread.h>
#include <sched.h>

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

// A wait polls for a while before it sleeps: a pool's start and done signals
// follow each other closely, and waking a sleeping thread costs far more than
// a round of jobs. The poll yields often, so that it never keeps a runnable
// thread (a worker still busy, the host) off a processor.
constexpr auto kPollTime = std::chrono::microseconds(250);
constexpr int kPollsPerYield = 8;

struct AnyWaiter {
  std::mutex m;
  std::condition_variable cv;
  bool fired = false;
};

}  // namespace

struct Event {
  explicit Event(bool initial) : signalled(initial) {}
  std::atomic<bool> signalled;
  std::atomic<int> watchers{0};  // sleepers and registered any-waiters
  std::mutex m;
  std::condition_variable cv;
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

// Where a suspended thread stops: the start of its body and the end of every wait.
void PassSuspension() {
  Thread* self = t_current;
  if (self == nullptr || self->suspendCount.load(std::memory_order_acquire) == 0) return;
  std::unique_lock lock(self->m);
  self->cv.wait(lock, [self] { return self->suspendCount.load(std::memory_order_relaxed) == 0; });
}

void ThreadBody(Thread* self) {
  t_current = self;
  PassSuspension();
  self->function(self->argument);
}

}  // namespace

Event* CreateEvent(bool signalled) {
  if (detail::Trip(g_failEvent)) return nullptr;
  return new (std::nothrow) Event(signalled);
}

void CloseEvent(Event* event) { delete event; }

void SetEvent(Event* event) {
  event->signalled.store(true);
  if (event->watchers.load() == 0) return;
  std::lock_guard lock(event->m);
  event->cv.notify_all();
  for (AnyWaiter* w : event->any) {
    std::lock_guard wl(w->m);
    w->fired = true;
    w->cv.notify_one();
  }
}

// No fence: nobody decides to sleep on a reset, and a start of the pools resets
// a done event per worker, where a full fence each costs a processor's round trip.
void ResetEvent(Event* event) { event->signalled.store(false, std::memory_order_release); }

bool IsSignalled(const Event* event) { return event->signalled.load(); }

bool WaitOne(Event* event) {
  if (event == nullptr) return false;
  bool seen = event->signalled.load(std::memory_order_acquire);
  if (!seen) {
    const auto until = std::chrono::steady_clock::now() + kPollTime;
    for (int i = 1; !seen; ++i) {
      CpuRelax();
      seen = event->signalled.load(std::memory_order_acquire);
      if (!seen && i % kPollsPerYield == 0) {
        std::this_thread::yield();
        if (std::chrono::steady_clock::now() >= until) break;
      }
    }
  }
  if (!seen) {
    std::unique_lock lock(event->m);
    event->watchers.fetch_add(1);
    while (!event->signalled.load()) event->cv.wait(lock);
    event->watchers.fetch_sub(1);
  }
  PassSuspension();
  return true;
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
  AnyWaiter waiter;
  for (int i = 0; i < count; ++i) {
    std::lock_guard lock(events[i]->m);
    events[i]->any.push_back(&waiter);
    events[i]->watchers.fetch_add(1);
  }
  int found = -1;
  for (;;) {
    for (int i = 0; i < count && found < 0; ++i) {
      if (events[i]->signalled.load()) found = i;
    }
    if (found >= 0) break;
    std::unique_lock lock(waiter.m);
    waiter.cv.wait(lock, [&] { return waiter.fired; });
    waiter.fired = false;
  }
  for (int i = 0; i < count; ++i) {
    std::lock_guard lock(events[i]->m);
    auto& list = events[i]->any;
    list.erase(std::find(list.begin(), list.end(), &waiter));
    events[i]->watchers.fetch_sub(1);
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
