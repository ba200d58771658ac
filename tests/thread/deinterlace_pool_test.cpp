// Deinterlace over the worker pools gives the single-threaded output, byte for
// byte, whatever the band cut: every format, modes 1 to 4, 2 to 15 threads.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "filters/interlace/deinterlace/deinterlace_filter.h"
#include "frame/entries.h"
#include "pool_support.h"

extern FilterDefinitionBlock gDeinterlaceDefinition;

namespace {

// One code of every family and depth.
constexpr int32_t kFormats[] = {8, 9, 10, 11, 13, 14, 15, 16, 17, 47, 57, 58, 59, 60, 61, 78};

int32_t HeightStep(int32_t code) {
  const FormatFamily f = GetFormatFamily(code);
  return f == FormatFamily::Planar420 ? 4 : f == FormatFamily::Planar410 ? 8 : 2;
}

// Heights from 32 to 1080 for a format, rounded up to what it allows: band cuts
// of every kind, 4:1:0 chroma bands starting on odd rows among them (1080 rows on
// 12 threads: luma bands of 92 rows, chroma bands of 23).
std::vector<int32_t> Heights(int32_t code) {
  std::vector<int32_t> hs;
  for (int32_t h : {32, 34, 50, 100, 482, 1080}) {
    const int32_t step = HeightStep(code);
    hs.push_back((h + step - 1) / step * step);
  }
  return hs;
}

class PooledDeinterlace {
 public:
  explicit PooledDeinterlace(int threads)
      : manager_(pooltest::MakeManager(threads)),
        instance_(pooltest::InstanceOver(manager_.get(), &gDeinterlaceDefinition.record)) {}
  const khost::Image& Run(int mode, int mt, khost::MemoryClip& clip, uint8_t* bands = nullptr) {
    instance_->Script({mode, 0, mt, ""});
    instance_->SetDestinationFill(0xEE);
    instance_->Negotiate(clip.Layout(), 25, 1, 1);
    instance_->Start();
    if (bands) *bands = static_cast<DeinterlaceFilter*>(FilterFromBlock(instance_->Block()))->ThreadsUsed();
    return instance_->Run(0, clip);
  }

 private:
  std::unique_ptr<ThreadPoolManager> manager_;
  std::unique_ptr<khost::Instance> instance_;
};

using Key = std::tuple<int32_t, int, int32_t, int32_t>;  // format, mode, width, height

class DeinterlacePooled : public ::testing::Test {
 protected:
  // Every band cut is tried, however small the frame: the size rule would
  // leave these frames in one band.
  void SetUp() override { SetMemoryBoundBandBytesForTesting(0); }
  void TearDown() override { SetMemoryBoundBandBytesForTesting(kMemoryBoundBandBytes); }
  // The single-threaded output, once per case.
  const khost::Image& Reference(const Key& key, khost::MemoryClip& clip) {
    auto it = references_.find(key);
    if (it == references_.end()) {
      static PooledDeinterlace single(1);
      it = references_.emplace(key, single.Run(std::get<1>(key), 0, clip).Clone()).first;
    }
    return it->second;
  }
  void Check(PooledDeinterlace& pooled, int threads, int32_t code, int mode, int32_t w, int32_t h) {
    khost::MemoryClip clip(25, 1);
    clip.Add(pooltest::MakeSource(w, h, code, static_cast<uint32_t>(code + h)));
    const khost::Image& want = Reference({code, mode, w, h}, clip);
    uint8_t bands = 0;
    const khost::Image& got = pooled.Run(mode, 1, clip, &bands);
    if (h >= 50) {  // shorter frames make one band
      ASSERT_GE(bands, 2) << code << " " << w << "x" << h;
    }
    for (int p = 0; p < want.PlaneCount(); ++p)
      for (int32_t r = 0; r < want.Shape(p).rows; ++r)
        ASSERT_EQ(0, std::memcmp(want.Row(p, r), got.Row(p, r), static_cast<size_t>(want.Shape(p).rowBytes)))
            << "format " << code << " mode " << mode << " " << w << "x" << h << " threads " << threads << " ("
            << int(bands) << " bands): plane " << p << " row " << r;
  }
  std::map<Key, khost::Image> references_;
};

TEST_F(DeinterlacePooled, EveryFormatModeAndHeight) {
  for (int threads : {2, 3, 12, 15}) {
    PooledDeinterlace pooled(threads);
    for (int32_t code : kFormats)
      for (int mode = 1; mode <= 4; ++mode)
        for (int32_t h : Heights(code)) Check(pooled, threads, code, mode, 37, h);
  }
}

TEST_F(DeinterlacePooled, EveryThreadCountOnFullHeightFrames) {
  for (int threads = 2; threads <= 15; ++threads) {
    PooledDeinterlace pooled(threads);
    for (int32_t code : {15, 17, 8, 60})
      for (int mode = 1; mode <= 4; ++mode) Check(pooled, threads, code, mode, code == 8 ? 65 : 721, 1080);
  }
}

// A frame that memory bounds is split only where the bands pay for their
// rounds: a 1080p 4:2:0 frame stays whole on 15 threads, 2160p is split.
TEST(DeinterlacePoolBands, FollowTheFrameSize) {
  PooledDeinterlace pooled(15);
  const struct {
    int32_t code, width, height;
    bool split;
  } cases[] = {{15, 1920, 1080, false}, {15, 720, 576, false}, {15, 3840, 2160, true}, {8, 1920, 1080, true}};
  for (const auto& c : cases) {
    khost::MemoryClip clip(25, 1);
    clip.Add(pooltest::MakeSource(c.width, c.height, c.code, 1));
    uint8_t bands = 0;
    pooled.Run(2, 1, clip, &bands);
    EXPECT_EQ(c.split, bands >= 2) << c.code << " " << c.width << "x" << c.height << ": " << int(bands) << " bands";
  }
}

}  // namespace
