#include "filters/ivtc/ivtc/ivtc_detect.h"

#include <algorithm>
#include <cstdint>

namespace ivtc {

namespace {

// Field SADs of the frame pairs around frame n: pair b is frames b and b + 1,
// held at index b - n + 3 (pairs n - 3 to n + 2).
struct PairSads {
  uint32_t top[6] = {}, bottom[6] = {};
  bool invert = false;
  uint32_t First(int i) const { return invert ? top[i] : bottom[i]; }
  uint32_t Second(int i) const { return invert ? bottom[i] : top[i]; }
  uint32_t Min(int i) const { return std::min(top[i], bottom[i]); }
  uint32_t Max(int i) const { return std::max(top[i], bottom[i]); }

  // Field `first` of pair b repeats across it: its SAD is well below the
  // other three SADs that entry x (b or b + 1) holds, pairs x and x - 1.
  bool Repeat(bool first, int b, int x) const {
    const uint32_t sads[4] = {First(x), Second(x), First(x - 1), Second(x - 1)};
    const int self = (b == x ? 0 : 2) + (first ? 0 : 1);
    uint32_t m = UINT32_MAX;
    for (int k = 0; k < 4; ++k)
      if (k != self) m = std::min(m, sads[k]);
    return m > 30000 && double(sads[self]) < 0.8 * m;
  }
};

constexpr int kPairN = 3;  // index of pair n

double D(uint32_t v) { return static_cast<double>(v); }

}  // namespace

void DecideFlags(const IVTCHistoryEntry* const (&window)[5], const DetectSettings& settings,
                 uint8_t (&flags)[IVTCFlag::kCount]) {
  const IVTCHistoryEntry* const before2 = window[0];
  const IVTCHistoryEntry* const before = window[1];
  const IVTCHistoryEntry& e = *window[2];
  const IVTCHistoryEntry& after = *window[3];
  const IVTCHistoryEntry& after2 = *window[4];
  // The frame before n-1 is missing for the first two frames, n-1 itself for the first.
  const bool hasBefore = before != nullptr, hasBefore2 = hasBefore && before2 != nullptr;

  PairSads p;
  p.invert = settings.invertPolarity;
  const auto set = [&p](int i, uint32_t top, uint32_t bottom) {
    p.top[i] = top;
    p.bottom[i] = bottom;
  };
  if (hasBefore2) set(0, before2->prevTopSad, before2->prevBottomSad);
  if (hasBefore) set(1, before->prevTopSad, before->prevBottomSad);
  set(2, e.prevTopSad, e.prevBottomSad);
  set(3, e.nextTopSad, e.nextBottomSad);
  set(4, after.nextTopSad, after.nextBottomSad);
  set(5, after2.nextTopSad, after2.nextBottomSad);
  const int n = kPairN;

  const uint32_t d = e.diffTotal, dn = after.diffTotal;
  const uint32_t x = e.nextDiffTotal, xp = e.prevDiffTotal;
  const uint32_t k = e.combSum, kn = after.combSum;
  const uint32_t y = e.nextCombSum, yp = e.prevCombSum;

  // Exact repeats: the neighbour measures the same with this frame's field as with its own.
  const bool s0 = hasBefore && before->diffTotal == xp && before->combSum != 0 && yp != 0;
  const bool s1 = dn == x && kn != 0 && y != 0;
  // A field that repeats exactly across a pair.
  const bool secondZeroBefore = hasBefore && p.Second(n - 1) == 0;   // S(n-1) = 0
  const bool secondZeroBefore2 = hasBefore && p.Second(n - 2) == 0;  // S(n-2) = 0
  const bool firstZero = p.First(n) == 0;                            // F(n) = 0
  const bool firstZeroAfter = p.First(n + 1) == 0;                   // F(n+1) = 0

  // A large change on one side of n and a small one on the other.
  const bool jumpNext = D(p.Min(n)) * 0.6 > p.Max(n - 1) && p.Max(n - 1) < 350000 && p.Min(n) > 65000;
  const bool jumpPrev = D(p.Min(n - 1)) * 0.6 > p.Max(n) && p.Max(n) < 350000 && p.Min(n - 1) > 65000;

  // Weaving with the next (A1) or the previous frame (A2) removes the combing.
  const auto repairs = [](uint32_t own, uint32_t other, uint32_t woven, uint32_t otherComb, uint32_t ownComb,
                          uint32_t wovenComb) {
    const uint32_t m = std::min(own, other), c = std::min(otherComb, ownComb);
    return D(m) * 1.3 > woven && m > 300000 && ((D(c) > 15.0 * wovenComb && c > 25000) || (wovenComb == 0 && c > 20000));
  };
  const bool a1 = repairs(d, xp, x, yp, k, y);
  const bool a2 = repairs(d, x, xp, y, k, yp);

  const double z = settings.disableZeroMode ? 0.9 : 0.7;
  const bool zp = z * k > yp && k > 3000, zn = z * k > y && k > 3000;
  double t = d > 300000 ? 2 : 4;
  if (settings.blendAnime) t *= 2;
  const double tolerance = t * d;

  const bool weaveCleaner = std::max(xp, x) < (d < 300000 ? 0.9 : 0.85) * d;
  const bool combSumLow = (std::max(yp, y) < z * k && k > 3000) || (yp == 0 && y == 0 && k > 1000);
  const bool fieldSadPeak = hasBefore2 && p.First(n - 1) > 1.4 * p.First(n - 2) &&
                            p.First(n - 1) > 1.4 * p.First(n) && p.Second(n) > 1.4 * p.Second(n - 1) &&
                            p.Second(n) > 1.4 * p.Second(n + 1);
  const bool maskSadPeak =
      hasBefore2 && std::max(before->prevMaskSad, after.nextMaskSad) < 0.8 * std::min(e.prevMaskSad, e.nextMaskSad);
  const bool motionIn = xp > 1.8 * d && xp > 10000000 && yp > 2.0 * k && yp > 18000000 &&
                        (!hasBefore || (xp > 1.8 * before->diffTotal && yp > 2.0 * before->combSum));
  const bool motionOut = x > 1.8 * d && x > 1.8 * dn && x > 10000000 && y > 2.0 * k && y > 2.0 * kn && y > 18000000;

  bool next, prev;
  if (k <= 1000) {
    next = y < 45000 || x <= tolerance;
    prev = yp < 45000 || xp <= tolerance;
  } else {
    const double l = k > 3000 ? 7 : 10;
    next = x <= tolerance && y <= l * k;
    prev = xp <= tolerance && yp <= l * k;
    if (k > 200000 && 2.8 * yp < k && 2.8 * y < k) next = prev = true;
  }

  // A repeated second field before n and a repeated first field after it, two pairs apart.
  const bool patternIn = hasBefore && p.Repeat(false, n - 1, n) && p.Repeat(false, n - 1, n - 1) &&
                         (p.Repeat(true, n + 1, n + 2) || p.Repeat(true, n + 1, n + 1)) && !jumpNext && !motionOut;
  const bool patternOut =
      p.Repeat(true, n, n) && p.Repeat(true, n, n + 1) &&
      (hasBefore && (p.Repeat(false, n - 2, n - 1) || (hasBefore2 && p.Repeat(false, n - 2, n - 2)))) && !jumpPrev &&
      !motionIn;
  const bool patternSeen = patternIn || patternOut;

  bool partnerIsNext = true;
  if (20.0 * yp < y && D(k) < 6.0 * y && k > 45000) partnerIsNext = weaveCleaner;
  if (a2 && !weaveCleaner && !combSumLow) partnerIsNext = false;
  const bool matchPrevious = !partnerIsNext || (zp && motionOut);

  const bool repairable = combSumLow || s0 || s1 || (secondZeroBefore && !jumpNext) || (firstZero && !jumpPrev) ||
                          (secondZeroBefore2 && !jumpPrev && !motionIn) ||
                          (firstZeroAfter && !jumpNext && !motionOut) || patternSeen || (zn && motionIn) ||
                          (zp && motionOut) || a1 || a2;

  namespace F = IVTCFlag;
  std::fill(flags, flags + F::kCount, uint8_t{0});
  flags[F::NeighbourWeaveCleaner] = weaveCleaner;
  flags[F::NeighbourCombSumLow] = combSumLow;
  flags[F::FieldSadPeak] = fieldSadPeak;
  flags[F::MaskSadPeak] = maskSadPeak;
  flags[F::VisiblyCombed] = k > 60000 || e.combHistogram[128] > 49;
  flags[F::MatchPrevious] = matchPrevious;
  flags[F::SecondFieldRepeatIn] = s0 || secondZeroBefore || (firstZeroAfter && !motionOut) || patternIn;
  flags[F::FirstFieldRepeatOut] = s1 || firstZero || (secondZeroBefore2 && !motionIn) || patternOut;
  flags[F::MotionFromPrevious] = motionIn;
  flags[F::MotionToNext] = motionOut;
  flags[F::RebuildByMatch] = repairable && (matchPrevious ? prev : next);
  flags[F::ExactRepeatNear] = s0 || s1 || secondZeroBefore || firstZero || (firstZeroAfter && !motionOut) ||
                              (secondZeroBefore2 && !motionIn);
  flags[F::RepeatPatternSeen] = patternSeen;
  flags[F::NextWeaveAcceptable] = next;
  flags[F::PrevWeaveAcceptable] = prev;
  flags[F::NextCombSumHigh] = y > 60000;
  flags[F::PrevCombSumHigh] = yp > 60000;
}

}  // namespace ivtc
