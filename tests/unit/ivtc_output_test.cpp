// IVTC's output stage on hand-built plan words and small frames: which frames
// and fields each word writes, in place and into a destination of its own, the
// stable telecine positions with the output buffers, frame 0, manual words,
// and what reaches the deinterlacing operations.
#include "filters/ivtc/ivtc/ivtc_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using ivtc::RunFrame;

constexpr uint8_t kSentinel = 0xEE;
constexpr int64_t kPadding = 16;
// Frames 0 to 13 of the clip, then output buffers 0 and 1.
constexpr int kFrames = 14, kBuffer0 = 20, kBuffer1 = 21;
// What the stand-in deinterlacers write over each byte they take from a field.
constexpr uint8_t kSmartMark = 0x80, kBlendMark = 0x40;

ivtc::OutputGeometry GeometryOf(FormatFamily family) {
  if (family == FormatFamily::Planar420) return {family, 3, 4, {4, 2, 2}, {8, 4, 4}};
  return {family, 1, 4, {8, 0, 0}, {8, 0, 0}};
}

uint8_t Value(int id, int plane, int row, int col) {
  return static_cast<uint8_t>(id * 37 + plane * 11 + row * 5 + col);
}

// A frame with padded rows; its padding holds the sentinel.
struct Frame {
  std::vector<uint8_t> bytes;
  RunFrame view{};

  Frame(const ivtc::OutputGeometry& g, int id) {
    int64_t offsets[3] = {}, total = 0;
    for (int p = 0; p < g.planes; ++p) {
      offsets[p] = total;
      total += (g.rowBytes[p] + kPadding) * g.rows[p];
    }
    bytes.assign(static_cast<size_t>(total), kSentinel);
    for (int p = 0; p < g.planes; ++p) {
      view.plane[p] = bytes.data() + offsets[p];
      view.pitch[p] = g.rowBytes[p] + kPadding;
      if (id >= 0)
        for (int r = 0; r < g.rows[p]; ++r)
          for (int x = 0; x < g.rowBytes[p]; ++x) view.plane[p][r * view.pitch[p] + x] = Value(id, p, r, x);
    }
  }
};

struct Call {
  bool smart;
  uint8_t threshold;
  bool yOnly, aligned;
  int plane;  // of a 4:2:0 blend
  ivtc::AnalysisPair analysis;
};

// Rows 2i from field A's row i, rows 2i + 1 from field B's, each byte marked.
class Recorder final : public ivtc::Deinterlacer {
 public:
  explicit Recorder(const ivtc::OutputGeometry& g) : g_(g) {}
  void Smart(FormatFamily, const ivtc::FieldPair& f, const ivtc::SmartJob& job,
             const ivtc::AnalysisPair& analysis) override {
    EXPECT_EQ(g_.width, job.width);
    EXPECT_EQ(g_.rows[0] / 2, job.fieldRows);
    calls.push_back({true, job.threshold, job.yOnly, false, -1, analysis});
    for (int p = 0; p < g_.planes; ++p)
      Write(f.a[p], f.b[p], f.dst[p], f.aPitch[p], f.bPitch[p], f.dstPitch[p], g_.rowBytes[p], g_.rows[p] / 2,
            kSmartMark);
  }
  void Blend(FormatFamily family, const ivtc::FieldBlendJob& j) override {
    int plane = -1;
    if (family == FormatFamily::Planar420) plane = j.width == g_.rowBytes[0] ? 0 : 1;
    calls.push_back({false, 0, j.lumaOnly, j.alignedTarget, plane, {}});
    const int32_t bytes = family == FormatFamily::Planar420 ? j.width : g_.rowBytes[0];
    Write(j.a, j.b, j.dst, j.aPitch, j.bPitch, j.dstPitch, bytes, j.fieldRows, kBlendMark);
  }
  std::vector<Call> calls;

 private:
  static void Write(const uint8_t* a, const uint8_t* b, uint8_t* dst, int64_t aPitch, int64_t bPitch,
                    int64_t dstPitch, int32_t bytes, int32_t fieldRows, uint8_t mark) {
    for (int32_t i = 0; i < fieldRows; ++i)
      for (int32_t x = 0; x < bytes; ++x) {
        dst[2 * i * dstPitch + x] = a[2 * i * aPitch + x] ^ mark;
        dst[(2 * i + 1) * dstPitch + x] = b[2 * i * bPitch + x] ^ mark;
      }
  }
  ivtc::OutputGeometry g_;
};

// Where the rows of one output plane come from: the frame of its bottom field
// (even rows) and of its top field (odd rows), each with the mark it carries.
struct Rows {
  int bottom, top;
  uint8_t bottomMark = 0, topMark = 0;
};
Rows Whole(int id, uint8_t mark = 0) { return {id, id, mark, mark}; }

struct Options {
  ivtc::OutputSettings settings{false, true, false, true, false, true, true, 25, 4};
  FormatFamily family = FormatFamily::Yuyv;
  int frame = 5;  // the current source frame
  bool inPlace = false;
};

// One Run of the output stage over the clip's frames; the automatic group
// is frames 5 to 9 (entries 5 to 9), the output position that of the frame.
struct World {
  ivtc::OutputGeometry g;
  std::vector<std::unique_ptr<Frame>> clip;
  std::unique_ptr<Frame> buffers[2], destination;
  uint8_t images[10][64] = {};
  ivtc::OutputFrames frames{};
  ivtc::OutputPlan plan{};
  uint16_t words[5] = {}, manualWords[5] = {};
  Recorder recorder;
  Options o;

  explicit World(const Options& options) : g(GeometryOf(options.family)), recorder(g), o(options) {
    for (int id = 0; id < kFrames; ++id) clip.push_back(std::make_unique<Frame>(g, id));
    buffers[0] = std::make_unique<Frame>(g, kBuffer0);
    buffers[1] = std::make_unique<Frame>(g, kBuffer1);
    destination = std::make_unique<Frame>(g, -1);
    const int f = o.frame;
    frames.firstFrame = f == 0;
    frames.slotCount = f == 0 ? 8 : 5;
    for (int k = 0; k < frames.slotCount; ++k) frames.slots[k] = clip[f == 0 ? k : f - 2 + k]->view;
    frames.destination = o.inPlace ? frames.slots[f == 0 ? 0 : 2] : destination->view;
    for (int k = 0; k < 2; ++k) frames.buffers[k] = buffers[k]->view;
    for (int e = 0; e < 10; ++e) {
      frames.entryImages[e] = {images[e], 8};
      frames.manualImages[e] = {images[(e + 3) % 10], 8};
    }
    plan.words = words;
    plan.groupStart = f == 0 ? 0 : 5;
    plan.position = static_cast<uint8_t>(f == 0 ? 0 : f - 5);
  }

  uint8_t* Out(int p) const { return frames.destination.plane[p]; }
  void Emit() { ivtc::EmitFrame(g, o.settings, plan, frames, recorder); }

  // Every byte of the destination's rows (and its padding) as the planes say.
  void Expect(const std::vector<Rows>& planes, const std::string& what) const {
    for (int p = 0; p < g.planes; ++p) {
      const Rows& r = planes[std::min<size_t>(p, planes.size() - 1)];
      const int64_t pitch = frames.destination.pitch[p];
      for (int row = 0; row < g.rows[p]; ++row) {
        const bool top = row % 2 == 1;
        for (int x = 0; x < g.rowBytes[p] + kPadding; ++x) {
          const uint8_t got = Out(p)[row * pitch + x];
          uint8_t want = kSentinel;
          if (x < g.rowBytes[p])
            want = Value(top ? r.top : r.bottom, p, row, x) ^ (top ? r.topMark : r.bottomMark);
          ASSERT_EQ(want, got) << what << ": plane " << p << " row " << row << " byte " << x;
        }
      }
    }
  }
};

// Progressive output: four kept frames, the fourth twice, copied into a
// destination of its own or, in place, onto the current frame.
TEST(IvtcOutput, ProgressiveGivesTheFourKeptFramesAndTheFourthAgain) {
  for (bool inPlace : {false, true}) {
    const int want[5] = {5, 6, 7, 9, 9};
    for (int pos = 0; pos < 5; ++pos) {
      Options o;
      o.frame = 5 + pos;
      o.inPlace = inPlace;
      o.settings.separateOutput = !inPlace;
      World w(o);
      const uint16_t plan[5] = {0x105, 0x106, 0x107, 0x109, 0x109};
      std::copy(plan, plan + 5, w.words);
      w.Emit();
      w.Expect({Whole(want[pos])}, "position " + std::to_string(pos) + (inPlace ? " in place" : ""));
      EXPECT_TRUE(w.recorder.calls.empty());
    }
  }
}

// Stable telecine: e0, e1, (top of e1's top-field frame, bottom of e2's), (top
// of e2's, bottom of e3's), e3; e1 here is a woven pair, e2 a plain copy.
TEST(IvtcOutput, StableTelecineRebuildsThePulldownFromTheKeptFrames) {
  const struct {
    uint16_t words[5];
    Rows want[5];
  } cases[] = {
      {{0x105, 0x106, 0x107, 0x109, 0x109}, {Whole(5), Whole(6), {7, 6}, {9, 7}, Whole(9)}},
      {{0x105, 0x076, 0x108, 0x09, 0x09}, {Whole(5), {6, 7}, {8, 7}, {9, 8}, {9, 10}}},
  };
  for (const auto& c : cases)
    for (bool inPlace : {false, true})
      for (int pos = 0; pos < 5; ++pos) {
        Options o;
        o.frame = 5 + pos;
        o.inPlace = inPlace;
        o.settings.separateOutput = !inPlace;
        o.settings.stableTelecine = true;
        World w(o);
        std::copy(c.words, c.words + 5, w.words);
        w.Emit();
        w.Expect({c.want[pos]}, "words " + std::to_string(c.words[1]) + " position " + std::to_string(pos) +
                                    (inPlace ? " in place" : ""));
      }
}

// Deinterlaced outputs of positions 1 and 2 are kept in output buffers 0 and 1
// (made with the aligned-target flag) for the positions after them.
TEST(IvtcOutput, StableTelecineCarriesProcessedFramesInTheOutputBuffers) {
  const struct {
    int pos;
    uint16_t before, word;
    Rows want;
    int madeIn;  // the buffer the current word's result is made in, or -1
  } cases[] = {
      {1, 0x105, 0x206, Whole(6, kBlendMark), 0},
      {2, 0x206, 0x107, {7, kBuffer0}, -1},
      {2, 0x106, 0x207, {7, 6, kBlendMark, 0}, 1},
      {3, 0x207, 0x109, {9, kBuffer1}, -1},
      {3, 0x207, 0x209, {9, kBuffer1, kBlendMark, 0}, 0},
      {2, 0x076, 0x108, {8, kBuffer0}, -1},  // a woven word under output filtering
  };
  for (const auto& c : cases) {
    Options o;
    o.frame = 5 + c.pos;
    o.settings.stableTelecine = true;
    o.settings.smart = false;
    o.settings.outputFiltering = c.before == 0x076;
    World w(o);
    w.words[c.pos - 1] = c.before;
    w.words[c.pos] = c.word;
    w.Emit();
    const std::string what = "position " + std::to_string(c.pos) + " word " + std::to_string(c.word);
    w.Expect({c.want}, what);
    ASSERT_EQ(c.madeIn >= 0 ? 1u : 0u, w.recorder.calls.size()) << what;
    if (c.madeIn < 0) continue;
    EXPECT_TRUE(w.recorder.calls[0].aligned) << what;
    // The buffer holds the processed frame: both its fields from the word's frame.
    const uint8_t* b = w.frames.buffers[c.madeIn].plane[0];
    const int id = c.word & 15;
    EXPECT_EQ(Value(id, 0, 2, 1) ^ kBlendMark, b[2 * w.frames.buffers[c.madeIn].pitch[0] + 1]) << what;
  }
}

// In place the destination is the current frame, whichever slot that is: at
// source frame 0 the first, later the middle one.
TEST(IvtcOutput, InPlaceFollowsTheCurrentFrameAtFrameZeroToo) {
  const struct {
    int frame;
    uint16_t word;
    Rows want;
  } cases[] = {
      {5, 0x65, {5, 6}},   // current bottom, next top: only the top copied
      {5, 0x56, {6, 5}},   // the other way round
      {5, 0x55, Whole(5)},  // both fields its own: nothing
      {0, 0x102, Whole(2)},  // entry 2 at frame 0 is the third frame, not the current one
      {0, 0x10, {0, 1}},
      {0, 0x09, Whole(0)},  // the frame before frame 0 was never asked for: frame 0 stands in
      {0, 0x100, Whole(0)},
  };
  for (const auto& c : cases)
    for (bool inPlace : {false, true}) {
      Options o;
      o.frame = c.frame;
      o.inPlace = inPlace;
      o.settings.separateOutput = !inPlace;
      World w(o);
      w.words[0] = c.word;
      w.Emit();
      w.Expect({c.want}, "frame " + std::to_string(c.frame) + " word " + std::to_string(c.word) +
                             (inPlace ? " in place" : ""));
    }
}

// Deinterlacing writes only where the output is a frame of its own; in place
// a deinterlace word is the frame and a filtered pair the plain weave.
TEST(IvtcOutput, DeinterlacingOnlyIntoASeparateOutput) {
  for (uint16_t word : {uint16_t{0x206}, uint16_t{0x476}}) {
    Options o;
    o.frame = 6;
    o.inPlace = true;
    o.settings.separateOutput = false;
    World w(o);
    w.words[1] = word;
    w.Emit();
    EXPECT_TRUE(w.recorder.calls.empty());
    w.Expect({word == 0x206 ? Whole(6) : Rows{6, 7}}, std::to_string(word));
  }
}

// What the deinterlacing operations are given: the threshold, Y only, the
// analysis copies of the bottom field's and the top field's frames.
TEST(IvtcOutput, DeinterlacingArguments) {
  const struct {
    FormatFamily family;
    bool filtering, smart;
    uint16_t word;
    Rows luma, chroma;
    int threshold;
    bool yOnly;
    int bottomEntry, topEntry;
  } cases[] = {
      // A deinterlace word on YUYV: the deinterlace threshold, the frame's own copy for both fields.
      {FormatFamily::Yuyv, false, true, 0x206, Whole(6, kSmartMark), {}, 25, false, 6, 6},
      // A filtered pair: the output filter threshold and Y only.
      {FormatFamily::Yuyv, true, true, 0x076, {6, 7, kSmartMark, kSmartMark}, {}, 4, true, 6, 7},
      {FormatFamily::Yuyv, false, true, 0x476, {6, 7, kSmartMark, kSmartMark}, {}, 25, false, 6, 7},
      {FormatFamily::Planar420, false, true, 0x206, Whole(6, kSmartMark), Whole(6, kSmartMark), 25, false, 6, 6},
      // The whole-frame blend of a filtered 4:2:0 pair on luma only: chroma woven.
      {FormatFamily::Planar420, true, false, 0x076, {6, 7, kBlendMark, kBlendMark}, {6, 7}, -1, false, -1, -1},
      {FormatFamily::Planar420, false, false, 0x206, Whole(6, kBlendMark), Whole(6, kBlendMark), -1, false, -1, -1},
  };
  for (const auto& c : cases) {
    Options o;
    o.family = c.family;
    o.frame = 6;
    o.settings.outputFiltering = c.filtering;
    o.settings.smart = c.smart;
    World w(o);
    w.words[1] = c.word;
    w.Emit();
    const std::string what = std::to_string(c.word) + (c.smart ? " smart" : " standard");
    w.Expect({c.luma, c.chroma}, what);
    ASSERT_FALSE(w.recorder.calls.empty()) << what;
    const Call& call = w.recorder.calls[0];
    if (c.smart) {
      ASSERT_EQ(1u, w.recorder.calls.size());
      EXPECT_EQ(c.threshold, call.threshold) << what;
      EXPECT_EQ(c.yOnly, call.yOnly) << what;
      EXPECT_EQ(w.images[c.bottomEntry], call.analysis.a) << what;
      EXPECT_EQ(w.images[c.topEntry] + 8, call.analysis.b) << what;
      continue;
    }
    // Standard on 4:2:0: the luma plane alone under Y only, else each plane; never aligned into the host's frame.
    EXPECT_EQ(c.filtering ? 1u : 3u, w.recorder.calls.size()) << what;
    for (const Call& k : w.recorder.calls) EXPECT_FALSE(k.aligned || k.yOnly) << what;
  }
}

// A manual word names group positions: its slots count from the manual
// position, its analysis copies from the manual list by the ring offset.
TEST(IvtcOutput, ManualWordsNameGroupPositions) {
  Options o;
  o.frame = 7;
  o.settings.outputFiltering = true;
  World w(o);
  w.plan.manualWords = w.manualWords;
  w.plan.manualPosition = 1;  // the manual group starts at frame 6
  w.plan.manualRingOffset = 5;
  w.plan.inManualRange = true;
  w.manualWords[1] = 0x21;  // bottom from position 1 (frame 7), top from position 2 (frame 8)
  w.words[2] = 0x105;       // the automatic word, not taken
  w.Emit();
  w.Expect({{7, 8, kSmartMark, kSmartMark}}, "manual pair");
  ASSERT_EQ(1u, w.recorder.calls.size());
  EXPECT_EQ(w.frames.manualImages[6].rows, w.recorder.calls[0].analysis.a);
  EXPECT_EQ(w.frames.manualImages[7].rows + 8, w.recorder.calls[0].analysis.b);

  // Outside its ranges the automatic word holds.
  World a(o);
  a.plan.manualWords = a.manualWords;
  a.plan.manualPosition = 1;
  a.manualWords[1] = 0x121;
  a.words[2] = 0x105;
  a.Emit();
  a.Expect({Whole(5)}, "automatic");
}

}  // namespace
