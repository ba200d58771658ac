// Median over the worker pools gives the definition's output whatever the band
// cut: 1 to 15 threads, bands shorter than the radius, odd heights, fields, and
// a pool that cannot be had.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "filters/spatial/median/median_filter.h"
#include "filter_rig.h"
#include "frame/entries.h"
#include "median_frames.h"
#include "pool_support.h"

extern FilterDefinitionBlock gMedianDefinition;

namespace {

using median_model::FrameSettings;

std::vector<khost::ScriptValue> Arguments(const FrameSettings& s) {
  std::vector<khost::ScriptValue> v;
  for (int a : s.ScriptArguments()) v.emplace_back(std::in_place_index<0>, a);
  return v;
}

class PooledMedian {
 public:
  explicit PooledMedian(int threads) : pooled_(threads, &gMedianDefinition.record) {}
  // The frame filtered with the settings; `bands` gets the band count Start planned.
  const khost::Image& Run(const FrameSettings& s, khost::MemoryClip& clip, uint8_t* bands = nullptr) {
    const khost::Image& out = pooled_.Run(Arguments(s), clip);
    if (bands != nullptr) *bands = Filter().ThreadsUsed();
    return out;
  }
  median::MedianFilter& Filter() { return pooled_.Filter<median::MedianFilter>(); }

 private:
  pooltest::PrivateInstance pooled_;
};

class MedianPooled : public ::testing::Test {
 protected:
  void Check(PooledMedian& pooled, const FrameSettings& s, int32_t format, int32_t w, int32_t h, int minBands,
             const std::string& what) {
    khost::MemoryClip clip(25, 1);
    clip.Add(median_model::NoisyFrame(w, h, format, static_cast<uint32_t>(format + h)));
    const khost::Image& want = Expected(s, format, w, h, clip.At(0));
    uint8_t bands = 0;
    const khost::Image& got = pooled.Run(s, clip, &bands);
    ASSERT_GE(bands, minBands) << what;
    ASSERT_EQ("", kevra_test::FirstDifferentRow(want, got)) << what << " (" << int(bands) << " bands)";
  }

 private:
  using Key = std::tuple<std::vector<int>, int32_t, int32_t, int32_t>;
  // The definition's output, once per case.
  const khost::Image& Expected(const FrameSettings& s, int32_t format, int32_t w, int32_t h, const khost::Image& src) {
    const Key key{s.ScriptArguments(), format, w, h};
    auto it = expected_.find(key);
    if (it == expected_.end()) it = expected_.emplace(key, median_model::Expected(src, s)).first;
    return it->second;
  }
  std::map<Key, khost::Image> expected_;
};

FrameSettings Settings(int window, int radius, bool interlace) {
  FrameSettings s;
  s.window = window;
  s.interlace = interlace;
  for (int p = 0; p < 3; ++p) s.radius[p] = radius;
  s.threshold[0] = 0;
  return s;
}

// 1 to 15 threads on packed, planar and interlaced frames, odd heights among
// them; the plans' bands get shorter than the radius in the chroma planes.
// Each case runs on every third thread count, each thread count on a third of
// the cases.
TEST_F(MedianPooled, EveryThreadCount) {
  for (int threads = 1; threads <= 15; ++threads) {
    PooledMedian pooled(threads);
    int index = 0;
    for (int32_t format : {15, 8, 11, 17, 45}) {
      for (int window = 1; window <= 3; ++window) {
        for (int radius : {1, 5, 20}) {
          for (bool interlace : {false, true}) {
            for (int32_t h : {100, 131}) {
              if ((index++ + threads) % 3 != 0) continue;
              const std::string what = "threads " + std::to_string(threads) + " format " + std::to_string(format) +
                                       " window " + std::to_string(window) + " radius " + std::to_string(radius) +
                                       (interlace ? " interlace" : "") + " height " + std::to_string(h);
              Check(pooled, Settings(window, radius, interlace), format, 47, h, threads > 1 ? 2 : 1, what);
            }
          }
        }
      }
    }
  }
}

// Radius 50 on 1080 rows over 14 and 15 threads: the last luma band and the
// 4:2:0 chroma bands are shorter than the radius.
TEST_F(MedianPooled, BandsShorterThanTheRadius) {
  for (int threads : {14, 15}) {
    PooledMedian pooled(threads);
    for (int window : {1, 3}) {
      Check(pooled, Settings(window, 50, false), 15, 101, 1080, threads,
            "threads " + std::to_string(threads) + " window " + std::to_string(window));
    }
  }
}

// Without its registration the instance cannot acquire a pool: the bands run
// in the calling thread and every plane is filtered.
TEST_F(MedianPooled, NoPoolRunsTheBandsInTheCallingThread) {
  for (int32_t format : {15, 8}) {
    PooledMedian pooled(4);
    khost::MemoryClip clip(25, 1);
    clip.Add(median_model::NoisyFrame(64, 256, format, 7));
    const FrameSettings s = Settings(1, 2, false);
    uint8_t bands = 0;
    pooled.Run(s, clip, &bands);
    ASSERT_EQ(4, bands);
    const PoolMembership& pool = pooled.Filter().Pool();
    ASSERT_TRUE(pool.Manager()->UnregisterUser(pool.UserId()));
    EXPECT_EQ("", kevra_test::FirstDifferentRow(median_model::Expected(clip.At(0), s), pooled.Run(s, clip)))
        << format;
  }
}

}  // namespace
