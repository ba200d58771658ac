// The thread and synchronisation layer: the semantics the pools rely on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/threads.h"
#include "platform/topology.h"
#include "pool_support.h"

namespace {

using namespace std::chrono_literals;

struct Probe {
  std::atomic<int> ran{0};
  plat::Event* go = nullptr;
  plat::Event* passed = nullptr;
};

uint32_t Body(void* arg) {
  auto* p = static_cast<Probe*>(arg);
  p->ran.fetch_add(1);
  if (p->go != nullptr) {
    plat::WaitOne(p->go);
    p->ran.fetch_add(1);
    plat::SetEvent(p->passed);
  }
  return 0;
}

TEST(ThreadLayer, ThreadsStartSuspendedAndASuspendedThreadStaysInItsWait) {
  Probe probe;
  probe.go = plat::CreateEvent(false);
  probe.passed = plat::CreateEvent(false);
  uint32_t id = 0;
  plat::Thread* t = plat::CreateThread(&Body, &probe, &id);
  ASSERT_NE(nullptr, t);
  EXPECT_NE(0u, id);
  EXPECT_EQ(1u, plat::SuspendCount(t));
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(0, probe.ran.load());  // created suspended

  EXPECT_EQ(1u, plat::ResumeThread(t));
  while (probe.ran.load() == 0) std::this_thread::yield();
  EXPECT_EQ(0u, plat::SuspendThread(t));
  plat::SetEvent(probe.go);
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(1, probe.ran.load());  // the wait's event fired, but the thread is suspended
  plat::ResumeThread(t);
  plat::WaitOne(probe.passed);
  EXPECT_EQ(2, probe.ran.load());
  plat::JoinThread(t);
  plat::CloseEvent(probe.go);
  plat::CloseEvent(probe.passed);
}

TEST(ThreadLayer, PrioritiesAndAffinityAreRecorded) {
  Probe probe;
  plat::Thread* t = plat::CreateThread(&Body, &probe, nullptr);
  ASSERT_NE(nullptr, t);
  plat::SetThreadPriority(t, plat::Priority::Idle);
  EXPECT_EQ(-15, plat::GetThreadPriority(t));
  plat::SetThreadPriority(t, plat::Priority::Highest);
  EXPECT_EQ(2, plat::GetThreadPriority(t));
  plat::SetThreadAffinity(t, 0x3);
  EXPECT_EQ(0x3u, plat::GetThreadAffinity(t));
  plat::ResumeThread(t);
  plat::JoinThread(t);
}

TEST(ThreadLayer, ManualResetEventsAndWaitAnyPicksTheLowestSignalled) {
  plat::Event* e[4];
  for (auto& x : e) x = plat::CreateEvent(false);
  plat::SetEvent(e[3]);
  plat::SetEvent(e[1]);
  EXPECT_EQ(1, plat::WaitAny(e, 4));
  EXPECT_EQ(1, plat::WaitAny(e, 4));  // manual reset: still signalled
  plat::ResetEvent(e[1]);
  EXPECT_EQ(3, plat::WaitAny(e, 4));
  plat::ResetEvent(e[3]);
  EXPECT_EQ(-1, plat::WaitAny(e, 0));

  // A sleeping WaitAny wakes for the event set later.
  std::atomic<int> got{-2};
  std::thread waiter([&] { got = plat::WaitAny(e, 4); });
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(-2, got.load());
  plat::SetEvent(e[2]);
  waiter.join();
  EXPECT_EQ(2, got.load());

  // WaitAll returns once every one is signalled.
  plat::ResetEvent(e[2]);
  std::atomic<bool> all{false};
  std::thread allWaiter([&] { all = plat::WaitAll(e, 4); });
  for (int i = 0; i < 3; ++i) plat::SetEvent(e[i]);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(all.load());
  plat::SetEvent(e[3]);
  allWaiter.join();
  EXPECT_TRUE(all.load());
  for (auto& x : e) plat::CloseEvent(x);
}

// Past every spin: the waiters that arrived first are asleep in the kernel.
constexpr auto kLongerThanAnySpin = 20ms;

// What a thread wrote before the signal is what every waiter reads after it,
// for waiters that slept before the signal and those that came after it.
TEST(ThreadLayer, WaitersBeforeAndAfterTheSignalAllPassAndSeeTheData) {
  plat::Event* e = plat::CreateEvent(false);
  int payload = 0;  // plain memory: the event orders it (TSan checks this)
  std::atomic<int> passed{0};
  std::atomic<int> sum{0};
  const auto waiter = [&] {
    plat::WaitOne(e);
    sum.fetch_add(payload);
    passed.fetch_add(1);
  };
  std::vector<std::thread> early;
  for (int i = 0; i < 6; ++i) early.emplace_back(waiter);
  std::this_thread::sleep_for(kLongerThanAnySpin);
  EXPECT_EQ(0, passed.load());
  payload = 7;
  plat::SetEvent(e);
  std::vector<std::thread> late;
  for (int i = 0; i < 6; ++i) late.emplace_back(waiter);
  for (auto& t : early) t.join();
  for (auto& t : late) t.join();
  EXPECT_EQ(12, passed.load());
  EXPECT_EQ(12 * 7, sum.load());
  plat::CloseEvent(e);
}

// A signal and a reset in turn, faster than waiters can sleep and wake: a
// round never passes early or hangs (the pool's start and done pattern).
TEST(ThreadLayer, PingPongOfSignalsNeverLosesAWakeUp) {
  plat::Event* ping = plat::CreateEvent(false);
  plat::Event* pong = plat::CreateEvent(false);
  int turns = 0;
  std::thread other([&] {
    for (int i = 0; i < 2000; ++i) {
      plat::WaitOne(ping);
      plat::ResetEvent(ping);
      ++turns;
      plat::SetEvent(pong);
    }
  });
  for (int i = 0; i < 2000; ++i) {
    if (i % 500 == 0) std::this_thread::sleep_for(kLongerThanAnySpin);  // the other side asleep
    plat::SetEvent(ping);
    plat::WaitOne(pong);
    plat::ResetEvent(pong);
    ASSERT_EQ(i + 1, turns);
  }
  other.join();
  plat::CloseEvent(ping);
  plat::CloseEvent(pong);
}

TEST(ThreadLayer, AWaitWithATimeOut) {
  plat::Event* e = plat::CreateEvent(false);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(plat::WaitOne(e, 30));
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 30ms);
  EXPECT_FALSE(plat::WaitOne(e, 0));

  std::thread setter([&] {
    std::this_thread::sleep_for(kLongerThanAnySpin);
    plat::SetEvent(e);
  });
  EXPECT_TRUE(plat::WaitOne(e, 60000));  // woken by the signal, long before the time-out
  setter.join();
  EXPECT_TRUE(plat::WaitOne(e, 0));  // manual reset: still signalled
  EXPECT_FALSE(plat::WaitOne(nullptr, 10));
  plat::CloseEvent(e);
}

TEST(ThreadLayer, InjectedCreationFailures) {
  plat::fault::FailEventCreation(2);
  plat::Event* first = plat::CreateEvent(true);
  EXPECT_NE(nullptr, first);
  EXPECT_EQ(nullptr, plat::CreateEvent(true));
  plat::Event* third = plat::CreateEvent(true);
  EXPECT_NE(nullptr, third);
  plat::CloseEvent(first);
  plat::CloseEvent(third);

  Probe probe;
  plat::fault::FailThreadCreation(1);
  EXPECT_EQ(nullptr, plat::CreateThread(&Body, &probe, nullptr));
  plat::Thread* t = plat::CreateThread(&Body, &probe, nullptr);
  ASSERT_NE(nullptr, t);
  plat::ResumeThread(t);
  plat::JoinThread(t);

  std::vector<plat::ProcessorEntry> entries;
  plat::fault::FailTopology(1);
  EXPECT_FALSE(plat::QueryTopology(entries));
  EXPECT_TRUE(plat::QueryTopology(entries));
}

TEST(ThreadLayer, SystemTopologyCoversTheAllowedProcessors) {
  std::vector<plat::ProcessorEntry> entries;
  ASSERT_TRUE(plat::SystemTopology().Query(entries));
  uint64_t cores = 0;
  int logical = 0;
  for (const auto& e : entries) {
    if (e.relation != plat::ProcessorRelation::Core) continue;
    EXPECT_EQ(0u, cores & e.mask) << "cores overlap";
    cores |= e.mask;
    logical += __builtin_popcountll(e.mask);
  }
  const unsigned allowed = std::min(64u, std::thread::hardware_concurrency());
  EXPECT_GE(static_cast<unsigned>(logical), 1u);
  EXPECT_LE(static_cast<unsigned>(logical), std::max(allowed, 1u));
}

}  // namespace
