// Shared by the pool tests: a fixed processor topology, private managers and
// a small pooled filter driven through the real host.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <memory>
#include <thread>
#include <vector>

#include "frame/entries.h"
#include "frame/plan_slices.h"
#include "khost/host.h"
#include "platform/topology.h"
#include "threadpool/pooled_filter.h"
#include "threadpool/thread_pool_manager.h"

namespace pooltest {

// A topology of `cores` cores with `perCore` logical processors each, plus a
// package entry that readers must skip; `fail` makes the query fail.
class FixedTopology final : public plat::TopologySource {
 public:
  FixedTopology(int cores, int perCore, bool fail = false) : cores_(cores), perCore_(perCore), fail_(fail) {}
  bool Query(std::vector<plat::ProcessorEntry>& entries) override;
  int queries = 0;

 private:
  int cores_, perCore_;
  bool fail_;
};

// Installs a topology for the pools made while it lives.
class ScopedTopology {
 public:
  explicit ScopedTopology(int cores, int perCore = 1, bool fail = false) : source_(cores, perCore, fail) {
    plat::SetTopologySource(&source_);
  }
  ~ScopedTopology() { plat::SetTopologySource(nullptr); }
  int Queries() const { return source_.queries; }

 private:
  FixedTopology source_;
};

// A private manager with its eight pools, made over a topology of `logical` single-processor cores.
std::unique_ptr<ThreadPoolManager> MakeManager(int logical);

// Pooled filters set up with a private manager while it lives.
class PrivateManager {
 public:
  explicit PrivateManager(int logical) : manager_(MakeManager(logical)) { SetPoolManagerForTesting(manager_.get()); }
  ~PrivateManager() { SetPoolManagerForTesting(nullptr); }
  ThreadPoolManager* operator->() { return manager_.get(); }

 private:
  std::unique_ptr<ThreadPoolManager> manager_;
};

// An instance of one of the module's filters whose pools come from a private
// manager over `logical` processors.
class PrivateInstance {
 public:
  PrivateInstance(int logical, const FilterDefinitionRecord* record);
  const FilterDefinitionRecord* Record() const { return instance_->Record(); }
  // Frame 0 of the clip with the settings of the script call, from a new
  // negotiation and Start, into a destination filled with 0xEE first.
  const khost::Image& Run(const std::vector<khost::ScriptValue>& script, khost::MemoryClip& clip);
  template <class F>
  F& Filter() const {
    return *static_cast<F*>(*static_cast<FilterBase**>(instance_->Block()));
  }

 private:
  std::unique_ptr<ThreadPoolManager> manager_;
  std::unique_ptr<khost::Instance> instance_;
};

// A filter's pooled output against its single-threaded output, byte for byte.
// Every band cut is tried, however small the frame: the size rule of passes
// that memory bounds is off while a test of this fixture runs.
class PooledAgainstSingle : public ::testing::Test {
 protected:
  void SetUp() override { SetMemoryBoundBandBytesForTesting(0); }
  void TearDown() override { SetMemoryBoundBandBytesForTesting(kMemoryBoundBandBytes); }
  // Frame 0 of a noise source run by `pooled` with `script` and by one thread
  // with `single` (the same settings, multithreading off): the first plane and
  // row that differ, or empty. The single-threaded frames are kept per case.
  std::string Compare(PrivateInstance& pooled, const std::vector<khost::ScriptValue>& script,
                      const std::vector<khost::ScriptValue>& single, int32_t code, int32_t width, int32_t height,
                      uint32_t seed);

 private:
  std::map<std::string, khost::Image> references_;
};

// Job slots that count their runs.
struct CountingJobs {
  CountingJobs();
  ThreadJob jobs[kMaxThreadJobs];
  std::atomic<int> runs[kMaxThreadJobs];
  static void Count(ThreadJob* job);
};

// Band record of the test filter.
struct TestSlice : SliceRecord {
  const uint8_t* source[3];
  uint8_t* destination[3];
  int64_t sourcePitch[3];
  int64_t destinationPitch[3];
};

// Grey or 4:2:0, 8 bits, separate output. Pass 1 writes luma 3s + x + y and
// chroma 255 - s; pass 2 flips bits of the luma written by pass 1, so a band
// run out of order or twice shows.
class TestPooledFilter final : public PooledFilter<TestPooledFilter> {
 public:
  TestPooledFilter() = default;
  TestPooledFilter(const TestPooledFilter& other) : PooledFilter(other), multithreading(other.multithreading) {}

  static void RunJob(ThreadJob* job);
  uint32_t NegotiateFormat() override;
  void Start() override;
  void Run() override;
  void End() override { started_ = false; }

  bool multithreading = true;
  uint8_t bands = 0;
  std::atomic<int> slotRuns[kMaxThreadJobs]{};
  std::thread::id runner[kMaxThreadJobs];
  // Bands run by a thread other than the one running Run, and frames that
  // held a pool, over the instance's life.
  std::atomic<int> workerBands{0};
  std::atomic<int> pooledFrames{0};
  // Each band sleeps this long first, in the thread running Run and in a worker.
  std::chrono::microseconds callerBandDelay{0}, workerBandDelay{0};
  // Called between the two passes, with the pool held (set: Run holds one acquisition for both).
  std::function<void()> betweenPasses;

 private:
  std::thread::id runThread_;
  bool started_ = false;
  ImageDescription description_;
  bool chroma_ = false;
  TestSlice slices_[kMaxSlices];
};

const FilterDefinitionRecord* TestRecord();
// The host's module, loaded once per process (its function table drives the test filter).
khost::Module& HostModule();

khost::Image MakeSource(int32_t width, int32_t height, int32_t format, uint32_t seed);
// The test filter's result computed directly.
khost::Image Expected(const khost::Image& source);
bool SameSamples(const khost::Image& a, const khost::Image& b);

// A filter of the module's own, made over a private manager of `threads`
// processors, run on one frame at a time; Filter is its class, for its band count.
template <class Filter>
class PooledInstance {
 public:
  PooledInstance(const FilterDefinitionRecord* record, int threads) : manager_(MakeManager(threads)) {
    SetPoolManagerForTesting(manager_.get());
    instance_ = std::make_unique<khost::Instance>(HostModule(), record);
    SetPoolManagerForTesting(nullptr);
  }
  khost::Image Run(const std::vector<khost::ScriptValue>& config, const khost::Image& frame, uint8_t* bands) {
    khost::MemoryClip clip(25, 1);
    clip.Add(frame.Clone());
    instance_->Script(config);
    instance_->SetDestinationFill(0xEE);
    instance_->Negotiate(clip.Layout(), 25, 1, 1);
    instance_->Start();
    *bands = static_cast<Filter*>(FilterFromBlock(instance_->Block()))->BandCount();
    return instance_->Run(0, clip).Clone();
  }

 private:
  std::unique_ptr<ThreadPoolManager> manager_;
  std::unique_ptr<khost::Instance> instance_;
};

// An instance of the test filter negotiated and started for a source.
std::unique_ptr<khost::Instance> StartedInstance(const khost::Image& source);
TestPooledFilter& FilterOf(khost::Instance& instance);

}  // namespace pooltest
