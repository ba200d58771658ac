// IVTC instances of this process's copy of the module, driven through the
// host, for the tests that reach into the filter: its analysis of a frame
// and what Start decided.
#pragma once

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filters/ivtc/ivtc/ivtc_filter.h"
#include "frame/entries.h"
#include "in_process_host.h"
#include "khost/host.h"
#include "test_images.h"

extern FilterDefinitionBlock gIVTCDefinition;

namespace ivtctest {

// The frame record the host hands over for an image.
inline HostFrame FrameOf(khost::Image& image, int64_t number = 0) {
  HostFrame frame{};
  frame.layout = &image.Layout();
  frame.planes = &image.Planes();
  frame.frameNumber = number;
  return frame;
}

struct Started {
  std::unique_ptr<khost::Instance> instance;
  ivtc::IVTCFilter* filter = nullptr;
  ivtc::IVTCFilter* operator->() { return filter; }
};

// Negotiated and started for a frame of the layout, with these settings
// (the script call's values; empty: the defaults).
inline Started StartFor(const FrameLayout& layout, const std::vector<khost::ScriptValue>& settings = {},
                        khost::LayoutOptions host = {}) {
  Started s;
  s.instance = std::make_unique<khost::Instance>(kevra_test::InProcessHostModule(), &gIVTCDefinition.record, host);
  if (!settings.empty()) s.instance->Script(settings);
  s.instance->Negotiate(layout, 25, 1, 10);
  s.instance->Start();
  s.filter = static_cast<ivtc::IVTCFilter*>(FilterFromBlock(s.instance->Block()));
  return s;
}

// The script values with lines removed, polarity and multithreading set, the rest the defaults.
inline std::vector<khost::ScriptValue> Settings(int linesRemoved = 0, int invert = 0, int mt = 1) {
  return {1, 15, 2, 4, 25, invert, linesRemoved, 1, 1, 0, 0, 0, 0, 0, 0, mt, std::string()};
}

// What the analysis of one frame gives, against the frame before it.
struct Analysis {
  std::vector<uint8_t> image;  // the rows the measurements read, row 0 first
  std::vector<uint8_t> masked;
  FrameMeasures frame{};
  PairMeasures pair{};
  uint32_t cumulative[256] = {};
};

inline std::vector<uint8_t> Rows(const AnalysisImage& image) {
  std::vector<uint8_t> rows;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* r = image.rows + y * image.pitch;
    rows.insert(rows.end(), r, r + 4 * image.width);
  }
  return rows;
}

// Frames `earlier` and `later` into history entries 3 and 4, then the
// measurements of `later`, of the pair, and its masked image.
inline Analysis Analyse(ivtc::IVTCFilter& f, khost::Image& earlier, khost::Image& later) {
  Analysis a;
  const ivtc::IVTCFilter::PoolHold pool(f);
  HostFrame e = FrameOf(earlier, 3), l = FrameOf(later, 4);
  const AnalysisImage first = f.Analysis().PrepareAnalysis(e, 3);
  uint32_t unused[256];
  f.Analysis().MeasureFrame(first, 0, unused);
  const AnalysisImage second = f.Analysis().PrepareAnalysis(l, 4);
  const NewestMeasures m = f.Analysis().MeasureNewest(first, second, 0, 1, a.cumulative);
  a.frame = m.frame;
  a.pair = m.pair;
  a.image = Rows(second);
  for (int32_t y = 0; y < 2 * f.Analysis().FieldRowsOf(second); ++y) {
    const uint8_t* r = f.Analysis().MaskedImage(1) + y * f.Analysis().MaskedPitch();
    a.masked.insert(a.masked.end(), r, r + 4 * second.width);
  }
  return a;
}

// Film frames telecined 2:3 as ffmpeg's telecine lays them out: of film
// frames A B C D, the frames A, B, (B, C), (C, D), D, where a pair takes its
// top field from the first frame with the top field first, from the second
// with the bottom field first. Rows of every plane split by field.
inline khost::MemoryClip Telecine(const std::vector<khost::Image>& film, bool topFirst = true) {
  khost::MemoryClip clip(30000, 1001);
  const auto weave = [topFirst](const khost::Image& first, const khost::Image& second) {
    const khost::Image& top = topFirst ? first : second;
    const khost::Image& bottom = topFirst ? second : first;
    khost::Image out = top.Clone();
    for (int p = 0; p < out.PlaneCount(); ++p)
      for (int32_t y = 1; y < out.Shape(p).rows; y += 2)
        std::memcpy(out.Row(p, y), bottom.Row(p, y), static_cast<size_t>(out.Shape(p).rowBytes));
    return out;
  };
  for (size_t g = 0; g + 3 < film.size(); g += 4) {
    clip.Add(film[g].Clone());
    clip.Add(film[g + 1].Clone());
    clip.Add(weave(film[g + 1], film[g + 2]));
    clip.Add(weave(film[g + 2], film[g + 3]));
    clip.Add(film[g + 3].Clone());
  }
  return clip;
}

// Film frames of noise, telecined: every field differs from every other
// but where the pulldown repeats it.
inline khost::MemoryClip NoiseClip(int32_t width, int32_t height, int32_t format, int filmFrames,
                                   bool topFirst = true) {
  std::vector<khost::Image> film;
  for (int n = 0; n < filmFrames; ++n)
    film.push_back(kevra_test::SeededImage(width, height, format, static_cast<uint64_t>(100 + n)));
  return Telecine(film, topFirst);
}

// What Run leaves after each frame: whether the plan holds, the plan of each
// group at its first frame, and the flags of the frame examined.
struct RunTrace {
  std::vector<bool> planValid;            // by frame run
  std::vector<int> drops;                 // by group planned from a whole history
  std::vector<std::vector<uint16_t>> words;
  std::vector<uint8_t> groupEntries;
  std::map<int64_t, std::vector<uint8_t>> flags;  // by frame examined: its flags, then its measurements
};

inline RunTrace RunFrames(Started& s, khost::FrameSource& clip, const std::vector<int64_t>& frames) {
  RunTrace t;
  for (const int64_t f : frames) {
    s.instance->Run(f, clip);
    t.planValid.push_back(s->History().PlanValid());
    const IVTCPlanState& plan = s->History().Plan();
    // A plan made in this Run stands at its second position now.
    if (s->History().PlanValid() && plan.outputPosition == 1) {
      t.drops.push_back(plan.dropped);
      t.words.emplace_back(plan.words, plan.words + 5);
      t.groupEntries.push_back(plan.groupEntry);
    }
    // The examined entry, its measurements after its flags.
    const IVTCHistoryEntry& e = s->History().Entry(static_cast<int>((f + 4) % 10));
    std::vector<uint8_t>& record = t.flags[f + 4];
    record.assign(e.flags, e.flags + IVTCFlag::kCount);
    for (uint32_t v : {e.diffTotal, e.prevDiffTotal, e.nextDiffTotal, e.combSum, e.prevCombSum, e.nextCombSum,
                       e.nextTopSad, e.nextBottomSad, e.prevTopSad, e.prevBottomSad, e.nextMaskSad, e.prevMaskSad})
      for (int b = 0; b < 4; ++b) record.push_back(static_cast<uint8_t>(v >> (8 * b)));
  }
  return t;
}

inline std::vector<int64_t> FramesFrom(int64_t first, int64_t end) {
  std::vector<int64_t> frames;
  for (int64_t f = first; f < end; ++f) frames.push_back(f);
  return frames;
}

}  // namespace ivtctest
