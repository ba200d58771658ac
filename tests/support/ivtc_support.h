// IVTC instances of this process's copy of the module, driven through the
// host, for the tests that reach into the filter: its analysis of a frame
// and what Start decided.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "filters/ivtc/ivtc/ivtc_filter.h"
#include "frame/entries.h"
#include "in_process_host.h"
#include "khost/host.h"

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
  IVTCFilter* filter = nullptr;
  IVTCFilter* operator->() { return filter; }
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
  s.filter = static_cast<IVTCFilter*>(FilterFromBlock(s.instance->Block()));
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
inline Analysis Analyse(IVTCFilter& f, khost::Image& earlier, khost::Image& later) {
  Analysis a;
  const IVTCFilter::PoolHold pool(f);
  HostFrame e = FrameOf(earlier, 3), l = FrameOf(later, 4);
  const AnalysisImage first = f.PrepareAnalysis(e, 3);
  uint32_t unused[256];
  f.MeasureFrame(first, 0, unused);
  const AnalysisImage second = f.PrepareAnalysis(l, 4);
  const NewestMeasures m = f.MeasureNewest(first, second, 0, 1, a.cumulative);
  a.frame = m.frame;
  a.pair = m.pair;
  a.image = Rows(second);
  for (int32_t y = 0; y < 2 * f.FieldRowsOf(second); ++y) {
    const uint8_t* r = f.MaskedImage(1) + y * f.MaskedPitch();
    a.masked.insert(a.masked.end(), r, r + 4 * second.width);
  }
  return a;
}

}  // namespace ivtctest
