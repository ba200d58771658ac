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
  constexpr int kFramesEach = 600;
  constexpr int kClipFrames = 4;
  const int32_t formats[kHostThreads] = {PixelFormat::Grey, PixelFormat::Yuv420, PixelFormat::Grey,
                                         PixelFormat::Yuv420};
  const int32_t heights[kHostThreads] = {96, 128, 200, 64};

  std::atomic<bool> stop{false};
  std::atomic<int> mismatches{0};
  std::atomic<int> churned{0};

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
        if (f % 150 == 0) {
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
  EXPECT_GT(churned.load(), 0);
  // Everyone left: no user, and the workers are stopped.
  ThreadPoolManager* manager = ThreadPoolManager::Instance();
  EXPECT_EQ(0u, manager->UserCount());
  for (int p = 0; p < manager->PoolCount(); ++p) EXPECT_EQ(0, manager->StateOf(p).createdThreads);
}

}  // namespace
