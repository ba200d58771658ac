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

TEST(PoolManager, EightPoolsWithoutThreadsUntilGrown) {
  auto m = MakeManager(4);
  EXPECT_TRUE(m->IsUsable());
  EXPECT_EQ(8, m->PoolCount());
  EXPECT_EQ(4, m->LogicalCpuCount());
  for (int p = 0; p < 8; ++p) EXPECT_EQ(0, m->StateOf(p).createdThreads);
  ASSERT_TRUE(m->GrowPools(4));
  for (int p = 0; p < 8; ++p) EXPECT_EQ(4, m->StateOf(p).createdThreads);
  EXPECT_FALSE(m->GrowPools(0));
  EXPECT_FALSE(m->GrowPools(129));
}

TEST(PoolManager, NoPoolsMeansNoLogicalCount) {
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
  uint32_t a = 0, b = 0;
  ASSERT_TRUE(m->GrowPoolsAndRegister(3, &a));
  ASSERT_TRUE(m->GrowPoolsAndRegister(3, &b));
  ASSERT_TRUE(m->UnregisterUser(a));
  ASSERT_TRUE(m->FreeWorkersWhenNoUser());
  EXPECT_EQ(3, m->StateOf(0).createdThreads);  // b is still there
  ASSERT_TRUE(m->UnregisterUser(b));
  ASSERT_TRUE(m->FreeWorkersWhenNoUser());
  for (int p = 0; p < 8; ++p) EXPECT_EQ(0, m->StateOf(p).createdThreads);
  uint32_t c = 0;
  ASSERT_TRUE(m->GrowPoolsAndRegister(3, &c));
  EXPECT_EQ(1u, c);
  CountingJobs jobs;
  ASSERT_TRUE(m->AcquireAnyPool(c, 3, jobs.jobs));
  for (int i = 0; i < 3; ++i) jobs.jobs[i].code = 1;
  ASSERT_TRUE(m->StartJobs(c));
  ASSERT_TRUE(m->WaitForJobs(c));
  ASSERT_TRUE(m->ReleasePools(c, false));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(1, jobs.runs[i].load());
}

TEST(PoolManager, AcquisitionChecksItsArguments) {
  auto m = MakeManager(2);
  uint32_t id = 0;
  ASSERT_TRUE(m->GrowPoolsAndRegister(2, &id));
  CountingJobs jobs;
  uint8_t slot = 0;
  int8_t pool = -1;
  EXPECT_FALSE(m->AcquirePool(0, &slot, 2, jobs.jobs, &pool));
  EXPECT_EQ(0xFF, slot);
  EXPECT_EQ(-1, pool);
  pool = -1;
  EXPECT_FALSE(m->AcquirePool(id, &slot, 0, jobs.jobs, &pool));
  pool = -1;
  EXPECT_FALSE(m->AcquirePool(id, &slot, 2, nullptr, &pool));
  pool = 8;
  EXPECT_FALSE(m->AcquirePool(id, &slot, 2, jobs.jobs, &pool));
  EXPECT_EQ(-1, pool);
  pool = -1;
  EXPECT_FALSE(m->AcquirePool(id, &slot, 3, jobs.jobs, &pool));  // more than any pool has
  pool = -1;
  EXPECT_FALSE(m->AcquirePool(77, &slot, 2, jobs.jobs, &pool));  // unknown user
  pool = 3;
  ASSERT_TRUE(m->AcquirePool(id, &slot, 2, jobs.jobs, &pool));
  EXPECT_EQ(3, pool);
  EXPECT_EQ(0, slot);
  EXPECT_TRUE(m->ReleasePools(id, false));
  EXPECT_FALSE(m->ReleasePools(id, false));  // holds nothing
  EXPECT_FALSE(m->StartJobs(id));
  EXPECT_FALSE(m->WaitForJobs(id));
}

TEST(PoolManager, TheSameUserAndCountGetTheSamePoolWithoutWaiting) {
  auto m = MakeManager(4);
  uint32_t id = 0;
  ASSERT_TRUE(m->GrowPoolsAndRegister(4, &id));
  CountingJobs jobs;
  uint8_t slot = 0;
  int8_t pool = -1;
  ASSERT_TRUE(m->AcquirePool(id, &slot, 4, jobs.jobs, &pool));
  EXPECT_EQ(7, pool);  // the highest free one
  const int8_t first = pool;
  pool = -1;
  ASSERT_TRUE(m->AcquirePool(id, &slot, 4, jobs.jobs, &pool));
  EXPECT_EQ(first, pool);
  EXPECT_EQ(0, slot);
  // Another count releases the held pool (suspending its workers) and binds anew.
  pool = -1;
  ASSERT_TRUE(m->AcquirePool(id, &slot, 2, jobs.jobs, &pool));
  EXPECT_EQ(7, pool);
  EXPECT_EQ(2, m->StateOf(7).boundThreads);
  EXPECT_TRUE(m->Pool(7)->WorkerSuspended(3));
  EXPECT_FALSE(m->Pool(7)->WorkerSuspended(0));
  for (int i = 0; i < 2; ++i) jobs.jobs[i].code = 1;
  ASSERT_TRUE(m->StartJobs(id));
  ASSERT_TRUE(m->WaitForJobs(id));
  ASSERT_TRUE(m->ReleasePools(id, false));
  EXPECT_EQ(1, jobs.runs[0].load());
  EXPECT_EQ(0, jobs.runs[2].load());
}

TEST(PoolManager, StartOnARunningPoolAndWaitOnAPoolThatNeverRan) {
  auto m = MakeManager(2);
  uint32_t id = 0;
  ASSERT_TRUE(m->GrowPoolsAndRegister(2, &id));
  CountingJobs jobs;
  ASSERT_TRUE(m->AcquireAnyPool(id, 2, jobs.jobs));
  EXPECT_TRUE(m->WaitForJobs(id));  // never ran: at once
  jobs.jobs[0].code = jobs.jobs[1].code = 1;
  ASSERT_TRUE(m->StartJobs(id));
  EXPECT_TRUE(m->StartJobs(id));  // already running: no second signal
  ASSERT_TRUE(m->WaitForJobs(id));
  EXPECT_EQ(1, jobs.runs[0].load());
  EXPECT_EQ(1, jobs.runs[1].load());
  EXPECT_TRUE(m->WaitForJobs(id));
  ASSERT_TRUE(m->ReleasePools(id, false));
}

TEST(PoolManager, EightBoundPoolsBlockTheNextAcquisitionUntilOneIsReleased) {
  auto m = MakeManager(2);
  std::vector<uint32_t> ids(9, 0);
  for (auto& id : ids) ASSERT_TRUE(m->GrowPoolsAndRegister(2, &id));
  std::vector<std::unique_ptr<CountingJobs>> jobs;
  for (int u = 0; u < 9; ++u) jobs.push_back(std::make_unique<CountingJobs>());
  for (int u = 0; u < 8; ++u) ASSERT_TRUE(m->AcquireAnyPool(ids[u], 2, jobs[u]->jobs));
  for (int p = 0; p < 8; ++p) EXPECT_TRUE(m->StateOf(p).bound);

  std::atomic<int> got{-2};
  std::thread waiter([&] {
    uint8_t slot = 0;
    int8_t pool = -1;
    got = m->AcquirePool(ids[8], &slot, 2, jobs[8]->jobs, &pool) ? pool : -1;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(-2, got.load());
  // Release, start and wait stay possible while the acquisition waits.
  jobs[5]->jobs[0].code = jobs[5]->jobs[1].code = 1;
  const int8_t pool5 = static_cast<int8_t>([&] {
    for (int p = 0; p < 8; ++p)
      if (m->StateOf(p).owner == ids[5]) return p;
    return -1;
  }());
  ASSERT_TRUE(m->StartJobs(ids[5]));
  ASSERT_TRUE(m->WaitForJobs(ids[5]));
  ASSERT_TRUE(m->ReleasePools(ids[5], false));
  waiter.join();
  EXPECT_EQ(pool5, got.load());
  EXPECT_EQ(ids[8], m->StateOf(pool5).owner);
  for (int u = 0; u < 9; ++u) {
    if (u != 5) {
      EXPECT_TRUE(m->ReleasePools(ids[u], false));
    }
  }
}

TEST(PoolManager, GrowingWaitsUntilABoundPoolIsFree) {
  auto m = MakeManager(4);
  uint32_t id = 0;
  ASSERT_TRUE(m->GrowPoolsAndRegister(2, &id));
  CountingJobs jobs;
  uint8_t slot = 0;
  int8_t pool = 0;
  ASSERT_TRUE(m->AcquirePool(id, &slot, 2, jobs.jobs, &pool));
  std::atomic<bool> grown{false};
  std::thread grower([&] { grown = m->GrowPools(4); });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(grown.load());
  // The bound workers are neither suspended nor lost while growth waits.
  jobs.jobs[0].code = jobs.jobs[1].code = 1;
  ASSERT_TRUE(m->StartJobs(id));
  ASSERT_TRUE(m->WaitForJobs(id));
  ASSERT_TRUE(m->ReleasePools(id, false));
  grower.join();
  EXPECT_TRUE(grown.load());
  EXPECT_EQ(4, m->StateOf(0).createdThreads);
  EXPECT_EQ(2, jobs.runs[0].load() + jobs.runs[1].load());
}

TEST(PoolManager, AFailedGrowthIsAPermanentErrorState) {
  auto m = MakeManager(2);
  uint32_t id = 0;
  ASSERT_TRUE(m->RegisterUser(&id));
  plat::fault::FailThreadCreation(5);
  EXPECT_FALSE(m->GrowPools(2));
  EXPECT_TRUE(m->InErrorState());
  EXPECT_FALSE(m->IsOk());
  EXPECT_EQ(0, m->PoolCount());
  EXPECT_EQ(0, m->LogicalCpuCount());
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
  ThreadPoolManager m;
  plat::fault::FailEventCreation(3);
  m.EnsurePools();
  EXPECT_TRUE(m.InErrorState());
  EXPECT_FALSE(m.IsUsable());
  EXPECT_EQ(0, m.PoolCount());
}

}  // namespace
