// Sat/Hue/Bright/Contr over the worker pools gives the one-band output, byte
// for byte: every layout and each kind of pass, odd heights among them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "filters/colour/sathue/sathue_filter.h"
#include "frame/entries.h"
#include "pool_support.h"

extern FilterDefinitionBlock gSatHueBrightContrDefinition;

namespace {

class PooledSatHue {
 public:
  explicit PooledSatHue(int threads) : manager_(pooltest::MakeManager(threads)) {
    SetPoolManagerForTesting(manager_.get());
    instance_ = std::make_unique<khost::Instance>(pooltest::HostModule(), &gSatHueBrightContrDefinition.record);
    SetPoolManagerForTesting(nullptr);
  }
  khost::Image Run(const std::vector<khost::ScriptValue>& settings, const khost::Image& frame, uint8_t* bands) {
    khost::MemoryClip clip(25, 1);
    clip.Add(frame.Clone());
    instance_->Script(settings);
    instance_->Negotiate(clip.Layout(), 25, 1, 1);
    instance_->Start();
    *bands = static_cast<SatHueBrightContrFilter*>(FilterFromBlock(instance_->Block()))->Bands();
    return instance_->Run(0, clip).Clone();
  }

 private:
  std::unique_ptr<ThreadPoolManager> manager_;
  std::unique_ptr<khost::Instance> instance_;
};

TEST(SatHuePooled, BandsGiveTheOneBandOutput) {
  using S = std::vector<khost::ScriptValue>;
  const struct {
    int32_t format;
    S settings;
  } cases[] = {
      {8, {30, 0, 10, 20, 0, 0, 1, 1, 1, 0}},   {8, {0, 0, -5, 30, 1, 0, 1, 1, 1, 0}},
      {10, {30, 0, 10, 20, 0, 0, 1, 1, 1, 0}},  {11, {0, 0, 10, 0, 1, 0, 1, 1, 1, 0}},
      {9, {0, 0, 10, 20, 0, 0, 1, 1, 1, 0}},    {15, {30, 0, 10, 20, 0, 0, 1, 1, 1, 0}},
      {15, {0, 45, 10, 0, 0, 0, 1, 1, 1, 0}},   {17, {-20, 0, 0, 0, 0, 1, 1, 1, 1, 0}},
      {16, {0, -90, 0, 0, 0, 0, 1, 1, 1, 0}},   {13, {0, 0, 5, 0, 1, 0, 1, 1, 1, 0}},
      {47, {40, 0, 0, 0, 0, 0, 1, 1, 1, 0}},
  };
  PooledSatHue single(1);
  for (int threads : {3, 12}) {
    PooledSatHue pooled(threads);
    for (const auto& c : cases) {
      for (int32_t h : {100, 483}) {
        if (h % 2 && GetFormatFamily(c.format) == FormatFamily::Planar420 && c.format >= 45) continue;
        const khost::Image frame = pooltest::MakeSource(37, h, c.format, static_cast<uint32_t>(c.format + h));
        uint8_t one = 0, many = 0;
        const khost::Image want = single.Run(c.settings, frame, &one);
        const khost::Image got = pooled.Run(c.settings, frame, &many);
        ASSERT_EQ(1, one);
        ASSERT_GE(many, 2) << c.format << " h " << h;
        for (int p = 0; p < want.PlaneCount(); ++p)
          for (int32_t r = 0; r < want.Shape(p).rows; ++r)
            ASSERT_EQ(0, std::memcmp(want.Row(p, r), got.Row(p, r), static_cast<size_t>(want.Shape(p).rowBytes)))
                << "format " << c.format << " h " << h << " threads " << threads << ": plane " << p << " row " << r;
      }
    }
  }
}

}  // namespace
