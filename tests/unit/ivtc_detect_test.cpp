// IVTC's decision flags on hand-built measurement records: a window of five
// frames whose measurements set nothing but the two weave-acceptance flags,
// each case changing what its rule looks at. The expected flags are worked
// out by hand from the rules.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>

#include "filters/ivtc/ivtc/ivtc_detect.h"

namespace {

// Frames n - 2 .. n + 2 at indexes 0 .. 4.
struct Window {
  IVTCHistoryEntry e[5];

  // Every frame a little different from its neighbours, every field pair
  // 100000 apart; frame n's own difference total a little below theirs so
  // that no exact-repeat test holds.
  Window() {
    for (int i = 0; i < 5; ++i) {
      IVTCHistoryEntry& x = e[i];
      x.diffTotal = i == 2 ? 100000 : 110000;
      x.combSum = 10000;
      x.nextDiffTotal = x.prevDiffTotal = 100000;
      x.nextCombSum = x.prevCombSum = 10000;
      x.nextTopSad = x.nextBottomSad = x.prevTopSad = x.prevBottomSad = 100000;
      x.nextMaskSad = x.prevMaskSad = 100000;
    }
  }
  IVTCHistoryEntry& N() { return e[2]; }
  // The field SADs of pair b (frames b and b + 1), b relative to n (-3 .. 2).
  void Pair(int b, uint32_t top, uint32_t bottom) {
    if (b + 2 >= 0) {
      e[b + 2].nextTopSad = top;
      e[b + 2].nextBottomSad = bottom;
    }
    if (b + 3 <= 4) {
      e[b + 3].prevTopSad = top;
      e[b + 3].prevBottomSad = bottom;
    }
  }
  void MaskSad(int b, uint32_t sad) {
    if (b + 2 >= 0) e[b + 2].nextMaskSad = sad;
    if (b + 3 <= 4) e[b + 3].prevMaskSad = sad;
  }
};

// The flags of frame n; `missing` frames before it are left out (the clip's first frames).
std::set<int> FlagsOf(Window& w, ivtc::DetectSettings settings = {}, int missing = 0) {
  const IVTCHistoryEntry* const window[5] = {missing >= 1 ? nullptr : &w.e[0], missing >= 2 ? nullptr : &w.e[1],
                                             &w.e[2], &w.e[3], &w.e[4]};
  uint8_t flags[IVTCFlag::kCount];
  std::memset(flags, 0xCC, sizeof flags);
  ivtc::DecideFlags(window, settings, flags);
  std::set<int> on;
  for (int k = 0; k < IVTCFlag::kCount; ++k) {
    EXPECT_LE(flags[k], 1) << k;
    if (flags[k]) on.insert(k);
  }
  return on;
}

struct Case {
  std::string name;
  std::function<void(Window&)> change;
  ivtc::DetectSettings settings;
  int missing;
  std::set<int> flags;
};

TEST(IvtcDetect, FlagTable) {
  const ivtc::DetectSettings plain{}, inverted{true, false, false}, noZero{false, true, false},
      anime{false, false, true};
  const auto combSums = [](uint32_t k, uint32_t y, uint32_t yp) {
    return [=](Window& w) {
      w.N().combSum = k;
      w.N().nextCombSum = y;
      w.N().prevCombSum = yp;
    };
  };
  // Weaving with the next frame on a frame whose own fields barely comb, and
  // whose woven comb sum is above what that alone accepts.
  const auto weave = [](uint32_t x) {
    return [=](Window& w) {
      w.N().diffTotal = 200000;
      w.N().combSum = 500;
      w.N().nextCombSum = 50000;
      w.N().nextDiffTotal = x;
    };
  };
  // The frame measures with the next one's first field as the next frame does with its own.
  const auto sameAsNext = [](Window& w) {
    w.N().nextDiffTotal = w.e[3].diffTotal;
    w.Pair(0, 0, 0);
  };
  const auto peaks = [](Window& w) {
    w.Pair(-1, 100000, 200000);  // the first (bottom) field peaks before n
    w.Pair(0, 200000, 100000);   // the second (top) field after it
    w.MaskSad(-1, 200000);
    w.MaskSad(0, 200000);
  };
  // The second field repeated across the pair before n and the first field
  // across the pair after it, every other field pair `others` apart.
  const auto pattern = [](uint32_t others, uint32_t repeated) {
    return [=](Window& w) {
      for (int b = -3; b <= 2; ++b) w.Pair(b, others, others);
      w.Pair(-1, repeated, others);
      w.Pair(1, others, repeated);
    };
  };
  const Case cases[] = {
      {"the neutral window", [](Window&) {}, plain, 0, {13, 14}},
      // A repeat is a SAD below 0.8 of the other three of its entry, which exceed 30000.
      {"repeats at 0.79 of the other SADs", pattern(100000, 79000), plain, 0, {6, 10, 12, 13, 14}},
      {"repeats at 0.81 of the other SADs", pattern(100000, 81000), plain, 0, {13, 14}},
      {"repeats among SADs of 30001", pattern(30001, 20000), plain, 0, {6, 10, 12, 13, 14}},
      {"repeats among SADs of 30000", pattern(30000, 20000), plain, 0, {13, 14}},
      // Comb sums of 0 all round: the second way to flag 1 needs K above 1000.
      {"no comb at all", combSums(0, 0, 0), plain, 0, {13, 14}},
      {"combed alone, not woven", combSums(1001, 0, 0), plain, 0, {1, 10, 13, 14}},
      // Zero-mode factor: 8000 < 0.9 x 10000 but not < 0.7 x 10000.
      {"comb sums 8000 of 10000", combSums(10000, 8000, 8000), plain, 0, {13, 14}},
      {"comb sums 8000 of 10000, zero mode off", combSums(10000, 8000, 8000), noZero, 0, {1, 10, 13, 14}},
      // Motion tolerance 4 x 200000, doubled in blend anime mode.
      {"woven 800000 of 200000", weave(800000), plain, 0, {13, 14}},
      {"woven 800001 of 200000", weave(800001), plain, 0, {14}},
      {"woven 800001 of 200000, blend anime", weave(800001), anime, 0, {13, 14}},
      {"woven 1600001 of 200000, blend anime", weave(1600001), anime, 0, {14}},
      // Frame n + 1 repeats frame n: S1 and zero SADs across the pair.
      {"the next frame the same", sameAsNext, plain, 0, {7, 10, 11, 13, 14}},
      // Progressive content: no comb sums, so no S1; the zero SADs still mark a repeat.
      {"the next frame the same, no comb",
       [&](Window& w) {
         sameAsNext(w);
         for (IVTCHistoryEntry& x : w.e) x.combSum = x.nextCombSum = x.prevCombSum = 0;
       },
       plain, 0, {7, 11, 13, 14}},
      // A zero SAD of bottom fields is a first field repeated under normal polarity, a second field inverted.
      {"bottom fields of n and n+1 equal", [](Window& w) { w.Pair(0, 100000, 0); }, plain, 0, {7, 10, 11, 13, 14}},
      {"bottom fields of n and n+1 equal, inverted", [](Window& w) { w.Pair(0, 100000, 0); }, inverted, 0, {13, 14}},
      {"bottom fields of n-1 and n equal", [](Window& w) { w.Pair(-1, 100000, 0); }, plain, 0, {13, 14}},
      {"bottom fields of n-1 and n equal, inverted", [](Window& w) { w.Pair(-1, 100000, 0); }, inverted, 0,
       {6, 10, 11, 13, 14}},
      {"100 bytes apart 50 times", [](Window& w) { w.N().combHistogram[128] = 50; }, plain, 0, {4, 13, 14}},
      {"100 bytes apart 49 times", [](Window& w) { w.N().combHistogram[128] = 49; }, plain, 0, {13, 14}},
      // The first (bottom) field's SAD peaks on the pair before n, the second's on the pair after it.
      {"field and mask SAD peaks", peaks, plain, 0, {2, 3, 13, 14}},
      // The clip's second frame has no frame two back: neither peak counts.
      {"field and mask SAD peaks at frame 1", peaks, plain, 1, {13, 14}},
      // The clip's first frame: its backward pairing is its forward one, and
      // no test on the frame before holds, S(n-1) = 0 among them.
      {"second fields of n and n+1 equal at frame 0",
       [](Window& w) {
         w.Pair(0, 0, 100000);
         w.Pair(-1, 0, 100000);
       },
       plain, 2, {13, 14}},
      {"second fields of n-1 and n and of n and n+1 equal",
       [](Window& w) {
         w.Pair(0, 0, 100000);
         w.Pair(-1, 0, 100000);
       },
       plain, 0, {6, 10, 11, 13, 14}},
      // Motion both ways; at frame 0 the motion from before is judged without
      // the frame before, here one that differs as much as the pairing.
      {"motion at frame 0",
       [](Window& w) {
         IVTCHistoryEntry& n = w.N();
         n.nextDiffTotal = n.prevDiffTotal = 20000000;
         n.nextCombSum = n.prevCombSum = 20000000;
         w.e[1].diffTotal = w.e[1].combSum = 20000000;
       },
       plain, 2, {8, 9, 15, 16}},
      {"motion with a busy frame before",
       [](Window& w) {
         IVTCHistoryEntry& n = w.N();
         n.nextDiffTotal = n.prevDiffTotal = 20000000;
         n.nextCombSum = n.prevCombSum = 20000000;
         // Not quite the pairing's total, or the frame before would repeat the second field.
         w.e[1].diffTotal = 20000001;
         w.e[1].combSum = 20000000;
       },
       plain, 0, {9, 15, 16}},
  };
  for (const Case& c : cases) {
    Window w;
    c.change(w);
    EXPECT_EQ(c.flags, FlagsOf(w, c.settings, c.missing)) << c.name;
  }
}

}  // namespace
