/*
 * Lends worker pools to registered users and takes them back. A user registers, acquires a pool,
 * starts, waits and releases it round by round, and unregisters last; start, wait and release all
 * walk the user's held entries in ForOwnedPools. Each pool has a bound and a running flag, changed
 * under the critical section, and an event set when the flag clears: the free event for bound, the
 * idle event for running. Waits give up the critical section, so users and flags are looked up
 * afresh after them. Failing to create events or threads makes the manager unusable for good.
 */
#include "threadpool/thread_pool_manager.h"

#include <algorithm>
#include <new>

// Zero is the number of the first pool, so a zeroed array would read as 64 entries holding it.
PoolUser::PoolUser(uint32_t userId) : id(userId) { std::fill(std::begin(held), std::end(held), int8_t{-1}); }

namespace {
// Holds a lock for a scope.
template <class Lock, void (Lock::*Take)(), void (Lock::*Give)()>
class Hold {
 public:
  // The pointer is used unchecked. The usable flag is set only when both locks exist, so a caller
  // that has seen it set may hold them.
  explicit Hold(Lock* lock) : lock_(lock) { (lock_->*Take)(); }
  ~Hold() { (lock_->*Give)(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  Lock* lock_;
};
using Section = Hold<plat::CriticalSection, &plat::CriticalSection::Enter, &plat::CriticalSection::Leave>;
using MutexHold = Hold<plat::Mutex, &plat::Mutex::Lock, &plat::Mutex::Unlock>;
}  // namespace

ThreadPoolManager* ThreadPoolManager::Instance() {
  static ThreadPoolManager manager;
  // Runs on every call, outside the static's one-time construction, so that pools missing after an
  // earlier call are still made: with five of the eight in place, the last three follow.
  manager.EnsurePools();
  return &manager;
}

ThreadPoolManager::ThreadPoolManager() {
  cs_ = new (std::nothrow) plat::CriticalSection(kSpinCount);
  csCreated_ = cs_ != nullptr;
  if (cs_ != nullptr) {
    mutex_ = new (std::nothrow) plat::Mutex;
    if (mutex_ == nullptr) {
      // Both locks or neither: with cs_ null again, the destructor neither enters nor deletes it.
      delete cs_;
      cs_ = nullptr;
      csCreated_ = 0;
    }
  }
  usable_.store(cs_ != nullptr && mutex_ != nullptr);
}

ThreadPoolManager::~ThreadPoolManager() {
  if (cs_ != nullptr) {
    cs_->Enter();
    FreePools(true);
    cs_->Leave();
  }
  delete mutex_;
  if (csCreated_) delete cs_;
}

void ThreadPoolManager::EnsurePools() {
  if (!IsUsable()) return;
  MutexHold hold(mutex_);
  Section section(cs_);
  // Tested again under the locks, because another caller may have made the pools, or met the error
  // state, while this one waited.
  if (!IsUsable() || PoolCount() >= kPoolCount) return;
  if (!CreateEventPairs(kPoolCount)) {
    EnterErrorState();
    return;
  }
  // Read once for all the pools: it takes two files per processor.
  const CpuTopology topology = ThreadPool::ReadTopology();
  uint8_t count = PoolCount();
  while (count < kPoolCount) {
    auto* pool = new (std::nothrow) ThreadPool(topology);
    // Running out of memory here is no error: the pools made so far stay in use, and the other
    // methods go by PoolCount.
    if (pool == nullptr) break;
    pools_[count] = pool;
    if (count == 0) logicalCount_.store(pool->Topology().logicalCount);
    // Counted only after the pointer is stored, so whoever reads the new count finds the pool in
    // place.
    poolCount_.store(++count);
  }
}

bool ThreadPoolManager::CreateEventPairs(uint8_t n) {
  if (!IsUsable() || n == 0) return false;
  while (eventPairs_ < n) {
    idleEvents_[eventPairs_] = plat::CreateEvent(true);
    freeEvents_[eventPairs_] = plat::CreateEvent(true);
    if (idleEvents_[eventPairs_] == nullptr || freeEvents_[eventPairs_] == nullptr) {
      error_.store(1);
      return false;
    }
    ++eventPairs_;
  }
  return true;
}

// Answers an index, good only while the critical section stays held: an erase shifts the later
// users down, and an insertion may move them all.
int ThreadPoolManager::FindUser(uint32_t id) const {
  // Zero means nobody: it is the owner of a free pool and the id of a user not yet registered.
  if (id == 0) return -1;
  for (size_t i = 0; i < users_.size(); ++i) {
    if (users_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// The caller must hold the critical section. The thread that clears the awaited flag needs it too,
// so waiting inside would never end.
bool ThreadPoolManager::WaitOutside(plat::Event* event) {
  cs_->Leave();
  const bool ok = plat::WaitOne(event);
  cs_->Enter();
  return ok;
}

void ThreadPoolManager::EnterErrorState() {
  // The error goes up first and the usable flag falls last. In between, IsUsable refuses new
  // acquisitions and starts, while IsOk still lets users finish and release the pools that
  // StopAllThreads waits for.
  error_.store(1);
  StopAllThreads();
  usable_.store(0);
  // Callers woken by the last releases may still be leaving their waits on
  // the manager's events: those live on until the manager is destroyed.
  FreePools(false);
}

void ThreadPoolManager::StopAllThreads() {
  const int count = PoolCount();
  // Every pool is marked before the first wait, since each wait lets other threads in and they
  // could start a new round.
  for (int p = 0; p < count; ++p) flags_[p].closing = 1;
  for (int p = count - 1; p >= 0; --p) {
    while (flags_[p].bound) WaitOutside(freeEvents_[p]);
    // The pool object stays, with no threads; a later acquisition grows it again from zero.
    if (pools_[p]->Sound()) pools_[p]->FreeThreads();
  }
  for (int p = 0; p < count; ++p) {
    flags_[p].closing = 0;
    flags_[p].owner = 0;
  }
  for (PoolUser& user : users_) {
    user.heldCount = 0;
    std::fill(std::begin(user.held), std::end(user.held), int8_t{-1});
  }
}

void ThreadPoolManager::FreePools(bool closeEvents) {
  for (int p = PoolCount() - 1; p >= 0; --p) {
    delete pools_[p];
    pools_[p] = nullptr;
  }
  poolCount_.store(0);
  logicalCount_.store(0);
  if (closeEvents) {
    for (int i = kMaxPools - 1; i >= 0; --i) {
      plat::CloseEvent(idleEvents_[i]);
      plat::CloseEvent(freeEvents_[i]);
      idleEvents_[i] = nullptr;
      freeEvents_[i] = nullptr;
    }
  }
  eventPairs_ = 0;
}

bool ThreadPoolManager::GrowPools(uint8_t count) {
  if (!IsUsable() || count == 0) return false;
  MutexHold hold(mutex_);
  return GrowPoolsLocked(count);
}

bool ThreadPoolManager::GrowPoolsLocked(uint8_t count) {
  // A pool has room for 128 workers; more would write past its records.
  if (count > ThreadPool::kMaxThreads) return false;
  if (!IsUsable() || PoolCount() == 0) return IsUsable();
  Section section(cs_);
  for (int p = 0; p < PoolCount(); ++p) {
    ThreadPool* pool = pools_[p];
    // Pools are never shrunk here: one with six workers is left alone when four are asked for.
    if (pool->CreatedCount() >= count) continue;
    // Growing suspends the existing workers, so the pool must be unbound, not
    // only idle.
    while (flags_[p].bound) {
      WaitOutside(freeEvents_[p]);
      if (!IsUsable()) return false;
    }
    if (!GrowOnePool(p, count)) return false;
  }
  return true;
}

bool ThreadPoolManager::GrowOnePool(int p, uint8_t count) {
  ThreadPool* pool = pools_[p];
  if (pool->Sound()) {
    pool->SetRequestedCount(count);
    pool->CreateThreads();
  }
  if (pool->Sound()) return true;
  // This deletes all the pools, so after a false answer the caller must not touch the pool again.
  EnterErrorState();
  return false;
}

bool ThreadPoolManager::RegisterUser(uint32_t* id) {
  if (!IsUsable() || id == nullptr) return false;
  return RegisterUserLocked(id);
}

bool ThreadPoolManager::RegisterUserLocked(uint32_t* id) {
  Section section(cs_);
  if (!IsUsable()) return false;
  // An id already given is only looked up, so registering twice adds no second user.
  if (*id != 0) return FindUser(*id) >= 0;
  // Takes the lowest free id: with users 1, 2 and 4 registered, the new one is 3. Ids are
  // therefore used again after an unregistration.
  uint32_t candidate = 1;
  while (FindUser(candidate) >= 0) ++candidate;
  const size_t before = users_.size();
  try {
    users_.emplace_back(candidate);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (users_.size() <= before) return false;
  *id = candidate;
  return true;
}

bool ThreadPoolManager::GrowPoolsAndRegister(uint8_t count, uint32_t* id) {
  if (!IsUsable() || count == 0 || id == nullptr) return false;
  MutexHold hold(mutex_);
  if (!GrowPoolsLocked(count)) return false;
  RegisterUserLocked(id);
  return true;
}

// Releases nothing itself: it waits until another thread has released each pool the user still
// owns. A thread must release its own pools before it calls this.
bool ThreadPoolManager::UnregisterUser(uint32_t id) {
  if (!IsOk() || id == 0) return false;
  Section section(cs_);
  int u = FindUser(id);
  if (u < 0) return false;
  for (int e = 0; e < PoolUser::kMaxHeld; ++e) {
    const int p = users_[static_cast<size_t>(u)].held[e];
    if (p < 0 || p >= PoolCount() || flags_[p].owner != id) continue;
    while (flags_[p].bound) {
      WaitOutside(freeEvents_[p]);
      u = FindUser(id);
      if (!IsOk() || u < 0) return false;
    }
  }
  users_.erase(users_.begin() + u);
  return true;
}

bool ThreadPoolManager::FreeWorkersWhenNoUser() {
  if (!IsOk()) return false;
  MutexHold hold(mutex_);
  Section section(cs_);
  if (users_.empty()) StopAllThreads();
  return true;
}

bool ThreadPoolManager::AcquirePool(uint32_t id, uint8_t* slot, uint8_t count, ThreadJob* jobs, int8_t* pool) {
  *slot = 0xFF;
  const int8_t asked = *pool;
  if (!IsUsable() || id == 0 || asked < -1 || count == 0 || jobs == nullptr) {
    *pool = -1;
    return false;
  }
  // Held to the end, waits included, so acquisitions go one at a time and no other thread can bind
  // a pool while this one chooses.
  MutexHold hold(mutex_);
  auto fail = [pool] {
    *pool = -1;
    return false;
  };
  if (!IsUsable() || asked >= PoolCount()) return fail();
  Section section(cs_);
  int u = FindUser(id);
  if (!IsUsable() || u < 0) return fail();

  // Reuse a pool this user still holds with exactly this many bound workers.
  for (int e = 0; e < PoolUser::kMaxHeld; ++e) {
    const int p = users_[static_cast<size_t>(u)].held[e];
    if (p < 0) continue;
    if (p >= PoolCount() || !flags_[p].bound || flags_[p].owner != id) return fail();
    // Only an exact match is reused: a user holding four workers who asks for three is released
    // and bound anew. On reuse the workers keep the job slots they were bound to, and `jobs` is
    // not looked at.
    if (pools_[p]->BoundCount() == count) {
      *pool = static_cast<int8_t>(p);
      *slot = static_cast<uint8_t>(e);
      return true;
    }
  }

  if (count > ThreadPool::kMaxThreads) return fail();

  if (users_[static_cast<size_t>(u)].heldCount > 0) {
    // ReleasePools takes the critical section itself and may wait for a running round, so it is
    // called without it.
    cs_->Leave();
    const bool released = ReleasePools(id, true);
    cs_->Enter();
    u = FindUser(id);
    if (!released || !IsUsable() || u < 0) return fail();
  }

  // Workers are made when a pool is first bound for them, and only as many
  // as the binding uses: a run that never pools creates none.
  int chosen = -1;
  if (asked >= 0) {
    while (flags_[asked].bound) {
      const bool ok = WaitOutside(freeEvents_[asked]);
      u = FindUser(id);
      if (!ok || !IsUsable() || u < 0) return fail();
    }
    chosen = asked;
  } else {
    chosen = FreePoolFor(count);
    if (chosen < 0) {
      plat::Event* events[kMaxPools];
      const int n = PoolCount();
      for (int p = 0; p < n; ++p) events[p] = freeEvents_[p];
      cs_->Leave();
      const int fired = plat::WaitAny(events, n);
      cs_->Enter();
      u = FindUser(id);
      if (fired < 0 || !IsUsable() || u < 0) return fail();
      // A free event is reset only further down, under the mutex held here, so the pool whose
      // event fired is still free.
      chosen = fired;
    }
  }
  if (flags_[chosen].bound) return fail();
  if (pools_[chosen]->CreatedCount() < count) {
    if (!GrowOnePool(chosen, count)) return fail();
    u = FindUser(id);
    if (u < 0) return fail();
  }

  ThreadPool* target = pools_[chosen];
  PoolUser& user = users_[static_cast<size_t>(u)];
  int entry = -1;
  for (int e = 0; e < PoolUser::kMaxHeld && entry < 0; ++e) {
    if (user.held[e] < 0) entry = e;
  }
  if (!target->Sound() || target->CreatedCount() < count || flags_[chosen].bound || entry < 0) return fail();
  target->Bind(jobs, count);
  flags_[chosen].bound = 1;
  plat::ResetEvent(freeEvents_[chosen]);
  flags_[chosen].owner = id;
  user.held[entry] = static_cast<int8_t>(chosen);
  ++user.heldCount;
  *pool = static_cast<int8_t>(chosen);
  *slot = static_cast<uint8_t>(entry);
  return true;
}

// With free pools 0, 1 and 2 of 4, 8 and 2 workers, a count of 3 gives pool 1, the first from the
// top that has enough. A count of 10 also gives pool 1, as the largest, which then grows from 8 to
// 10.
int ThreadPoolManager::FreePoolFor(uint8_t count) const {
  int most = -1;
  for (int p = PoolCount() - 1; p >= 0; --p) {
    if (flags_[p].bound) continue;
    if (pools_[p]->CreatedCount() >= count) return p;
    if (most < 0 || pools_[p]->CreatedCount() > pools_[most]->CreatedCount()) most = p;
  }
  return most;
}

bool ThreadPoolManager::AcquireAnyPool(uint32_t id, uint8_t count, ThreadJob* jobs) {
  uint8_t slot = 0xFF;
  int8_t pool = -1;
  return AcquirePool(id, &slot, count, jobs, &pool) && pool != -1 && slot != 0xFF;
}

// A failed step does not end the walk, so one pool's failure still lets the others be handled; it
// only turns the answer false. A user holding nothing also gets false.
template <class Step, class Still>
bool ThreadPoolManager::ForOwnedPools(uint32_t id, Step step, Still still) {
  Section section(cs_);
  int u = FindUser(id);
  if (u < 0 || users_[static_cast<size_t>(u)].heldCount == 0) return false;
  bool ok = true;
  for (int e = 0; e < PoolUser::kMaxHeld; ++e) {
    const int p = users_[static_cast<size_t>(u)].held[e];
    if (p < 0 || p >= PoolCount() || flags_[p].owner != id) continue;
    // The step stands left of the && so that it runs even when an earlier one failed.
    ok = step(p, e) && ok;
    u = FindUser(id);
    if (u < 0 || !still(users_[static_cast<size_t>(u)])) return false;
  }
  return ok;
}

bool ThreadPoolManager::StartJobs(uint32_t id, uint8_t workers) {
  if (!IsUsable() || id == 0) return false;
  return ForOwnedPools(
      id, [this, workers](int p, int) { return StartPoolJobs(p, workers); }, [](const PoolUser&) { return true; });
}

bool ThreadPoolManager::StartPoolJobs(int p, uint8_t workers) {
  PoolFlags& f = flags_[p];
  if (!f.bound || f.releasing || f.waitingForEnd || f.closing) return false;
  // A second start within a round succeeds without signalling the workers again.
  if (f.running) return true;
  ThreadPool* pool = pools_[p];
  if (!pool->Sound() || pool->BoundCount() == 0) return false;
  pool->StartBound(workers);
  f.running = 1;
  // Workers may have finished by now, but this event is set only by WaitForPoolJobs, under the
  // critical section held here, so no end of round is lost.
  plat::ResetEvent(idleEvents_[p]);
  return true;
}

bool ThreadPoolManager::WaitForJobs(uint32_t id, bool withdrawUnwoken) {
  if (!IsOk() || id == 0) return false;
  return ForOwnedPools(
      id, [this, withdrawUnwoken](int p, int) { return WaitForPoolJobs(p, withdrawUnwoken); },
      [this](const PoolUser& user) { return IsOk() && user.heldCount > 0; });
}

bool ThreadPoolManager::WaitForPoolJobs(int p, bool withdrawUnwoken) {
  PoolFlags& f = flags_[p];
  if (!f.bound || f.waitingForEnd) return false;
  if (!f.running) return true;
  // Raised before the critical section is left: it turns away a second waiter and any new start.
  // The running flag stays set meanwhile, which keeps a release from unbinding the pool under this
  // wait.
  f.waitingForEnd = 1;
  ThreadPool* pool = pools_[p];
  cs_->Leave();
  if (withdrawUnwoken) pool->WithdrawUnwoken();
  const bool ok = pool->WaitBound();
  cs_->Enter();
  f.waitingForEnd = 0;
  if (ok) {
    f.running = 0;
    plat::SetEvent(idleEvents_[p]);
  }
  return ok;
}

bool ThreadPoolManager::ReleasePools(uint32_t id, bool suspend) {
  if (!IsOk() || id == 0) return false;
  return ForOwnedPools(
      id, [this, id, suspend](int p, int entry) { return ReleaseOnePool(id, suspend, p, entry); },
      [this](const PoolUser&) { return IsOk(); });
}

bool ThreadPoolManager::ReleaseOnePool(uint32_t id, bool suspend, int p, int entry) {
  PoolFlags& f = flags_[p];
  // Stops new rounds from starting while the wait below has the critical section open.
  f.releasing = 1;
  bool sound = true;
  if (f.bound) {
    // The flag is cleared by WaitForPoolJobs, not by the workers finishing, so WaitForJobs must
    // have been called before or be called on another thread.
    while (f.running) {
      WaitOutside(idleEvents_[p]);
      if (!IsOk() || FindUser(id) < 0) {
        f.releasing = 0;
        return false;
      }
    }
    f.bound = 0;
    ThreadPool* pool = pools_[p];
    sound = pool->Sound();
    if (sound) pool->Unbind(suspend);
    plat::SetEvent(freeEvents_[p]);
  }
  f.releasing = 0;
  f.owner = 0;
  // Looked up afresh because the wait may have moved the users; the check after each wait ensures
  // this one still exists.
  PoolUser& user = users_[static_cast<size_t>(FindUser(id))];
  --user.heldCount;
  user.held[entry] = -1;
  return sound;
}

ThreadPoolManager::PoolState ThreadPoolManager::StateOf(int pool) {
  Section section(cs_);
  // The flags have 64 entries whatever the number of pools, so a number from 8 to 63 reads as
  // unbound, without threads. Larger or negative numbers are not checked for.
  PoolState s{flags_[pool].bound != 0, flags_[pool].running != 0, flags_[pool].owner, 0, 0};
  if (pool < PoolCount()) {
    s.createdThreads = pools_[pool]->CreatedCount();
    s.boundThreads = pools_[pool]->BoundCount();
  }
  return s;
}

size_t ThreadPoolManager::UserCount() {
  Section section(cs_);
  return users_.size();
}
