// Several instances on several host threads at once, with instances made and
// destroyed meanwhile: every frame equals the result of one thread.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "pool_support.h"

namespace {

using pooltest::Expected;
using pooltest::FilterOf;
using pooltest::MakeSource;
using pooltest::SameSamples;

TEST(PoolStress, ConcurrentInstancesMatchTheSingleThreadResult) {
  constexpr int kHostThreads = 4;
  constexpr int kFramesEach = 1000;
  constexpr int kClipFrames = 4;
  const int32_t formats[kHostThreads] = {PixelFormat::Grey, PixelFormat::Yuv420, PixelFormat::Grey,
                                         PixelFormat::Yuv420};
  const int32_t heights[kHostThreads] = {96, 128, 200, 64};

  std::atomic<bool> stop{false};
  std::atomic<int> mismatches{0};
  std::atomic<int> churned{0};
  // An instance whose acquisitions fail runs its bands in the calling thread:
  // right results, but a sign of a user left over pools it cannot bind.
  std::atomic<int> unpooled{0};
  auto ranOnWorkers = [&](khost::Instance& instance, int frames) {
    unpooled.fetch_add(frames - FilterOf(instance).pooledFrames.load());
  };

  // Joins and leaves the pools over and over, so that the last-user shutdown
  // and regrowth race the running instances.
  std::thread churn([&] {
    khost::MemoryClip clip(25, 1);
    clip.Add(MakeSource(32, 64, PixelFormat::Grey, 99));
    const khost::Image expected = Expected(clip.At(0));
    while (!stop.load()) {
      auto instance = pooltest::StartedInstance(clip.At(0));
      auto copy = instance->Copy(true);
      if (!SameSamples(expected, instance->Run(0, clip))) mismatches.fetch_add(1);
      instance.reset();
      copy.reset();
      churned.fetch_add(1);
    }
  });

  std::vector<std::thread> hosts;
  for (int t = 0; t < kHostThreads; ++t) {
    hosts.emplace_back([&, t] {
      khost::MemoryClip clip(25, 1);
      std::vector<khost::Image> expected;
      for (int i = 0; i < kClipFrames; ++i) {
        clip.Add(MakeSource(48, heights[t], formats[t], static_cast<uint32_t>(t * 10 + i)));
        expected.push_back(Expected(clip.At(static_cast<size_t>(i))));
      }
      std::unique_ptr<khost::Instance> instance;
      for (int f = 0; f < kFramesEach; ++f) {
        // A fresh instance now and then: set-up and unregistering under load.
        if (f % 250 == 0) {
          if (instance) ranOnWorkers(*instance, 250);
          instance.reset();
          instance = pooltest::StartedInstance(clip.At(0));
          instance->SetDestinationFill(0xEE);
        }
        const int n = f % kClipFrames;
        if (!SameSamples(expected[static_cast<size_t>(n)], instance->Run(n, clip))) mismatches.fetch_add(1);
      }
    });
  }
  for (auto& h : hosts) h.join();
  stop = true;
  churn.join();
  EXPECT_EQ(0, mismatches.load());
  EXPECT_EQ(0, unpooled.load());
  EXPECT_GT(churned.load(), 0);
  // Everyone left: no user, and the workers are stopped.
  ThreadPoolManager* manager = ThreadPoolManager::Instance();
  EXPECT_EQ(0u, manager->UserCount());
  for (int p = 0; p < manager->PoolCount(); ++p) EXPECT_EQ(0, manager->StateOf(p).createdThreads);
}

// Two instances that join and leave over and over: each one's first pass
// races the other's last-user shutdown, and must still bind a pool (its
// workers made again where they were stopped).
TEST(PoolStress, JoiningRacesTheLastUserLeaving) {
  pooltest::PrivateManager manager(2);
  std::atomic<int> wrong{0};
  std::atomic<int> unpooled{0};
  auto cycle = [&] {
    khost::MemoryClip clip(25, 1);
    clip.Add(MakeSource(16, 64, PixelFormat::Grey, 5));
    const khost::Image expected = Expected(clip.At(0));
    for (int i = 0; i < 300; ++i) {
      auto instance = pooltest::StartedInstance(clip.At(0));
      if (!SameSamples(expected, instance->Run(0, clip))) wrong.fetch_add(1);
      unpooled.fetch_add(1 - FilterOf(*instance).pooledFrames.load());
    }
  };
  std::thread a(cycle), b(cycle);
  a.join();
  b.join();
  EXPECT_EQ(0, wrong.load());
  EXPECT_EQ(0, unpooled.load());
  EXPECT_EQ(0u, manager->UserCount());
}

}  // namespace
