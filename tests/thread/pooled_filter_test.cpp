// The pooled-filter protocol, through the real host with a small test filter.
#include "threadpool/pooled_filter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "module_fixture.h"
#include "pool_support.h"

namespace {

using pooltest::Expected;
using pooltest::FilterOf;
using pooltest::MakeSource;
using pooltest::PrivateManager;
using pooltest::SameSamples;
using pooltest::StartedInstance;

// Each frame gets its own seed, so a result left over from another frame can't pass for the right
// one.
khost::MemoryClip ClipOf(int32_t width, int32_t height, int32_t format, int frames) {
  khost::MemoryClip clip(25, 1);
  for (int i = 0; i < frames; ++i) clip.Add(MakeSource(width, height, format, static_cast<uint32_t>(i + 1)));
  return clip;
}

int Workers(PrivateManager& manager) {
  int n = 0;
  for (int p = 0; p < 8; ++p) n += manager->StateOf(p).createdThreads;
  return n;
}

// The calling thread and the workers take the bands from one count: each band
// runs once a pass, whichever thread takes it, and the workers take some.
TEST(PooledFilter, EveryBandRunsOnceWhicheverThreadTakesIt) {
  PrivateManager manager(8);
  auto clip = ClipOf(1024, 480, PixelFormat::Yuv420, 3);  // bands long enough for workers to wake in time
  auto instance = StartedInstance(clip.At(0));
  instance->SetDestinationFill(0xEE);
  auto& filter = FilterOf(*instance);
  EXPECT_EQ(8, filter.Pool().ThreadCount());
  EXPECT_TRUE(filter.Pool().ThreadsAllocated());
  EXPECT_EQ(1u, filter.Pool().UserId());
  ASSERT_EQ(8, filter.bands);
  constexpr int kFrames = 30;
  for (int f = 0; f < kFrames; ++f) {
    const khost::Image& out = instance->Run(f % 3, clip);
    EXPECT_TRUE(SameSamples(Expected(clip.At(static_cast<size_t>(f % 3))), out)) << "frame " << f;
  }
  for (int k = 0; k < 8; ++k) EXPECT_EQ(2 * kFrames, filter.slotRuns[k].load()) << "band " << k;
  EXPECT_GT(filter.workerBands.load(), 0);
  // One pool, with a worker for every band but the caller's.
  EXPECT_EQ(7, Workers(manager));
  for (int p = 0; p < 8; ++p) EXPECT_FALSE(manager->StateOf(p).bound);
}

// Workers that never wake for a pass are taken out of it: the calling thread
// runs every band and does not wait for them.
TEST(PooledFilter, NoBandWaitsForAWorkerThatDoesNotRun) {
  PrivateManager manager(4);
  auto clip = ClipOf(32, 256, PixelFormat::Grey, 1);
  auto instance = StartedInstance(clip.At(0));
  instance->SetDestinationFill(0xEE);
  auto& filter = FilterOf(*instance);
  ASSERT_EQ(4, filter.bands);
  std::vector<plat::Thread*> held;
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  bool resumed = false;
  const auto resume = [&] {
    for (plat::Thread* t : held) plat::ResumeThread(t);
  };
  std::thread watchdog;
  filter.betweenPasses = [&] {
    for (int p = 0; p < 8; ++p) {
      if (!manager->StateOf(p).bound) continue;
      for (int i = 0; i < manager->StateOf(p).boundThreads; ++i) {
        held.push_back(manager->Pool(p)->WorkerThread(i));
        plat::SuspendThread(held.back());
      }
    }
    watchdog = std::thread([&] {
      std::unique_lock lock(m);
      if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return finished; })) {
        resumed = true;
        resume();
      }
    });
  };
  const bool same = SameSamples(Expected(clip.At(0)), instance->Run(0, clip));
  {
    std::lock_guard lock(m);
    EXPECT_FALSE(resumed);  // the frame was done before any of them could run
    finished = true;
    if (!resumed) resume();
  }
  cv.notify_all();
  watchdog.join();
  EXPECT_TRUE(same);
  EXPECT_EQ(3u, held.size());
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(2, filter.slotRuns[k].load()) << "band " << k;
    EXPECT_EQ(std::this_thread::get_id(), filter.runner[k]) << "band " << k;
  }
  filter.betweenPasses = nullptr;
  EXPECT_TRUE(SameSamples(Expected(clip.At(0)), instance->Run(0, clip)));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(4, filter.slotRuns[k].load()) << "band " << k;
}

// No worker exists before a pass wakes one: not for multithreading off, nor
// for passes whose timed work is too small to share; then only its bands' worth.
TEST(PooledFilter, WorkersAreMadeOnlyForThePassesThatWakeThem) {
  PrivateManager manager(4);
  auto clip = ClipOf(32, 256, PixelFormat::Grey, 1);
  auto off = std::make_unique<khost::Instance>(pooltest::HostModule(), pooltest::TestRecord());
  FilterOf(*off).multithreading = false;
  off->Negotiate(clip.At(0).Layout(), 25, 1, 1);
  off->Start();
  EXPECT_TRUE(SameSamples(Expected(clip.At(0)), off->Run(0, clip)));
  EXPECT_EQ(0, Workers(manager));

  auto instance = StartedInstance(clip.At(0));
  auto& filter = FilterOf(*instance);
  ASSERT_EQ(4, filter.bands);
  EXPECT_EQ(0, Workers(manager));
  SetHelperWorkForTesting(1000000000);  // a worker only for a second of work
  for (int f = 0; f < 5; ++f) EXPECT_TRUE(SameSamples(Expected(clip.At(0)), instance->Run(0, clip)));
  SetHelperWorkForTesting(0);
  EXPECT_EQ(0, filter.workerBands.load());
  EXPECT_EQ(0, Workers(manager));
  EXPECT_TRUE(SameSamples(Expected(clip.At(0)), instance->Run(0, clip)));
  EXPECT_EQ(3, Workers(manager));
}

// A pass that took longer pooled than its bands take in the calling thread
// alone runs there, trying the pool again only now and then: here the workers
// are slow (20 ms a band against 200 microseconds in the calling thread, a
// margin that holds when a loaded machine oversleeps the short delay).
TEST(PooledFilter, APassThatPoolingSlowsRunsInTheCallingThread) {
  PrivateManager manager(4);
  auto clip = ClipOf(32, 256, PixelFormat::Grey, 1);
  auto instance = StartedInstance(clip.At(0));
  auto& filter = FilterOf(*instance);
  ASSERT_EQ(4, filter.bands);
  filter.callerBandDelay = std::chrono::microseconds(1000);
  filter.workerBandDelay = std::chrono::milliseconds(50);
  SetHelperWorkForTesting(kHelperWorkNs);
  constexpr int kFrames = 10;  // 20 passes: each code pooled once, on its second pass
  for (int f = 0; f < kFrames; ++f) EXPECT_TRUE(SameSamples(Expected(clip.At(0)), instance->Run(0, clip)));
  SetHelperWorkForTesting(0);
  EXPECT_GT(filter.workerBands.load(), 0);
  EXPECT_LE(filter.workerBands.load(), 6);  // at most three bands a pooled pass
  for (int k = 0; k < 4; ++k) EXPECT_EQ(2 * kFrames, filter.slotRuns[k].load()) << "band " << k;
}

TEST(PooledFilter, CopiesAreUsersOfTheirOwnAndTheLastOneStopsTheWorkers) {
  PrivateManager manager(4);
  auto clip = ClipOf(32, 128, PixelFormat::Grey, 1);
  auto first = StartedInstance(clip.At(0));
  auto copy = first->Copy(true);
  auto& b = FilterOf(*copy);
  EXPECT_EQ(1u, FilterOf(*first).Pool().UserId());
  EXPECT_EQ(2u, b.Pool().UserId());
  copy->Negotiate(clip.At(0).Layout(), 25, 1, 1);
  copy->Start();
  first->Run(0, clip);
  first.reset();
  EXPECT_EQ(3, Workers(manager));  // the copy is still a user
  EXPECT_TRUE(SameSamples(Expected(clip.At(0)), copy->Run(0, clip)));
  auto second = StartedInstance(clip.At(0));
  EXPECT_EQ(1u, FilterOf(*second).Pool().UserId());  // the freed id again
  second.reset();
  copy.reset();
  EXPECT_EQ(0u, manager->UserCount());
  EXPECT_EQ(0, Workers(manager));
  auto third = StartedInstance(clip.At(0));
  EXPECT_TRUE(SameSamples(Expected(clip.At(0)), third->Run(0, clip)));  // grows them again
  EXPECT_EQ(3, Workers(manager));
}

// With one processor the filter doesn't register as a user and no worker is created, yet the
// checks in Start still pass and the one band runs in the calling thread.
TEST(PooledFilter, OneLogicalProcessorRunsOneBandWithoutAMessage) {
  PrivateManager manager(1);
  auto clip = ClipOf(32, 256, PixelFormat::Grey, 1);
  auto instance = StartedInstance(clip.At(0));
  auto& filter = FilterOf(*instance);
  EXPECT_EQ(1, filter.Pool().ThreadCount());
  EXPECT_FALSE(filter.Pool().ThreadsAllocated());
  EXPECT_EQ(0u, manager->UserCount());
  EXPECT_EQ(1, filter.bands);
  EXPECT_TRUE(SameSamples(Expected(clip.At(0)), instance->Run(0, clip)));
  EXPECT_EQ(std::this_thread::get_id(), filter.runner[0]);
  EXPECT_EQ(0, manager->StateOf(0).createdThreads);
}

TEST(PooledFilter, NoLogicalCountRaisesTheCpuInfoMessage) {
  PrivateManager manager(0);  // a topology without processors
  auto clip = ClipOf(32, 256, PixelFormat::Grey, 1);
  // Made by hand because StartedInstance would throw from its own Start before the count could be
  // read.
  khost::Instance instance(pooltest::HostModule(), pooltest::TestRecord());
  EXPECT_EQ(0, FilterOf(instance).Pool().ThreadCount());
  instance.Negotiate(clip.At(0).Layout(), 25, 1, 1);
  EXPECT_HOST_ERROR(instance.Start(), "Error with the TheadPool while getting CPU info!");
  // Start cleared started_ before it threw, so Run returns without touching slices_.
  instance.Run(0, clip);  // nothing harmful after a failed Start
}

TEST(PooledFilter, MultithreadingOffOrShortFramesUseOneBand) {
  PrivateManager manager(4);
  // 31 rows are too few for a second band, even with four processors.
  auto clip = ClipOf(32, 31, PixelFormat::Grey, 1);
  auto instance = StartedInstance(clip.At(0));
  EXPECT_EQ(1, FilterOf(*instance).bands);
  EXPECT_TRUE(SameSamples(Expected(clip.At(0)), instance->Run(0, clip)));

  auto tall = ClipOf(32, 256, PixelFormat::Grey, 1);
  // The flag has to be cleared before Start reads it, which rules out StartedInstance. The frame
  // is tall enough for several bands, so only the flag explains the single one.
  auto off = std::make_unique<khost::Instance>(pooltest::HostModule(), pooltest::TestRecord());
  FilterOf(*off).multithreading = false;
  off->Negotiate(tall.At(0).Layout(), 25, 1, 1);
  off->Start();
  EXPECT_EQ(1, FilterOf(*off).bands);
  EXPECT_TRUE(SameSamples(Expected(tall.At(0)), off->Run(0, tall)));
}

TEST(PooledFilter, BandsRunInTheCallingThreadWhenNoPoolCanBeHad) {
  PrivateManager manager(4);
  auto clip = ClipOf(64, 256, PixelFormat::Yuv420, 1);
  auto instance = StartedInstance(clip.At(0));
  instance->SetDestinationFill(0xEE);
  auto& filter = FilterOf(*instance);
  ASSERT_EQ(4, filter.bands);
  // Without its registration the instance cannot acquire a pool.
  ASSERT_TRUE(manager->UnregisterUser(filter.Pool().UserId()));
  EXPECT_TRUE(SameSamples(Expected(clip.At(0)), instance->Run(0, clip)));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(std::this_thread::get_id(), filter.runner[k]);
}

TEST(PooledFilter, AnExceptionLeavingRunReleasesThePool) {
  PrivateManager manager(4);
  auto clip = ClipOf(32, 256, PixelFormat::Grey, 1);
  auto instance = StartedInstance(clip.At(0));
  FilterOf(*instance).betweenPasses = [] { throw std::runtime_error("failed between passes"); };
  EXPECT_THROW(instance->Run(0, clip), std::runtime_error);
  for (int p = 0; p < 8; ++p) EXPECT_FALSE(manager->StateOf(p).bound);
  FilterOf(*instance).betweenPasses = nullptr;
  // started_ and the slices survive the exception, so the same instance runs again without a new
  // Start.
  EXPECT_TRUE(SameSamples(Expected(clip.At(0)), instance->Run(0, clip)));
  instance.reset();  // unregistering does not wait for a pool it still holds
  EXPECT_EQ(0u, manager->UserCount());
}

// A growth that fails puts the manager into its error state while an instance
// holds its pool: the error state waits for the release, the pass that can no
// longer start runs in the calling thread, and the frame is complete.
TEST(PooledFilter, APassThatCannotStartRunsInTheCallingThread) {
  PrivateManager manager(4);
  auto clip = ClipOf(32, 256, PixelFormat::Grey, 1);
  auto instance = StartedInstance(clip.At(0));
  instance->SetDestinationFill(0xEE);
  auto& filter = FilterOf(*instance);
  std::thread grower;
  filter.betweenPasses = [&] {
    plat::fault::FailThreadCreation(1);
    // Growing gets a thread of its own because it waits for the pool this instance holds; called
    // directly in the hook, it would block the very Run it waits for.
    grower = std::thread([&] { EXPECT_FALSE(manager->GrowPools(8)); });
    // Pass 2 must not begin before the error state is visible. The limit of ten seconds turns a
    // missed error into a failed check instead of a hang.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!manager->InErrorState() && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  };
  EXPECT_TRUE(SameSamples(Expected(clip.At(0)), instance->Run(0, clip)));
  grower.join();
  // Disarmed before the checks so that the fault doesn't carry over into later tests.
  plat::fault::FailThreadCreation(0);
  for (int k = 0; k < filter.bands; ++k) {
    EXPECT_EQ(2, filter.slotRuns[k].load()) << "band " << k;
    // runner was last written by pass 2, so this says nothing about where pass 1 ran.
    EXPECT_EQ(std::this_thread::get_id(), filter.runner[k]) << "band " << k;
  }
  EXPECT_FALSE(manager->IsOk());
}

// The module's own manager in a process of its own: after a failed creation
// every pooled Start raises the status message, for good. Workers are made by
// the first pass that wakes them, whose frame is still done in the calling thread.
void ExpectStatusErrorAfter(void (*inject)()) {
  inject();
  ThreadPoolManager* manager = ThreadPoolManager::Instance();
  auto clip = ClipOf(32, 256, PixelFormat::Grey, 1);
  if (manager->IsUsable()) {
    auto first = StartedInstance(clip.At(0));
    if (!SameSamples(Expected(clip.At(0)), first->Run(0, clip))) std::_Exit(2);
  }
  for (int i = 0; i < 2; ++i) {
    khost::Instance instance(pooltest::HostModule(), pooltest::TestRecord());
    instance.Negotiate(clip.At(0).Layout(), 25, 1, 1);
    bool raised = false;
    try {
      instance.Start();
    } catch (const khost::HostError& e) {
      raised = std::string(e.what()) == "Error with the TheadPool status!";
    }
    if (!raised || manager->IsUsable() || !manager->InErrorState()) std::_Exit(1);
  }
  std::_Exit(0);
}

class PooledFilterErrorState : public testing::Test {
 protected:
  // The threadsafe style starts the test binary afresh for the child, so an earlier test can't
  // have made the module's manager there already.
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(PooledFilterErrorState, AfterAFailedEventCreation) {
  EXPECT_EXIT(ExpectStatusErrorAfter([] { plat::fault::FailEventCreation(1); }), testing::ExitedWithCode(0), "");
}

TEST_F(PooledFilterErrorState, AfterAFailedThreadCreation) {
  EXPECT_EXIT(ExpectStatusErrorAfter([] { plat::fault::FailThreadCreation(2); }), testing::ExitedWithCode(0), "");
}

}  // namespace
