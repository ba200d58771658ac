/*
 * Turns the decision flags of five source frames into output words and picks the one frame to
 * leave out. A planner serves a single group: its constructor counts the flags, then Plan runs a
 * chain of steps from direct evidence down to mere measures, where most later steps act only while
 * no drop is chosen. The steps share the drop position, the rebuild marks written back into the
 * caller's flags, and the carried pattern and drop memory. ManualWords stands apart and encodes a
 * finished manual plan.
 */
#include "filters/ivtc/ivtc/ivtc_plan.h"

namespace ivtc {

namespace {

// One past the last position, so it must be tested for before indexing the flags or calling Wrap,
// which would turn it into 0.
constexpr uint8_t kNone = kNoPosition;
constexpr int kFive = kGroupFrames;

// The remainder of a negative p is negative in C++, hence the added kFive: -1 gives 4.
uint8_t Wrap(int p) { return static_cast<uint8_t>(((p % kFive) + kFive) % kFive); }

// Positions 0 to 4 as 0 and 4 or as two neighbours, in either order.
bool Adjacent(int a, int b) {
  // kNone is 5 and would pass as a neighbour of 4, so callers rule it out first.
  const int lo = a < b ? a : b, hi = a < b ? b : a;
  return hi == lo + 1 || (lo == 0 && hi == 4);
}

class GroupPlanner {
 public:
  GroupPlanner(const PlanGroupFrames& group, const PlanSettings& settings, IVTCPlanState& state)
      : group_(group), settings_(settings), st_(state) {
    // The counts are snapshots. Later steps set and clear rebuild marks without updating them, so
    // rebuild_ == 0 still means that the group arrived without marks.
    for (int p = 0; p < kFive; ++p) {
      motion_ += Has(p, IVTCFlag::MotionFromPrevious);
      secondRep_ += Has(p, IVTCFlag::SecondFieldRepeatIn);
      firstRep_ += Has(p, IVTCFlag::FirstFieldRepeatOut);
      exact_ += Has(p, IVTCFlag::ExactRepeatNear);
      if (Has(p, IVTCFlag::RebuildByMatch)) {
        if (rebuild_ == 0) firstRebuild_ = p;
        lastRebuild_ = p;
        ++rebuild_;
      }
      // The strict comparison keeps the earliest position on a tie.
      if (group.diffTotal[p] > group.diffTotal[maxPos_]) maxPos_ = p;
    }
  }

  uint8_t Plan(uint8_t (&groupMap)[10]) {
    bool motionStep = motion_ >= 1;
    // A pattern that StillGroup takes is not wiped by MotionGroup: one repeat of each kind and at
    // most two exact ones make it return false.
    if (motion_ == 0) motionStep = StillGroup();
    if (motionStep) MotionGroup();
    FollowPattern();
    Fallbacks();
    ZeroMode();
    FromRebuildMarks();
    FromMeasures();
    if (!forced_) PartnerMarks();
    // Must follow PartnerMarks, which still needs the drops of earlier groups.
    RememberDrop();
    // Motion after a marked frame rules out the next frame as its partner, so the weave looks back
    // instead. Running after all marking steps covers the marks they added.
    for (int p = 0; p < kFive; ++p)
      if (Has(p, IVTCFlag::RebuildByMatch) && Has(p, IVTCFlag::MotionToNext)) Set(p, IVTCFlag::MatchPrevious);
    Words(groupMap);
    return g_;
  }

 private:
  bool Has(int p, int flag) const { return group_.flags[p][flag] != 0; }
  void Set(int p, int flag, bool on = true) { group_.flags[p][flag] = on ? 1 : 0; }
  void ClearRebuild(int from, int to) {
    for (int p = from; p < to; ++p) Set(p, IVTCFlag::RebuildByMatch, false);
  }
  int First(int flag, int from = 0) const {
    for (int p = from; p < kFive; ++p)
      if (Has(p, flag)) return p;
    return kNone;
  }
  int Last(int flag) const {
    for (int p = kFive - 1; p >= 0; --p)
      if (Has(p, flag)) return p;
    return kNone;
  }
  // When both positions are known, F() must lie one after S(), wrapped, as 4 and 0 do. The pattern
  // weaves that pair and drops its second frame.
  uint8_t& S() { return st_.secondRepeatPos; }
  uint8_t& F() { return st_.firstRepeatPos; }
  bool Stable() const { return settings_.stableSequence; }

  // A group without motion: the repeats it shows, and a clean 3:2 pattern taken
  // at once. Returns whether the motion rules are to judge it instead.
  bool StillGroup() {
    // Only gaps in the known pattern are filled here. Without stableSequence the next block goes
    // further and lets a single repeat overwrite a known position.
    if (secondRep_ <= 1 && firstRep_ <= 1 && (S() == kNone || F() == kNone)) {
      if (secondRep_ == 1 && S() == kNone) S() = static_cast<uint8_t>(First(IVTCFlag::SecondFieldRepeatIn));
      if (firstRep_ == 1 && F() == kNone) F() = static_cast<uint8_t>(First(IVTCFlag::FirstFieldRepeatOut));
    }
    bool takePattern = true;
    if (!Stable()) {
      if (secondRep_ <= 1) {
        if (firstRep_ <= 1) {
          if (secondRep_ == 1) S() = static_cast<uint8_t>(First(IVTCFlag::SecondFieldRepeatIn));
          if (firstRep_ == 1) F() = static_cast<uint8_t>(First(IVTCFlag::FirstFieldRepeatOut));
        }
      } else {
        takePattern = false;
      }
    }
    if (takePattern && secondRep_ == 1 && firstRep_ == 1 && exact_ <= 2) {
      const int a = First(IVTCFlag::SecondFieldRepeatIn), b = First(IVTCFlag::FirstFieldRepeatOut);
      bool otherExact = false;
      for (int p = 0; p < kFive; ++p) otherExact |= p != a && p != b && Has(p, IVTCFlag::ExactRepeatNear);
      // A second-field repeat at 4 and a first-field repeat at 0 fit, since Wrap(5) is 0: both get
      // marks and 0 is dropped. An exact repeat elsewhere contradicts the pattern.
      if (b == Wrap(a + 1) && !otherExact) {
        if (Stable()) ClearRebuild(0, kFive);
        S() = static_cast<uint8_t>(a);
        F() = static_cast<uint8_t>(b);
        Set(a, IVTCFlag::RebuildByMatch);
        Set(b, IVTCFlag::RebuildByMatch);
        st_.patternHold = 0;
        g_ = b;
        forced_ = true;
      }
    }
    // Several repeats of one kind fit no single pulldown position, so the old pattern is given up.
    // With stableSequence a group without motion never gives it up.
    return !Stable() && (secondRep_ >= 2 || firstRep_ >= 2 || exact_ >= 3);
  }

  // Motion forgets the pattern: the old one carries on up to the first motion
  // frame, the repeats after the last one may start a new one.
  void MotionGroup() {
    const int a = S(), b = F();
    S() = F() = kNone;
    st_.patternHold = 0;
    if (motion_ >= 1) {
      const int m1 = First(IVTCFlag::MotionFromPrevious);
      // With the old pair at 1 and 2 and motion at 3, both get marks and 2 is dropped. With motion
      // at 2 only 1 is marked, and the drop stays open.
      if (m1 > 0 && (a != kNone || b != kNone)) {
        if (Stable()) ClearRebuild(0, m1);
        // The pair is 4 and 0. Position 0 lies before the motion because m1 > 0, while 4 cannot,
        // so only 0 is handled.
        if (b == 0 || a == 4) {
          g_ = 0;
          Set(0, IVTCFlag::RebuildByMatch);
        } else if (b == kNone) {
          if (a < m1) Set(a, IVTCFlag::RebuildByMatch);
          if (a + 1 < m1) {
            Set(a + 1, IVTCFlag::RebuildByMatch);
            g_ = a + 1;
          }
        } else {
          if (b - 1 < m1) Set(b - 1, IVTCFlag::RebuildByMatch);
          if (b < m1) {
            Set(b, IVTCFlag::RebuildByMatch);
            g_ = b;
          }
        }
      }
      AfterLastMotion(Last(IVTCFlag::MotionFromPrevious));
    }
    if (g_ != kNone) forced_ = true;
  }

  // Reads the frames from m2 on as the start of a new sequence. A drop chosen before the motion
  // stands; the marks and pattern positions are still set.
  void AfterLastMotion(int m2) {
    int c10 = 0, c6 = 0, c7 = 0;
    for (int p = m2; p < kFive; ++p) {
      c10 += Has(p, IVTCFlag::RebuildByMatch);
      c6 += Has(p, IVTCFlag::SecondFieldRepeatIn);
      c7 += Has(p, IVTCFlag::FirstFieldRepeatOut);
    }
    if (c6 >= 2 || c7 >= 2 || c6 + c7 == 0) {
      if (c10 != 2) return;
      const int a = First(IVTCFlag::RebuildByMatch, m2), b = Last(IVTCFlag::RebuildByMatch);
      bool otherExact = false;
      for (int p = m2; p < kFive; ++p) otherExact |= p != a && p != b && Has(p, IVTCFlag::ExactRepeatNear);
      // Of two neighbouring marks the later is dropped, of marks at both ends of the stretch the
      // earlier: 2 and 3 give 3, 3 and 4 give 4, but 0 and 4 with m2 at 0 give 0.
      if ((b == a + 1 || (a == m2 && b == 4)) && !otherExact && g_ == kNone) g_ = b == 4 && a != 3 ? a : b;
      return;
    }
    // An exact repeat that no field repeat explains leaves the pattern unknown.
    for (int p = m2; p < kFive; ++p)
      if (!Has(p, IVTCFlag::SecondFieldRepeatIn) && !Has(p, IVTCFlag::FirstFieldRepeatOut) &&
          Has(p, IVTCFlag::ExactRepeatNear))
        return;
    if (c6 == 1) S() = static_cast<uint8_t>(First(IVTCFlag::SecondFieldRepeatIn, m2));
    if (c7 == 1) F() = static_cast<uint8_t>(First(IVTCFlag::FirstFieldRepeatOut, m2));
    if (S() != kNone && F() != kNone && F() != Wrap(S() + 1)) {
      S() = F() = kNone;
      return;
    }
    if (Stable()) ClearRebuild(m2, kFive);
    int t;
    if (F() != kNone) {
      Set(F(), IVTCFlag::RebuildByMatch);
      t = F() + 4;
    } else {
      Set(S(), IVTCFlag::RebuildByMatch);
      t = S() + 1;
    }
    // The partner is marked only on this side of the motion. With F() and m2 both 3, t is 7 and
    // wraps to 2, which stays untouched.
    if (Wrap(t) >= m2) Set(Wrap(t), IVTCFlag::RebuildByMatch);
    // With only S() known, at 4, and m2 at 2, the partner 0 lies before the motion, so 4 itself is
    // dropped.
    if (g_ == kNone) g_ = F() != kNone ? F() : (Wrap(S() + 1) >= m2 ? Wrap(S() + 1) : S());
  }

  // The pair of positions the kept pattern weaves.
  void PatternPair(int& i, int& j) {
    if (S() == kNone) {
      i = Wrap(F() + 4);
      j = F();
    } else {
      i = S();
      j = Wrap(S() + 1);
    }
  }

  void FollowPattern() {
    // A gap filled from this group's repeats may not fit the position already known; then neither
    // is kept.
    if (S() != kNone && F() != kNone && F() != Wrap(S() + 1)) {
      S() = F() = kNone;
      st_.patternHold = 0;
    }
    if (motion_ >= 1) st_.lastDrop = st_.otherDrop = kNone;
    if (g_ != kNone || motion_ != 0 || rebuild_ > 2 || secondRep_ != 0 || firstRep_ != 0 ||
        (S() == kNone && F() == kNone))
      return;
    bool ok = true;
    for (int p = 0; p < kFive; ++p) ok &= Has(p, IVTCFlag::RebuildByMatch) || !Has(p, IVTCFlag::ExactRepeatNear);
    int i, j;
    PatternPair(i, j);
    if (rebuild_ == 0) {
      bool taken = false;
      // An unacceptable weave puts the pattern on hold, and the hold outlasts this group: later
      // unmarked groups that come here reuse the remembered drop until a step resets it. Without a
      // hold the drop is left to later steps.
      if (!Has(i, IVTCFlag::NextWeaveAcceptable) || !Has(j, IVTCFlag::NextWeaveAcceptable)) {
        st_.patternHold = 1;
        taken = true;
      } else if (st_.patternHold == 1) {
        taken = true;
      }
      if (taken) g_ = st_.lastDrop != kNone ? st_.lastDrop : j;
    } else if (rebuild_ == 1 && ok) {
      const int p = firstRebuild_;
      // A lone mark outside the pattern's pair contradicts it, so the marked frame is dropped and
      // the pattern held. A mark inside the pair is left to later steps.
      if (p != i && p != j) {
        st_.patternHold = 1;
        g_ = p;
      }
    } else if (rebuild_ == 2 && ok) {
      int a = firstRebuild_, b = lastRebuild_;
      // Marks at 0 and 4 are a pair across the group border, with 4 as the earlier frame.
      if (a == 0 && b == 4) {
        a = 4;
        b = 0;
      }
      if (b == Wrap(a + 1) && a != i && b != j) {
        forced_ = true;
        st_.patternHold = 1;
        g_ = b;
      }
    }
  }

  // The first rebuilt frame that no repeat explains, then the looser choices.
  int FirstRebuildOf(bool withoutRepeats, bool withoutExact) const {
    for (int p = 0; p < kFive; ++p) {
      if (!Has(p, IVTCFlag::RebuildByMatch)) continue;
      if (withoutRepeats && (Has(p, IVTCFlag::SecondFieldRepeatIn) || Has(p, IVTCFlag::FirstFieldRepeatOut))) continue;
      if (withoutExact && Has(p, IVTCFlag::ExactRepeatNear)) continue;
      return p;
    }
    return kNone;
  }

  void FirstRebuild() {
    // A marked frame with both a field repeat and an exact repeat fails all three tries, which
    // leaves the drop open for the steps after this one.
    if (g_ != kNone || rebuild_ < 1 || !(secondRep_ >= 2 || firstRep_ >= 2 || exact_ >= 3)) return;
    g_ = FirstRebuildOf(true, true);
    if (g_ == kNone) g_ = FirstRebuildOf(false, true);
    if (g_ == kNone) g_ = FirstRebuildOf(true, false);
  }

  void Fallbacks() {
    if (!Stable() || motion_ >= 1) {
      FirstRebuild();
      return;
    }
    // From here the kept pattern replaces the group's own marks. One known position is enough: F()
    // at 0 gives the pair 4 and 0, with 0 dropped.
    if (g_ != kNone) return;
    int s, t;
    if (S() != kNone) {
      s = S();
      t = F() != kNone ? F() : Wrap(S() + 1);
    } else if (F() != kNone) {
      t = F();
      s = Wrap(F() + 4);
    } else {
      FirstRebuild();
      return;
    }
    forced_ = true;
    ClearRebuild(0, kFive);
    Set(s, IVTCFlag::RebuildByMatch);
    Set(t, IVTCFlag::RebuildByMatch);
    g_ = t;
  }

  // Two exact repeats side by side: keep the first, rebuilt, and drop the second.
  void ZeroMode() {
    if (!settings_.zeroMode || g_ != kNone || motion_ != 0 || exact_ != 2) return;
    const int a = First(IVTCFlag::ExactRepeatNear), b = Last(IVTCFlag::ExactRepeatNear);
    int keep;
    if (a == 0 && b == 4) {
      keep = 4;
      g_ = 0;
    } else if (b == a + 1) {
      keep = a;
      g_ = b;
    } else {
      return;
    }
    // Marks on other frames are wiped, and forced_ keeps PartnerMarks from adding any back.
    for (int p = 0; p < kFive; ++p) Set(p, IVTCFlag::RebuildByMatch, p == keep);
    forced_ = true;
  }

  void FromRebuildMarks() {
    if (g_ != kNone || rebuild_ < 1) return;
    if (rebuild_ == 1) {
      // A mark inside the kept pair drops the pair's second frame, any other mark drops its own
      // frame. With S() at 2, a mark on 2 drops 3 and a mark on 0 drops 0.
      const int p = firstRebuild_;
      if (S() == kNone)
        g_ = F() != kNone && (p == F() || p == Wrap(F() + 4)) ? F() : p;
      else
        g_ = p == S() || p == Wrap(S() + 1) ? Wrap(S() + 1) : p;
    } else if (rebuild_ == 2) {
      if (F() != kNone && Has(F(), IVTCFlag::RebuildByMatch) && Has(Wrap(F() + 4), IVTCFlag::RebuildByMatch))
        g_ = F();
      else if (F() == kNone && S() != kNone && Has(S(), IVTCFlag::RebuildByMatch) &&
               Has(Wrap(S() + 1), IVTCFlag::RebuildByMatch))
        g_ = Wrap(S() + 1);
      else
        g_ = firstRebuild_ == 0 && lastRebuild_ == 4 ? 0 : lastRebuild_;
    } else {
      // MatchPrevious is read as the group brought it, since Plan adds its own only after the drop
      // is settled.
      const int q = First(IVTCFlag::MatchPrevious);
      if (F() != kNone && Has(F(), IVTCFlag::RebuildByMatch))
        g_ = F();
      else if (q != kNone && Has(q, IVTCFlag::RebuildByMatch))
        g_ = q;
      else
        g_ = First(IVTCFlag::RebuildByMatch);
    }
  }

  // The first position with both flags, or with the one flag.
  int FirstWith(int flagA, int flagB) const {
    for (int p = 0; p < kFive; ++p)
      if (Has(p, flagA) && Has(p, flagB)) return p;
    return kNone;
  }

  // No rebuild marks: the pattern's drop, the drop memory, then the peaks of the measures.
  void FromMeasures() {
    if (g_ != kNone || rebuild_ != 0) return;
    int combed = 0, peak = 0, maskPeak = 0, both = 0, cleaner = 0;
    for (int p = 0; p < kFive; ++p) {
      combed += Has(p, IVTCFlag::VisiblyCombed);
      peak += Has(p, IVTCFlag::FieldSadPeak);
      maskPeak += Has(p, IVTCFlag::MaskSadPeak);
      both += Has(p, IVTCFlag::FieldSadPeak) && Has(p, IVTCFlag::MaskSadPeak);
      cleaner += Has(p, IVTCFlag::NeighbourWeaveCleaner) || Has(p, IVTCFlag::NeighbourCombSumLow);
    }
    int c = kNone;
    if (F() != kNone)
      c = F();
    else if (S() != kNone)
      c = Wrap(S() + 1);
    else if (cleaner >= 1)
      c = First(IVTCFlag::NeighbourCombSumLow) != kNone ? First(IVTCFlag::NeighbourCombSumLow)
                                                        : First(IVTCFlag::NeighbourWeaveCleaner);
    // An unmarked combed frame would be deinterlaced in Words, so dropping it saves one such
    // frame.
    if (settings_.deinterlace && c == kNone && combed >= 1) c = First(IVTCFlag::VisiblyCombed);
    g_ = c;
    if (g_ == kNone && st_.lastDrop != kNone) {
      // Two neighbouring remembered drops are read as a pair whose later frame goes: 2 and 3 give
      // 3, 4 and 0 give 0.
      const int l = st_.lastDrop, o = st_.otherDrop;
      if (o != kNone && ((l == 0 && o == 4) || (l == 4 && o == 0)))
        g_ = 0;
      else if (o != kNone && (l == o + 1 || o == l + 1))
        g_ = l > o ? l : o;
      else
        g_ = l;
    }
    if (g_ != kNone) return;
    if (peak == 2 && Has(0, IVTCFlag::FieldSadPeak) && Has(4, IVTCFlag::FieldSadPeak)) {
      Set(4, IVTCFlag::RebuildByMatch);
      g_ = 0;
    } else if (both >= 1) {
      // No repeat position is known here, so the first of them.
      g_ = FirstWith(IVTCFlag::FieldSadPeak, IVTCFlag::MaskSadPeak);
    } else if (peak >= 1) {
      g_ = First(IVTCFlag::FieldSadPeak);
    } else if (maskPeak >= 1) {
      g_ = First(IVTCFlag::MaskSadPeak);
    } else {
      // maxPos_ is always a valid position, so a group that gets this far always has a drop.
      g_ = maxPos_;
    }
  }

  // The frame next to the drop that the pattern weaves gets its rebuild mark
  // when weaving it is acceptable.
  void PartnerMarks() {
    const auto mark = [this](int p) {
      if (Has(p, IVTCFlag::NextWeaveAcceptable)) Set(p, IVTCFlag::RebuildByMatch);
    };
    // Without a usable pattern the pair comes from the drop memory, provided this group's drop is
    // one of the two. The earlier frame gets the mark; if that is the dropped one, Words skips it
    // and the mark changes no word.
    if ((S() == kNone && F() == kNone) || st_.patternHold == 1) {
      const int l = st_.lastDrop, o = st_.otherDrop;
      if (l == kNone || o == kNone || !Adjacent(l, o) || (g_ != l && g_ != o)) return;
      const bool wraps = (l == 0 && o == 4) || (l == 4 && o == 0);
      mark(wraps ? 4 : (l < o ? l : o));
    } else if (S() == kNone) {
      if (F() == g_ || F() == Wrap(g_ + 1)) mark(Wrap(F() + 4));
    } else {
      if (S() == g_ || S() == Wrap(g_ + 4)) mark(S());
    }
  }

  // Remembers up to two neighbouring positions between which the drop may alternate. Drops 2, 3, 2
  // leave lastDrop at 2 and otherDrop at 3, so lastDrop is not always the latest. A drop that fits
  // neither starts over: 2 then 4 leaves only 4.
  void RememberDrop() {
    uint8_t& l = st_.lastDrop;
    uint8_t& o = st_.otherDrop;
    const uint8_t g = static_cast<uint8_t>(g_);
    if (l == kNone) {
      l = g;
      return;
    }
    if (o == kNone && l != g) {
      o = g;
      if (g == kNone || !Adjacent(l, g)) l = o = kNone;
    }
    if (g != l && g != o) {
      l = g;
      o = kNone;
    }
  }

  void Words(uint8_t (&groupMap)[10]) {
    // Position -1 reaches element 9, the frame before the group, and 5 the first frame of the next
    // group.
    const auto entry = [&groupMap](int p) { return static_cast<uint16_t>(groupMap[(p + 10) % 10]); };
    int out = 0;
    // If no drop was found, the count of four ends the loop and position 4 gets no word.
    for (int p = 0; p < kFive && out < 4; ++p) {
      if (p == g_) continue;
      const uint16_t e = entry(p);
      const bool combed = Has(p, IVTCFlag::VisiblyCombed);
      const uint16_t alone = e | (combed && settings_.deinterlace ? IVTCWord::Deinterlace : IVTCWord::Copy);
      const bool previous = Has(p, IVTCFlag::MatchPrevious);
      uint16_t w;
      if (!Has(p, IVTCFlag::RebuildByMatch)) {
        // Among three or more marks, one backed by nothing but low comb sums is not trusted, and
        // the frame is copied.
        w = alone;
      } else if (Has(p, IVTCFlag::NeighbourCombSumLow) && !combed && !Has(p, IVTCFlag::NeighbourWeaveCleaner) &&
                 !Has(p, IVTCFlag::ExactRepeatNear) && !Has(p, IVTCFlag::RepeatPatternSeen) && rebuild_ >= 3) {
        w = e | IVTCWord::Copy;
      } else if (previous && p == 0 && !group_.frameBefore) {
        // The clip's first frame has no frame before it to take a field from.
        w = alone;
      } else {
        // The first field of the earlier frame with the second of the later.
        const uint16_t earlier = previous ? entry(p - 1) : e, later = previous ? e : entry(p + 1);
        // With earlier entry 2 and later entry 3 the word is 0x23 under inverted polarity, top
        // field from 2, and 0x32 otherwise.
        w = settings_.invertPolarity ? static_cast<uint16_t>((earlier << 4) | later)
                                     : static_cast<uint16_t>((later << 4) | earlier);
        if (Has(p, previous ? IVTCFlag::PrevCombSumHigh : IVTCFlag::NextCombSumHigh) && settings_.deinterlace)
          w |= IVTCWord::WovenDeinterlace;
      }
      st_.words[out++] = w;
    }
    // Four kept frames fill five output places, so the last word is repeated.
    st_.words[4] = st_.words[3];
    st_.outputPosition = 0;
    st_.planDue = 0;
    st_.groupEntry = groupMap[0];
    st_.dropped = static_cast<uint8_t>(g_);
    // Entry 7 becomes 2. This must come last, because the words and groupEntry are read from the
    // map before it moves.
    for (uint8_t& e : groupMap) e = static_cast<uint8_t>((e + 5) % 10);
  }

  // The const covers only the pointers: Set writes through them into the caller's flags.
  const PlanGroupFrames& group_;
  const PlanSettings& settings_;
  IVTCPlanState& st_;
  int g_ = kNone;
  // Set when the step that chose the drop has settled the marks too, which makes Plan skip
  // PartnerMarks.
  bool forced_ = false;
  int motion_ = 0, rebuild_ = 0, secondRep_ = 0, firstRep_ = 0, exact_ = 0;
  int firstRebuild_ = kNone, lastRebuild_ = kNone;  // of the marks the group came with
  int maxPos_ = 0;
};

}  // namespace

uint8_t PlanGroup(const PlanGroupFrames& group, uint8_t (&groupMap)[10], const PlanSettings& settings,
                  IVTCPlanState& state) {
  return static_cast<uint8_t>(GroupPlanner(group, settings, state).Plan(groupMap));
}

void ManualWords(const ManualGroupPlan& plan, uint16_t (&words)[kGroupFrames]) {
  for (int i = 0; i < 4; ++i) {
    const FieldSources& f = plan.kept[i];
    const uint16_t pair = static_cast<uint16_t>((f.top << 4) | f.bottom);
    // Both fields from position 3 give 0x133, a plain copy; top from 2 and bottom from 3 give
    // 0x23, a weave.
    words[i] = f.top == f.bottom ? static_cast<uint16_t>(pair | IVTCWord::Copy) : pair;
  }
  words[4] = words[3];
}

}  // namespace ivtc
