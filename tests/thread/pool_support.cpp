/*
 * Builds the support the pool tests stand on: managers over a made-up processor layout, a two-pass
 * test filter whose output depends on every pass running once, and comparisons of finished frames.
 * Start plans the bands and keeps them in the filter. Run then gives each band the frame's planes,
 * and a PoolRun calls RunJob for each band, once per pass. Expected computes the same result in
 * plain loops, so a test can match a frame from the host against it. For other filters,
 * PooledAgainstSingle compares a pooled instance with a cached frame from a one-processor
 * instance.
 */
#include "pool_support.h"

#include <cstring>

#include "frame/entries.h"
#include "in_process_host.h"
#include "module_fixture.h"

namespace pooltest {

namespace {
// The test frames are small: every pass wakes its workers, however little
// work it holds, so that the pooled paths run.
[[maybe_unused]] const bool g_everyPassWakes = (SetHelperWorkForTesting(0), true);
}  // namespace

// Lists each core with its mask, a cache entry for the first core only, and last a package entry
// covering every core. Two cores of two processors give Core 0x3, Cache 0x3, Core 0xC, Package
// 0xF. A failing query still counts in queries and leaves the list empty. With no cores only the
// package entry remains, with mask 0.
bool FixedTopology::Query(std::vector<plat::ProcessorEntry>& entries) {
  entries.clear();
  ++queries;
  if (fail_) return false;
  uint64_t all = 0;
  for (int c = 0; c < cores_; ++c) {
    uint64_t mask = 0;
    for (int i = 0; i < perCore_; ++i) {
      // Bit numbers wrap at 64, so the shift stays within the mask's width; past 64 processors,
      // masks repeat bits already used.
      const int bit = (c * perCore_ + i) % 64;
      mask |= uint64_t{1} << bit;
    }
    all |= mask;
    entries.push_back({mask, plat::ProcessorRelation::Core});
    if (c == 0) entries.push_back({mask, plat::ProcessorRelation::Cache});
  }
  entries.push_back({all, plat::ProcessorRelation::Package});
  return true;
}

std::unique_ptr<ThreadPoolManager> MakeManager(int logical) {
  ScopedTopology topology(logical);
  auto manager = std::make_unique<ThreadPoolManager>();
  // The pools must be made here, while the topology is installed: its destructor removes it on
  // return.
  manager->EnsurePools();
  return manager;
}

CountingJobs::CountingJobs() {
  for (int i = 0; i < kMaxThreadJobs; ++i) {
    jobs[i] = ThreadJob{};
    jobs[i].function = &Count;
    // The slots point back at this object, so it must stay alive and in place while any of them
    // can run.
    jobs[i].context = this;
    jobs[i].threadIndex = static_cast<uint8_t>(i);
    runs[i] = 0;
  }
}

void CountingJobs::Count(ThreadJob* job) {
  auto* self = static_cast<CountingJobs*>(job->context);
  // Code 0 is not counted as a run.
  if (job->code != 0) self->runs[job->threadIndex].fetch_add(1);
}

// Runs one band of one pass. Code 0 leaves before anything is counted; code 1 writes luma and
// chroma from the source, and code 2 changes the luma in place.
void TestPooledFilter::RunJob(ThreadJob* job) {
  TestPooledFilter& self = JobOwner(job);
  const int k = job->threadIndex;
  if (job->code == 0) return;
  self.slotRuns[k].fetch_add(1);
  // Each band writes only its own runner slot, while workerBands is shared by bands running at
  // once and so is atomic.
  self.runner[k] = std::this_thread::get_id();
  const bool worker = self.runner[k] != self.runThread_;
  if (worker) self.workerBands.fetch_add(1);
  std::this_thread::sleep_for(worker ? self.workerBandDelay : self.callerBandDelay);
  const TestSlice& s = self.slices_[k];
  if (job->code == 1) {
    // Rows are counted from the top of the plane, not of the band, so y in the formula, and with
    // it the output, does not depend on the band cut. The sum wraps at 8 bits: sample 100 at x 2,
    // y 1 gives 303, stored as 47.
    for (int32_t y = s.sourceFirstRow; y < s.sourceEndRow; ++y) {
      const uint8_t* in = s.source[0] + y * s.sourcePitch[0];
      uint8_t* out = s.destination[0] + y * s.destinationPitch[0];
      for (int32_t x = 0; x < s.sourceWidth; ++x) out[x] = static_cast<uint8_t>(in[x] * 3 + x + y);
    }
    if (self.chroma_) {
      for (int p = 1; p < 3; ++p) {
        for (int32_t y = s.sourceFirstChromaRow; y < s.sourceEndChromaRow; ++y) {
          const uint8_t* in = s.source[p] + y * s.sourcePitch[p];
          uint8_t* out = s.destination[p] + y * s.destinationPitch[p];
          for (int32_t x = 0; x < s.sourceChromaWidth; ++x) out[x] = static_cast<uint8_t>(255 - in[x]);
        }
      }
    }
  } else if (job->code == 2) {
    for (int32_t y = s.destinationFirstRow; y < s.destinationEndRow; ++y) {
      uint8_t* out = s.destination[0] + y * s.destinationPitch[0];
      // XOR undoes itself, so a band run twice in this pass would be back at its pass 1 values.
      // The 47 from above becomes 117.
      for (int32_t x = 0; x < s.destinationWidth; ++x) out[x] ^= 0x5A;
    }
  }
}

uint32_t TestPooledFilter::NegotiateFormat() {
  const int32_t format = activation_->src->layout->format;
  if (format != PixelFormat::Grey && format != PixelFormat::Yuv420) return NegotiationFlags::Refuse;
  CopyLayoutToDestination();
  return NegotiationFlags::SeparateOutput | NegotiationFlags::AlignedRows;
}

void TestPooledFilter::Start() {
  // Cleared first and set again only at the end, so a check that raises an error leaves Run with
  // nothing to do, even after an earlier successful Start.
  started_ = false;
  RequireHostVersion(HostVersion::Minimum);
  CheckPoolStatus();
  CheckPoolUserId();
  DescribeImages(description_, false);
  CheckPoolCpuInfo();
  const ImageSide& src = description_.source;
  const uint8_t threads = PoolThreadsToUse(multithreading, src.height[0], description_.destination.height[0]);
  const SliceFormat f = SliceFormatFor(description_.sourceFamily);
  chroma_ = description_.sourceFamily == FormatFamily::Planar420;
  bands = PlanSlices(slices_, threads, threads, src.width[0], src.height[0], f.shiftX, f.shiftY, f.rowRule,
                     src.bitDepth);
  // Comes after the planning because it needs the final band count.
  CheckPoolAllocation(bands);
  started_ = true;
}

void TestPooledFilter::Run() {
  if (!started_) return;
  runThread_ = std::this_thread::get_id();
  const HostFrame& src = *activation_->src;
  const HostFrame& dst = *activation_->dst;
  const int64_t srcPitch[3] = {src.layout->pitch, src.layout->pitch2, src.layout->pitch3};
  const int64_t dstPitch[3] = {dst.layout->pitch, dst.layout->pitch2, dst.layout->pitch3};
  // The bands outlive a frame but the plane addresses belong to it, so they are set again on every
  // Run. Each band gets the start of the whole plane; RunJob adds its own row offset.
  for (int k = 0; k < bands; ++k) {
    for (int p = 0; p < 3; ++p) {
      slices_[k].source[p] = static_cast<const uint8_t*>(src.planes->data[p]);
      slices_[k].destination[p] = static_cast<uint8_t*>(dst.planes->data[p]);
      slices_[k].sourcePitch[p] = srcPitch[p];
      slices_[k].destinationPitch[p] = dstPitch[p];
    }
  }
  // If betweenPasses throws, leaving this scope destroys the run and so releases the pool.
  PoolRun run = BeginPoolRun(bands);
  run.Pass(1);
  if (betweenPasses) betweenPasses();
  run.Pass(2);
  if (run.Pooled()) pooledFrames.fetch_add(1);
}

namespace {
FilterDefinitionBlock g_definition;
// Building the definition is a side effect of initialising this flag. Until that has happened the
// flag is false and TestRecord returns null, as it would for a caller in another static
// initialiser.
const bool g_built = (BuildDefinition(g_definition, TraitsOf<TestPooledFilter>("Test Pooled v1.0", "Pooled test filter",
                                                                               false, false, nullptr)),
                      true);
}  // namespace

const FilterDefinitionRecord* TestRecord() { return g_built ? &g_definition.record : nullptr; }

khost::Module& HostModule() { return kevra_test::InProcessHostModule(); }

// Fills every plane with repeatable noise: the same size, format and seed give the same bytes. The
// generator runs on across rows and planes, wrapping at 32 bits.
khost::Image MakeSource(int32_t width, int32_t height, int32_t format, uint32_t seed) {
  khost::Image image(width, height, format);
  uint32_t v = seed * 2654435761u + 1;
  for (int p = 0; p < image.PlaneCount(); ++p) {
    for (int32_t y = 0; y < image.Shape(p).rows; ++y) {
      uint8_t* row = image.Row(p, y);
      for (int32_t x = 0; x < image.Shape(p).rowBytes; ++x) {
        v = v * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat quickly; the
        // lowest merely alternates.
        row[x] = static_cast<uint8_t>(v >> 24);
      }
    }
  }
  return image;
}

khost::Image Expected(const khost::Image& source) {
  khost::Image out = source.Clone();
  for (int32_t y = 0; y < out.Shape(0).rows; ++y) {
    const uint8_t* in = source.Row(0, y);
    uint8_t* row = out.Row(0, y);
    // Both luma passes in one step. Truncating after the XOR changes nothing, since 0x5A touches
    // only the low byte: 303 gives 117, as the two passes do.
    for (int32_t x = 0; x < out.Shape(0).rowBytes; ++x) row[x] = static_cast<uint8_t>((in[x] * 3 + x + y) ^ 0x5A);
  }
  for (int p = 1; p < out.PlaneCount(); ++p) {
    for (int32_t y = 0; y < out.Shape(p).rows; ++y) {
      const uint8_t* in = source.Row(p, y);
      uint8_t* row = out.Row(p, y);
      for (int32_t x = 0; x < out.Shape(p).rowBytes; ++x) row[x] = static_cast<uint8_t>(255 - in[x]);
    }
  }
  return out;
}

bool SameSamples(const khost::Image& a, const khost::Image& b) {
  if (a.PlaneCount() != b.PlaneCount()) return false;
  for (int p = 0; p < a.PlaneCount(); ++p) {
    // Shapes must match before the rows are compared, or memcmp could read past the shorter one.
    // Only rowBytes of each row count, not any padding.
    if (a.Shape(p).rows != b.Shape(p).rows || a.Shape(p).rowBytes != b.Shape(p).rowBytes) return false;
    for (int32_t y = 0; y < a.Shape(p).rows; ++y) {
      if (std::memcmp(a.Row(p, y), b.Row(p, y), static_cast<size_t>(a.Shape(p).rowBytes)) != 0) return false;
    }
  }
  return true;
}

std::unique_ptr<khost::Instance> StartedInstance(const khost::Image& source) {
  auto instance = std::make_unique<khost::Instance>(HostModule(), TestRecord());
  instance->Negotiate(source.Layout(), 25, 1, 1);
  instance->Start();
  return instance;
}

// The cast is unchecked, so the instance must have been made from TestRecord.
TestPooledFilter& FilterOf(khost::Instance& instance) {
  return *static_cast<TestPooledFilter*>(FilterFromBlock(instance.Block()));
}

PrivateInstance::PrivateInstance(int logical, const FilterDefinitionRecord* record) : manager_(MakeManager(logical)) {
  // The manager is installed only while the instance is constructed, which is when the filter
  // takes it up. Members are destroyed in reverse order, so the instance goes before the manager
  // it uses.
  SetPoolManagerForTesting(manager_.get());
  instance_ = std::make_unique<khost::Instance>(HostModule(), record);
  SetPoolManagerForTesting(nullptr);
}

const khost::Image& PrivateInstance::Run(const std::vector<khost::ScriptValue>& script, khost::MemoryClip& clip) {
  instance_->Script(script);
  // A row the filter fails to write keeps 0xEE instead of data from an earlier frame that might
  // look right.
  instance_->SetDestinationFill(0xEE);
  instance_->Negotiate(clip.Layout(), 25, 1, 1);
  instance_->Start();
  return instance_->Run(0, clip);
}

// The reference is looked up by filter name, format, size, seed and single-threaded settings, for
// example "Name 8 33x50 91 1 0". The pooled thread count is not part of the key, so one reference
// serves instances of any count.
std::string PooledAgainstSingle::Compare(PrivateInstance& pooled, const std::vector<khost::ScriptValue>& script,
                                         const std::vector<khost::ScriptValue>& single, int32_t code, int32_t width,
                                         int32_t height, uint32_t seed) {
  khost::MemoryClip clip(25, 1);
  clip.Add(MakeSource(width, height, code, seed));
  std::string key = std::string(pooled.Record()->name) + " " + std::to_string(code) + " " + std::to_string(width) +
                    "x" + std::to_string(height) + " " + std::to_string(seed);
  for (const khost::ScriptValue& v : single)
    key += " " + (std::holds_alternative<int32_t>(v) ? std::to_string(std::get<int32_t>(v)) : std::get<std::string>(v));
  auto it = references_.find(key);
  if (it == references_.end()) {
    // Static, so one single-threaded instance per filter record is shared by all tests of the
    // process, while the reference frames last only as long as the fixture object.
    static std::map<const FilterDefinitionRecord*, std::unique_ptr<PrivateInstance>> singles;
    std::unique_ptr<PrivateInstance>& one = singles[pooled.Record()];
    if (!one) one = std::make_unique<PrivateInstance>(1, pooled.Record());
    // Cloned because the next Run of this shared instance may replace the frame it returned.
    it = references_.emplace(key, one->Run(single, clip).Clone()).first;
  }
  const khost::Image& want = it->second;
  const khost::Image& got = pooled.Run(script, clip);
  if (want.PlaneCount() != got.PlaneCount()) return "plane count";
  for (int p = 0; p < want.PlaneCount(); ++p)
    for (int32_t r = 0; r < want.Shape(p).rows; ++r)
      if (std::memcmp(want.Row(p, r), got.Row(p, r), static_cast<size_t>(want.Shape(p).rowBytes)) != 0)
        return "plane " + std::to_string(p) + " row " + std::to_string(r);
  return {};
}

}  // namespace pooltest
