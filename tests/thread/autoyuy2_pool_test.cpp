// AutoYUY2 over the worker pools gives the single-threaded output, byte for
// byte, whatever the band cut: every output and mode, 8 and 16 bits, 2 to 15
// threads; and the band count follows what each mode is bound by.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <tuple>

#include "filters/colour/autoyuy2/autoyuy2_filter.h"
#include "frame/entries.h"
#include "pool_support.h"

extern FilterDefinitionBlock gAutoYUY2Definition;

namespace {

class PooledAutoYUY2 {
 public:
  explicit PooledAutoYUY2(int threads) : manager_(pooltest::MakeManager(threads)) {
    SetPoolManagerForTesting(manager_.get());
    instance_ = std::make_unique<khost::Instance>(pooltest::HostModule(), &gAutoYUY2Definition.record);
    SetPoolManagerForTesting(nullptr);
  }
  const khost::Image& Run(int output, int mode, int mt, khost::MemoryClip& clip, uint8_t* bands = nullptr) {
    instance_->Script({output, mode, 4, mt});
    instance_->SetDestinationFill(0xEE);
    instance_->Negotiate(clip.Layout(), 25, 1, 1);
    instance_->Start();
    if (bands) *bands = static_cast<AutoYUY2Filter*>(FilterFromBlock(instance_->Block()))->BandCount();
    return instance_->Run(0, clip);
  }

 private:
  std::unique_ptr<ThreadPoolManager> manager_;
  std::unique_ptr<khost::Instance> instance_;
};

using Key = std::tuple<int32_t, int, int, int32_t, int32_t>;  // format, output, mode, width, height

class AutoYUY2Pooled : public ::testing::Test {
 protected:
  // Every band cut is tried, however small the frame.
  void SetUp() override { SetMemoryBoundBandBytesForTesting(0); }
  void TearDown() override { SetMemoryBoundBandBytesForTesting(kMemoryBoundBandBytes); }
  const khost::Image& Reference(const Key& key, khost::MemoryClip& clip) {
    auto it = references_.find(key);
    if (it == references_.end()) {
      static PooledAutoYUY2 single(1);
      it = references_.emplace(key, single.Run(std::get<1>(key), std::get<2>(key), 0, clip).Clone()).first;
    }
    return it->second;
  }
  void Check(PooledAutoYUY2& pooled, int threads, int32_t code, int output, int mode, int32_t w, int32_t h) {
    khost::MemoryClip clip(25, 1);
    clip.Add(pooltest::MakeSource(w, h, code, static_cast<uint32_t>(code + h + mode)));
    const khost::Image& want = Reference({code, output, mode, w, h}, clip);
    uint8_t bands = 0;
    const khost::Image& got = pooled.Run(output, mode, 1, clip, &bands);
    if (h >= 52) {
      ASSERT_GE(bands, 2) << code << " " << w << "x" << h;
    }
    ASSERT_EQ(want.PlaneCount(), got.PlaneCount());
    for (int p = 0; p < want.PlaneCount(); ++p)
      for (int32_t r = 0; r < want.Shape(p).rows; ++r)
        ASSERT_EQ(0, std::memcmp(want.Row(p, r), got.Row(p, r), static_cast<size_t>(want.Shape(p).rowBytes)))
            << "format " << code << " output " << output << " mode " << mode << " " << w << "x" << h << " threads "
            << threads << " (" << int(bands) << " bands): plane " << p << " row " << r;
  }
  std::map<Key, khost::Image> references_;
};

TEST_F(AutoYUY2Pooled, EveryOutputModeAndHeight) {
  for (int threads : {2, 3, 12, 15}) {
    PooledAutoYUY2 pooled(threads);
    for (int32_t code : {15, 60})
      for (int output = code == 60 ? 2 : 0; output < 3; ++output)
        for (int mode = 0; mode < 4; ++mode)
          for (int32_t h : {32, 36, 52, 100, 484}) Check(pooled, threads, code, output, mode, 37, h);
  }
}

TEST_F(AutoYUY2Pooled, FullHeightFrames) {
  for (int threads : {2, 7, 15}) {
    PooledAutoYUY2 pooled(threads);
    for (int mode = 0; mode < 4; ++mode) {
      Check(pooled, threads, 15, 0, mode, 721, 1080);
      Check(pooled, threads, 60, 2, mode, 721, 1080);
    }
  }
}

// SIMD progressive and interlaced rows are bound by memory: a 1080p 8-bit
// frame stays whole, 16-bit and 2160p frames are split. The plain per-sample
// rows of automatic and test modes use every thread. MT off, or fewer than 32
// rows, give one band.
TEST(AutoYUY2PoolBands, FollowWhatEachModeIsBoundBy) {
  PooledAutoYUY2 pooled(15);
  const bool simd = khost::NativeCpuFeatures() & CpuFeatureFlags::Sse2;
  const struct {
    int32_t code, width, height;
    int mode, mt;
    bool split;
  } cases[] = {{15, 1920, 1080, 0, 1, !simd}, {15, 1920, 1080, 1, 1, !simd}, {60, 1920, 1080, 0, 1, true},
               {15, 3840, 2160, 0, 1, true},  {15, 1920, 1080, 2, 1, true},   {15, 720, 576, 3, 1, true},
               {15, 1920, 1080, 2, 0, false}, {15, 720, 28, 2, 1, false}};
  for (const auto& c : cases) {
    khost::MemoryClip clip(25, 1);
    clip.Add(pooltest::MakeSource(c.width, c.height, c.code, 1));
    uint8_t bands = 0;
    pooled.Run(2, c.mode, c.mt, clip, &bands);
    EXPECT_EQ(c.split, bands >= 2) << c.code << " " << c.width << "x" << c.height << " mode " << c.mode << " mt "
                                   << c.mt << ": " << int(bands) << " bands";
  }
}

}  // namespace
