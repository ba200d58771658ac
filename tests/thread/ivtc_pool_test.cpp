// IVTC's analysis over the worker pools gives the single-threaded copy,
// masked image and measurements, whatever the band cut: every family, SD and
// HD, even and odd widths, 2 to 15 threads; and the same when no pool can be had.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ivtc_support.h"
#include "pool_support.h"
#include "test_images.h"

namespace {

using ivtctest::Analyse;
using ivtctest::Analysis;
using ivtctest::Settings;
using ivtctest::StartFor;

khost::Image Frame(int32_t width, int32_t height, int32_t format, uint32_t seed) {
  khost::Image img = kevra_test::SeededImage(width, height, format, seed);
  // Every other row brighter in the middle of the frame, so that the maps have combed points to keep.
  for (int32_t y = height / 4; y < height / 2; y += 2)
    for (int32_t x = 0; x < img.Shape(0).rowBytes / 2; ++x) img.Row(0, y)[x] = static_cast<uint8_t>(img.Row(0, y)[x] | 0xC0);
  return img;
}

void ExpectSame(const Analysis& want, const Analysis& got, const std::string& what) {
  EXPECT_TRUE(want.image == got.image) << what << ": analysis copy";
  EXPECT_TRUE(want.masked == got.masked) << what << ": masked image";
  EXPECT_EQ(want.frame.differenceTotal, got.frame.differenceTotal) << what;
  EXPECT_EQ(want.frame.combSum, got.frame.combSum) << what;
  EXPECT_EQ(want.pair.differenceTotal, got.pair.differenceTotal) << what;
  EXPECT_EQ(want.pair.combSum, got.pair.combSum) << what;
  EXPECT_EQ(want.pair.topSad, got.pair.topSad) << what;
  EXPECT_EQ(want.pair.bottomSad, got.pair.bottomSad) << what;
  EXPECT_EQ(want.pair.maskSad, got.pair.maskSad) << what;
  EXPECT_TRUE(std::equal(want.cumulative, want.cumulative + 256, got.cumulative)) << what << ": histogram";
}

TEST(IvtcPool, PooledAnalysisIsTheSingleThreadedOne) {
  const struct {
    int32_t format, w, h, linesRemoved;
  } cases[] = {{8, 720, 480, 0}, {11, 721, 64, 5}, {10, 720, 96, 0}, {15, 721, 480, 0}, {46, 720, 200, 5},
               {15, 352, 600, 0}, {15, 1280, 720, 5}};
  for (const auto& c : cases) {
    khost::Image a = Frame(c.w, c.h, c.format, 1), b = Frame(c.w, c.h, c.format, 2);
    Analysis single;
    {
      pooltest::PrivateManager manager(4);
      auto s = StartFor(a.Layout(), Settings(c.linesRemoved, 0, 0));
      ASSERT_EQ(1, s->ThreadsUsed());
      single = Analyse(*s.filter, a, b);
    }
    for (int threads : {2, 5, 15}) {
      const std::string what = std::to_string(c.format) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) +
                               " lines " + std::to_string(c.linesRemoved) + " on " + std::to_string(threads);
      pooltest::PrivateManager manager(threads);
      auto s = StartFor(a.Layout(), Settings(c.linesRemoved));
      ASSERT_EQ(threads, s->ThreadsUsed()) << what;
      ExpectSame(single, Analyse(*s.filter, a, b), what);
    }
  }
}

// Without its registration the instance cannot acquire a pool: every band
// runs in the calling thread and the measurements are those of one band.
TEST(IvtcPool, BandsRunInTheCallingThreadWhenNoPoolCanBeHad) {
  khost::Image a = Frame(720, 480, 15, 3), b = Frame(720, 480, 15, 4);
  Analysis single;
  {
    pooltest::PrivateManager manager(4);
    auto s = StartFor(a.Layout(), Settings(0, 0, 0));
    single = Analyse(*s.filter, a, b);
  }
  pooltest::PrivateManager manager(6);
  auto s = StartFor(a.Layout(), Settings());
  ASSERT_EQ(6, s->ThreadsUsed());
  ASSERT_TRUE(manager->UnregisterUser(s->Pool().UserId()));
  ExpectSame(single, Analyse(*s.filter, a, b), "unregistered");
}

// Whole Runs: the flags, the measurements and the plans over a telecined
// clip are the same on the pool, in the calling thread with multithreading
// off, and when no pool can be had.
TEST(IvtcPool, RunPlansAsWithoutThePool) {
  for (int32_t format : {15, 8}) {
    SCOPED_TRACE(format);
    khost::MemoryClip clip = ivtctest::NoiseClip(160, 96, format, 24);
    const std::vector<int64_t> frames = ivtctest::FramesFrom(0, clip.Count());
    ivtctest::RunTrace single;
    {
      pooltest::PrivateManager manager(4);
      auto s = StartFor(clip.Layout(), Settings(0, 0, 0));
      ASSERT_EQ(1, s->ThreadsUsed());
      single = ivtctest::RunFrames(s, clip, frames);
    }
    ASSERT_EQ(size_t(clip.Count() / 5), single.words.size());
    for (bool registered : {true, false}) {
      pooltest::PrivateManager manager(6);
      auto s = StartFor(clip.Layout(), Settings());
      ASSERT_EQ(6, s->ThreadsUsed());
      if (!registered) {
        ASSERT_TRUE(manager->UnregisterUser(s->Pool().UserId()));
      }
      const ivtctest::RunTrace pooled = ivtctest::RunFrames(s, clip, frames);
      EXPECT_EQ(single.words, pooled.words) << registered;
      EXPECT_EQ(single.drops, pooled.drops) << registered;
      EXPECT_TRUE(single.flags == pooled.flags) << registered;
    }
  }
}

}  // namespace
