// Worker pools: topology, creation, the worker loop and freeing.
#include "threadpool/thread_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "pool_support.h"

namespace {

using pooltest::CountingJobs;
using pooltest::ScopedTopology;

// Sixteen logical processors fill the low sixteen mask bits, two to a core, so core 7 owns bits 14
// and 15: 0xC000.
TEST(ThreadPoolTopology, CoresOfTwoSkippingOtherEntries) {
  ScopedTopology topology(8, 2);
  ThreadPool pool;
  EXPECT_TRUE(pool.Sound());
  EXPECT_EQ(8, pool.Topology().coreCount);
  EXPECT_EQ(16, pool.Topology().logicalCount);
  EXPECT_EQ(0xFFFFu, pool.Topology().fullMask);
  EXPECT_EQ(2, pool.Topology().logicalPerCore[7]);
  EXPECT_EQ(0xC000u, pool.Topology().coreMask[7]);
}

TEST(ThreadPoolTopology, FailureLeavesThePoolUnsound) {
  ScopedTopology topology(4, 1, /*fail=*/true);
  ThreadPool pool;
  // The constructor does not throw on a failed query: the failure shows in Sound() and in counts
  // of zero.
  EXPECT_FALSE(pool.Sound());
  EXPECT_EQ(0, pool.Topology().coreCount);
  EXPECT_EQ(0, pool.Topology().logicalCount);
}

TEST(ThreadPoolTopology, StopsAfterSixtyFourCores) {
  ScopedTopology topology(70, 1);
  ThreadPool pool;
  EXPECT_EQ(64, pool.Topology().coreCount);
  EXPECT_EQ(64, pool.Topology().logicalCount);
  // Each of the 64 cores kept has one bit of the 64-bit mask. The last six of the 70 find no room
  // in it and are dropped.
  EXPECT_EQ(~uint64_t{0}, pool.Topology().fullMask);
}

// Follows three workers from creation through one bound round to freeing. The priority index reads
// 4 without threads, 6 while they exist and 4 again once they are freed.
TEST(ThreadPool, WorkersAreCreatedSuspendedAtIdleAndBoundAtHighest) {
  ScopedTopology topology(4, 1);
  ThreadPool pool;
  EXPECT_EQ(4, pool.PriorityIndex());
  pool.SetRequestedCount(3);
  pool.CreateThreads();
  ASSERT_EQ(3, pool.CreatedCount());
  EXPECT_EQ(6, pool.PriorityIndex());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(pool.WorkerSuspended(i));
    EXPECT_EQ(1u, plat::SuspendCount(pool.WorkerThread(i)));
    EXPECT_EQ(plat::Priority::Idle, plat::GetThreadPriority(pool.WorkerThread(i)));
    // The mask spans all four cores although there are three workers: a worker is not pinned to a
    // core of its own.
    EXPECT_EQ(0xFu, plat::GetThreadAffinity(pool.WorkerThread(i)));
  }
  CountingJobs jobs;
  pool.Bind(jobs.jobs, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(plat::Priority::Highest, plat::GetThreadPriority(pool.WorkerThread(i)));
    EXPECT_EQ(0u, plat::SuspendCount(pool.WorkerThread(i)));
    // Bind() has resumed the workers, but they wait for their start event, so the job fields can
    // still be filled in until StartBound().
    jobs.jobs[i].code = 1;
    // 99 is no worker's index, so the 0, 1 and 2 found after the round must have been written
    // during it.
    jobs.jobs[i].threadIndex = 99;
  }
  pool.StartBound();
  ASSERT_TRUE(pool.WaitBound());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(1, jobs.runs[i].load());
    EXPECT_EQ(i, jobs.jobs[i].threadIndex);  // written by the worker
  }
  // With true the workers return to the state creation left them in, suspended once and at idle
  // priority. Their job pointers are cleared as well, so none is left pointing into the local
  // jobs.
  pool.Unbind(/*suspend=*/true);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(pool.WorkerSuspended(i));
    EXPECT_EQ(1u, plat::SuspendCount(pool.WorkerThread(i)));
    EXPECT_EQ(plat::Priority::Idle, plat::GetThreadPriority(pool.WorkerThread(i)));
    EXPECT_EQ(nullptr, pool.Worker(i).job);
  }
  // Freeing resumes the suspended workers so that they see the exit command.
  pool.FreeThreads();
  EXPECT_EQ(0, pool.CreatedCount());
  EXPECT_EQ(0, pool.RequestedCount());
  EXPECT_EQ(4, pool.PriorityIndex());
  EXPECT_EQ(nullptr, pool.WorkerThread(0));
}

// Between frames the workers outwait their spin and sleep in the kernel: a
// round posted then still runs every job once, round after round.
// Four workers bound to counting jobs of code 1.
class FourBoundWorkers : public ::testing::Test {
 protected:
  void SetUp() override {
    pool.SetRequestedCount(4);
    pool.CreateThreads();
    // A failed assertion here skips the test body, but TearDown() still runs.
    ASSERT_EQ(4, pool.CreatedCount());
    for (int i = 0; i < 4; ++i) jobs.jobs[i].code = 1;
    pool.Bind(jobs.jobs, 4);
  }
  void TearDown() override {
    // jobs is the last member and so the first destroyed: the workers have to be unbound and ended
    // here, while it still exists. With false they are not suspended first.
    pool.Unbind(false);
    pool.FreeThreads();
  }
  // Declared before the pool because the pool reads the topology in its constructor.
  ScopedTopology topology{4, 1};
  ThreadPool pool;
  CountingJobs jobs;
};

TEST_F(FourBoundWorkers, WorkersAsleepWhenTheirJobIsPostedRunIt) {
  for (int round = 1; round <= 3; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pool.StartBound();
    ASSERT_TRUE(pool.WaitBound());
    // The counters are not cleared between rounds, so after round 3 each must read exactly 3: a
    // lost start gives less, a repeated one more.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(round, jobs.runs[i].load()) << "worker " << i;
  }
}

// A round of fewer bands starts only its workers; the others keep waiting and
// run when a later round starts them.
TEST_F(FourBoundWorkers, ARoundStartsOnlyTheWorkersItNames) {
  pool.StartBound(2);
  ASSERT_TRUE(pool.WaitBound());
  // WaitBound() covers the two workers started. The pause gives a third or fourth one started by
  // mistake time to show in its counter.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(i < 2 ? 1 : 0, jobs.runs[i].load()) << "worker " << i;
  pool.StartBound();
  ASSERT_TRUE(pool.WaitBound());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(i < 2 ? 2 : 1, jobs.runs[i].load()) << "worker " << i;
}

// A round withdrawn from a worker that has not taken it counts as done and is
// never run late, not even by a worker that saw the start; the worker takes
// the rounds after it. Right after a round the workers spin in their wait, so
// worker 3 sees the next start at once and stops where a suspended thread
// stops, past its wait.
TEST_F(FourBoundWorkers, AWithdrawnRoundIsNotRunWhenTheWorkerWakes) {
  pool.StartBound();
  ASSERT_TRUE(pool.WaitBound());
  plat::SuspendThread(pool.WorkerThread(3));
  pool.StartBound();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  pool.WithdrawUnwoken();
  plat::ResumeThread(pool.WorkerThread(3));  // while the round is still open
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(pool.WaitBound());
  EXPECT_EQ(1, jobs.runs[3].load());
  pool.StartBound();
  ASSERT_TRUE(pool.WaitBound());
  EXPECT_EQ(2, jobs.runs[3].load());
}

TEST(ThreadPool, UnknownCommandsAndMissingJobFunctionsOnlySignalDone) {
  ScopedTopology topology(2, 1);
  ThreadPool pool;
  pool.SetRequestedCount(2);
  pool.CreateThreads();
  ThreadJob jobs[2]{};
  jobs[0].code = 1;  // no job function
  jobs[0].threadIndex = 7;
  pool.Bind(jobs, 2);
  pool.StartBound();
  ASSERT_TRUE(pool.WaitBound());
  // The 7 set above has become worker 0's own index: the worker wrote it before finding that there
  // was no function to call.
  EXPECT_EQ(0, jobs[0].threadIndex);  // seen, not called

  // A worker whose command is neither run nor exit touches nothing.
  WorkerRecord record;
  record.start = plat::CreateEvent(false);
  record.done = plat::CreateEvent(false);
  CountingJobs counting;
  counting.jobs[0].code = 1;
  record.job = &counting.jobs[0];
  // This record is driven by hand, without a pool. The command is written before the start event
  // is set, so the worker reads it after waking.
  record.command = 7;
  uint32_t id = 0;
  plat::Thread* t = plat::CreateThread(&WorkerThreadMain, &record, &id);
  ASSERT_NE(nullptr, t);
  plat::ResumeThread(t);
  plat::SetEvent(record.start);
  plat::WaitOne(record.done);
  EXPECT_EQ(0, counting.runs[0].load());
  // Cleared so that the last check can tell whether the exit command signalled it again.
  plat::ResetEvent(record.done);
  record.command = kWorkerExit;
  plat::SetEvent(record.start);
  plat::JoinThread(t);
  EXPECT_FALSE(plat::IsSignalled(record.done));  // exit leaves the events alone
  plat::CloseEvent(record.start);
  plat::CloseEvent(record.done);
}

TEST(ThreadPool, FailedCreationFreesEverythingAndLeavesItUnsound) {
  ScopedTopology topology(4, 1);
  ThreadPool events;
  events.SetRequestedCount(4);
  // The fifth event creation from here fails, when four events already exist and have to be
  // released.
  plat::fault::FailEventCreation(5);
  events.CreateThreads();
  EXPECT_FALSE(events.Sound());
  EXPECT_EQ(0, events.CreatedCount());

  ThreadPool threads;
  threads.SetRequestedCount(4);
  // The third thread creation fails, which leaves two suspended threads for the pool to end before
  // it reports a count of zero.
  plat::fault::FailThreadCreation(3);
  threads.CreateThreads();
  EXPECT_FALSE(threads.Sound());
  EXPECT_EQ(0, threads.CreatedCount());
  EXPECT_EQ(nullptr, threads.WorkerThread(0));
}

TEST(ThreadPool, ARequestedCountOfZeroFreesNothing) {
  ScopedTopology topology(2, 1);
  ThreadPool pool;
  pool.FreeThreads();
  EXPECT_TRUE(pool.Sound());
  EXPECT_EQ(0, pool.CreatedCount());
}

TEST(ThreadPool, GrowingKeepsTheExistingWorkers) {
  ScopedTopology topology(4, 1);
  ThreadPool pool;
  pool.SetRequestedCount(2);
  pool.CreateThreads();
  plat::Thread* first = pool.WorkerThread(0);
  pool.SetRequestedCount(4);
  pool.CreateThreads();
  EXPECT_EQ(4, pool.CreatedCount());
  // The same thread pointer shows that going from two to four added workers and did not recreate
  // the first ones.
  EXPECT_EQ(first, pool.WorkerThread(0));
  EXPECT_TRUE(pool.WorkerSuspended(0));
}

}  // namespace
