// The pool manager: users, acquisition, start, wait and release.
#include "threadpool/thread_pool_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "pool_support.h"

namespace {

using namespace std::chrono_literals;
using pooltest::CountingJobs;
using pooltest::MakeManager;

// A registered user with its job slots.
struct User {
  // A failed registration is recorded but does not stop construction: the user then goes on with
  // whatever id the call left, and the test fails at its end.
  User(ThreadPoolManager& manager, uint8_t threads) : m(manager) {
    EXPECT_TRUE(m.GrowPoolsAndRegister(threads, &id));
  }
  // The pool bound, or -1; `asked` is a pool number or -1 for any.
  int Acquire(uint8_t count, int8_t asked = -1) {
    // The pool number goes both ways: the request is passed in and the bound number comes back
    // through the same field, so it is set afresh before every call.
    pool = asked;
    return m.AcquirePool(id, &slot, count, jobs.jobs, &pool) ? pool : -1;
  }
  // One round of jobs over the first n slots.
  bool Round(uint8_t n) {
    // The codes are set again for each round, before the start, and only for the first n slots. If
    // the start is refused, the wait is skipped.
    for (int i = 0; i < n; ++i) jobs.jobs[i].code = 1;
    return m.StartJobs(id) && m.WaitForJobs(id);
  }
  bool Release() { return m.ReleasePools(id, false); }

  ThreadPoolManager& m;
  uint32_t id = 0;
  // Neither 0xFF nor -1 is a result of a successful acquisition here, so a test can tell an
  // untouched or refused field from a bound one.
  uint8_t slot = 0xFF;
  int8_t pool = -1;
  CountingJobs jobs;
};

TEST(PoolManager, EightPoolsWithoutThreadsUntilGrown) {
  auto m = MakeManager(4);
  EXPECT_TRUE(m->IsUsable());
  EXPECT_EQ(8, m->PoolCount());
  EXPECT_EQ(4, m->LogicalCpuCount());
  for (int p = 0; p < 8; ++p) EXPECT_EQ(0, m->StateOf(p).createdThreads);
  ASSERT_TRUE(m->GrowPools(4));
  for (int p = 0; p < 8; ++p) EXPECT_EQ(4, m->StateOf(p).createdThreads);
  // A refused count is no error state: 0 and 129 lie outside the accepted range, and the call just
  // returns false.
  EXPECT_FALSE(m->GrowPools(0));
  EXPECT_FALSE(m->GrowPools(129));
}

// The files behind a topology cost two opens a processor: the eight pools share one reading.
TEST(PoolManager, ThePoolsReadTheTopologyOnce) {
  // The topology has to be in place before the pools are made, since making them is what reads it.
  // Growing later adds workers without a second reading.
  pooltest::ScopedTopology topology(6);
  ThreadPoolManager manager;
  manager.EnsurePools();
  ASSERT_EQ(8, manager.PoolCount());
  EXPECT_EQ(1, topology.Queries());
  EXPECT_EQ(6, manager.LogicalCpuCount());
  ASSERT_TRUE(manager.GrowPools(6));
  for (int p = 0; p < 8; ++p) EXPECT_EQ(6, manager.StateOf(p).createdThreads);
  EXPECT_EQ(1, topology.Queries());
}

TEST(PoolManager, NoPoolsMeansNoLogicalCount) {
  // Usable means free of errors, not ready for work: a manager without pools is usable and still
  // reports no processors.
  ThreadPoolManager m;  // pools not made
  EXPECT_TRUE(m.IsUsable());
  EXPECT_EQ(0, m.PoolCount());
  EXPECT_EQ(0, m.LogicalCpuCount());
}

TEST(PoolManager, UserIdsAreTheSmallestFreeOnes) {
  auto m = MakeManager(2);
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_TRUE(m->RegisterUser(&a));
  ASSERT_TRUE(m->RegisterUser(&b));
  EXPECT_EQ(1u, a);
  EXPECT_EQ(2u, b);
  EXPECT_TRUE(m->RegisterUser(&b));  // a known id only answers
  ASSERT_TRUE(m->UnregisterUser(a));
  // A non-zero id asks about an existing user, so the released 1 is refused instead of being
  // handed out again. Only an id of 0 requests a new one, as c does below, and it gets the freed 1
  // while b keeps 2.
  uint32_t gone = 1;
  EXPECT_FALSE(m->RegisterUser(&gone));
  EXPECT_FALSE(m->UnregisterUser(1));
  EXPECT_FALSE(m->UnregisterUser(0));
  ASSERT_TRUE(m->RegisterUser(&c));
  EXPECT_EQ(1u, c);
  EXPECT_EQ(2u, m->UserCount());
}

TEST(PoolManager, TheLastUserStopsEveryWorkerAndTheNextGrowsThemAgain) {
  auto m = MakeManager(3);
  auto a = std::make_unique<User>(*m, 3);
  User b(*m, 3);
  ASSERT_TRUE(m->UnregisterUser(a->id));
  // Unregistering alone stops no worker; this call does, once the user count is zero. With a user
  // left it still succeeds and changes nothing.
  ASSERT_TRUE(m->FreeWorkersWhenNoUser());
  EXPECT_EQ(3, m->StateOf(0).createdThreads);  // b is still there
  ASSERT_TRUE(m->UnregisterUser(b.id));
  ASSERT_TRUE(m->FreeWorkersWhenNoUser());
  for (int p = 0; p < 8; ++p) EXPECT_EQ(0, m->StateOf(p).createdThreads);
  // The constructor grows the emptied pools back to three workers, and the id count starts again
  // at 1.
  User c(*m, 3);
  EXPECT_EQ(1u, c.id);
  ASSERT_TRUE(m->AcquireAnyPool(c.id, 3, c.jobs.jobs));
  ASSERT_TRUE(c.Round(3));
  ASSERT_TRUE(c.Release());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(1, c.jobs.runs[i].load());
}

TEST(PoolManager, AcquisitionChecksItsArguments) {
  auto m = MakeManager(2);
  User u(*m, 2);
  const uint32_t id = u.id;
  EXPECT_FALSE(m->AcquirePool(0, &u.slot, 2, u.jobs.jobs, &u.pool));
  EXPECT_EQ(0xFF, u.slot);
  EXPECT_EQ(-1, u.pool);
  u.pool = -1;
  EXPECT_FALSE(m->AcquirePool(id, &u.slot, 0, u.jobs.jobs, &u.pool));
  u.pool = -1;
  EXPECT_FALSE(m->AcquirePool(id, &u.slot, 2, nullptr, &u.pool));
  EXPECT_EQ(-1, u.Acquire(2, 8));  // no pool 8
  EXPECT_EQ(-1, u.pool);
  EXPECT_EQ(-1, u.Acquire(129));  // more than a pool can have
  // More than any pool has: the chosen pool grows to the count, the others keep theirs.
  EXPECT_EQ(7, u.Acquire(3));
  EXPECT_EQ(3, m->StateOf(7).createdThreads);
  EXPECT_EQ(2, m->StateOf(6).createdThreads);
  EXPECT_TRUE(u.Release());
  u.id = 77;
  EXPECT_EQ(-1, u.Acquire(2));  // unknown user
  u.id = id;
  EXPECT_EQ(3, u.Acquire(2, 3));
  EXPECT_EQ(0, u.slot);
  EXPECT_TRUE(u.Release());
  EXPECT_FALSE(u.Release());  // holds nothing
  EXPECT_FALSE(m->StartJobs(id));
  EXPECT_FALSE(m->WaitForJobs(id));
}

TEST(PoolManager, TheSameUserAndCountGetTheSamePoolWithoutWaiting) {
  auto m = MakeManager(4);
  User u(*m, 4);
  EXPECT_EQ(7, u.Acquire(4));  // the highest free one
  EXPECT_EQ(7, u.Acquire(4));
  EXPECT_EQ(0, u.slot);
  // Another count releases the held pool (suspending its workers) and binds anew.
  EXPECT_EQ(7, u.Acquire(2));
  // The pool keeps its four workers but binds two: 0 and 1 are resumed, 3 stays suspended, and
  // slot 2 never runs.
  EXPECT_EQ(2, m->StateOf(7).boundThreads);
  EXPECT_TRUE(m->Pool(7)->WorkerSuspended(3));
  EXPECT_FALSE(m->Pool(7)->WorkerSuspended(0));
  ASSERT_TRUE(u.Round(2));
  ASSERT_TRUE(u.Release());
  EXPECT_EQ(1, u.jobs.runs[0].load());
  EXPECT_EQ(0, u.jobs.runs[2].load());
}

TEST(PoolManager, StartOnARunningPoolAndWaitOnAPoolThatNeverRan) {
  auto m = MakeManager(2);
  User u(*m, 2);
  ASSERT_EQ(7, u.Acquire(2));
  EXPECT_TRUE(m->WaitForJobs(u.id));  // never ran: at once
  u.jobs.jobs[0].code = u.jobs.jobs[1].code = 1;
  ASSERT_TRUE(m->StartJobs(u.id));
  EXPECT_TRUE(m->StartJobs(u.id));  // already running: no second signal
  ASSERT_TRUE(m->WaitForJobs(u.id));
  // Two starts before one wait give one run per slot.
  EXPECT_EQ(1, u.jobs.runs[0].load());
  EXPECT_EQ(1, u.jobs.runs[1].load());
  EXPECT_TRUE(m->WaitForJobs(u.id));
  ASSERT_TRUE(u.Release());
}

TEST(PoolManager, EightBoundPoolsBlockTheNextAcquisitionUntilOneIsReleased) {
  auto m = MakeManager(2);
  std::vector<std::unique_ptr<User>> users;
  for (int i = 0; i < 9; ++i) users.push_back(std::make_unique<User>(*m, 2));
  // Pools are taken from the highest down, so user i holds pool 7 - i and user 5 holds pool 2, the
  // one the waiter must get.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(7 - i, users[i]->Acquire(2));

  // -2 means still waiting: it differs from the -1 of a refusal and from every pool number.
  std::atomic<int> got{-2};
  std::thread waiter([&] { got = users[8]->Acquire(2); });
  // The pause gives the waiter time to block. A slow machine cannot make the check below fail,
  // because the value stays -2 until an acquisition returns.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(-2, got.load());
  // Start, wait and release stay possible while the acquisition waits.
  ASSERT_TRUE(users[5]->Round(2));
  ASSERT_TRUE(users[5]->Release());
  waiter.join();
  EXPECT_EQ(2, got.load());
  EXPECT_EQ(users[8]->id, m->StateOf(2).owner);
  for (int i = 0; i < 9; ++i) {
    // User 5 has already released its pool, and a second release would return false.
    if (i != 5) {
      EXPECT_TRUE(users[i]->Release());
    }
  }
}

TEST(PoolManager, GrowingWaitsUntilABoundPoolIsFree) {
  auto m = MakeManager(4);
  User u(*m, 2);
  // One bound pool out of eight is enough to hold growth back, here from two workers to four.
  ASSERT_EQ(0, u.Acquire(2, 0));
  std::atomic<bool> grown{false};
  std::thread grower([&] { grown = m->GrowPools(4); });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(grown.load());
  // The bound workers are neither suspended nor lost while growth waits.
  ASSERT_TRUE(u.Round(2));
  ASSERT_TRUE(u.Release());
  grower.join();
  EXPECT_TRUE(grown.load());
  EXPECT_EQ(4, m->StateOf(0).createdThreads);
  EXPECT_EQ(2, u.jobs.runs[0].load() + u.jobs.runs[1].load());
}

TEST(PoolManager, AFailedGrowthIsAPermanentErrorState) {
  auto m = MakeManager(2);
  uint32_t id = 0;
  // Registered before the failure, so the refused acquisition below is due to the error state and
  // not to an unknown user.
  ASSERT_TRUE(m->RegisterUser(&id));
  plat::fault::FailThreadCreation(5);
  EXPECT_FALSE(m->GrowPools(2));
  EXPECT_TRUE(m->InErrorState());
  EXPECT_FALSE(m->IsOk());
  EXPECT_EQ(0, m->PoolCount());
  EXPECT_EQ(0, m->LogicalCpuCount());
  // With the injected failure switched off, growth, registration and acquisition are still
  // refused, and the pools are not made again: the state outlives its cause.
  plat::fault::FailThreadCreation(0);
  EXPECT_FALSE(m->GrowPools(2));
  uint32_t other = 0;
  EXPECT_FALSE(m->RegisterUser(&other));
  CountingJobs jobs;
  EXPECT_FALSE(m->AcquireAnyPool(id, 2, jobs.jobs));
  m->EnsurePools();
  EXPECT_EQ(0, m->PoolCount());
}

TEST(PoolManager, AFailedEventPairIsAPermanentErrorState) {
  pooltest::ScopedTopology topology(2);
  // Built directly, because the failure must be armed before the pools, and with them their
  // events, are made.
  ThreadPoolManager m;
  plat::fault::FailEventCreation(3);
  m.EnsurePools();
  EXPECT_TRUE(m.InErrorState());
  EXPECT_FALSE(m.IsUsable());
  EXPECT_EQ(0, m.PoolCount());
}

}  // namespace
