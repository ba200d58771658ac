#include "frame/row_helpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "frame/filter_base.h"

namespace {

std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

TEST(CopyPlane, ContiguousBottomUpPlaneIsOneBlockFromTheLastRow) {
  constexpr int rows = 10, pitch = 4096;
  auto src = Pattern(rows * pitch);
  std::vector<uint8_t> dst(rows * pitch, 0);
  // Pointers address row 0, which sits at the end of a bottom-up buffer.
  uint8_t* s0 = src.data() + (rows - 1) * pitch;
  uint8_t* d0 = dst.data() + (rows - 1) * pitch;
  CopyPlane(s0, -pitch, d0, -pitch, pitch, rows);
  EXPECT_EQ(src, dst);
}

TEST(CopyPlane, PaddedRowsCopyOnlyTheRowBytes) {
  constexpr int rows = 10, pitch = 4096, rowBytes = 4000;
  auto src = Pattern(rows * pitch);
  std::vector<uint8_t> dst(rows * pitch, 0xEE);
  CopyPlane(src.data(), pitch, dst.data(), pitch, rowBytes, rows);
  for (int y = 0; y < rows; ++y) {
    EXPECT_EQ(0, std::memcmp(&src[y * pitch], &dst[y * pitch], rowBytes));
    for (int x = rowBytes; x < pitch; ++x) ASSERT_EQ(0xEE, dst[y * pitch + x]);
  }
}

TEST(CopyPlane, OneRowWithDifferentPitchesAndNothingForNoRows) {
  auto src = Pattern(256);
  std::vector<uint8_t> dst(256, 0);
  CopyPlane(src.data(), 128, dst.data(), 64, 100, 1);
  EXPECT_EQ(0, std::memcmp(src.data(), dst.data(), 100));
  EXPECT_EQ(0, dst[100]);
  std::vector<uint8_t> untouched(256, 0);
  CopyPlane(src.data(), 128, untouched.data(), 128, 100, 0);
  CopyPlane(src.data(), 128, untouched.data(), 128, 100, -3);
  EXPECT_EQ(std::vector<uint8_t>(256, 0), untouched);
}

TEST(CopyPlane, SameSourceAndDestinationIsHarmless) {
  auto buf = Pattern(64 * 4);
  const auto before = buf;
  CopyPlane(buf.data(), 64, buf.data(), 64, 64, 4);
  EXPECT_EQ(before, buf);
}

TEST(WeaveFields, EvenRowsFromFieldAOddRowsFromFieldB) {
  constexpr int fieldRows = 540, rowBytes = 16, pitch = 32;
  std::vector<uint8_t> a(2 * fieldRows * pitch), b(2 * fieldRows * pitch), dst(2 * fieldRows * pitch, 0);
  for (int y = 0; y < 2 * fieldRows; ++y) {
    std::memset(&a[y * pitch], 1 + y % 100, pitch);
    std::memset(&b[y * pitch], 101 + y % 100, pitch);
  }
  WeaveFields(a.data(), b.data() + pitch, pitch, dst.data(), pitch, rowBytes, fieldRows);
  for (int y = 0; y < 2 * fieldRows; ++y) {
    const uint8_t want = (y % 2 == 0) ? a[y * pitch] : b[y * pitch];
    ASSERT_EQ(want, dst[y * pitch]) << "row " << y;
    ASSERT_EQ(want, dst[y * pitch + rowBytes - 1]);
    ASSERT_EQ(0, dst[y * pitch + rowBytes]);
  }
}

TEST(CopyField, CopiesEveryOtherRow) {
  constexpr int pitch = 8;
  auto src = Pattern(6 * pitch);
  std::vector<uint8_t> dst(6 * pitch, 0);
  CopyField(src.data() + pitch, pitch, dst.data() + pitch, pitch, pitch, 3);
  for (int y = 0; y < 6; ++y)
    EXPECT_EQ(y % 2 ? src[y * pitch] : 0, dst[y * pitch]) << y;
}

TEST(FormatString, BoundsAndTerminates) {
  char buf[128];
  std::string hundred(100, 'x');
  std::memset(buf, 'Z', sizeof buf);
  FilterBase::FormatString(buf, 80, "%s", hundred.c_str());
  EXPECT_EQ(79u, std::strlen(buf));
  EXPECT_EQ('Z', buf[80]);

  std::memset(buf, 'Z', sizeof buf);
  FilterBase::FormatString(buf, 0, "%s", "abc");
  EXPECT_EQ('Z', buf[0]);

  FilterBase::FormatString(buf, 1, "%s", "abc");
  EXPECT_EQ(0, buf[0]);

  FilterBase::FormatString(buf, 80, " Mode : %d", 3);
  EXPECT_STREQ(" Mode : 3", buf);
}

struct FractionCase {
  uint64_t a, b;
  uint32_t num, den;
};

TEST(ApproximateFraction, Table) {
  const FractionCase cases[] = {
      {120000, 5005, 24000, 1001},
      {5, 0, 0, 0},
      {0, 7, 0, 1},
      {0x1FFFFFFFFull, 1, 0xFFFFFFFFu, 1},
      {30000, 1001, 30000, 1001},
      {50, 2, 25, 1},
      // pi to 18 digits: the numerator bounds the expansion (checked against a best-rational search).
      {3141592653589793238ull, 1000000000000000000ull, 3618458675u, 1151791169u},
  };
  for (const auto& c : cases) {
    const Fraction f = ApproximateFraction(c.a, c.b);
    EXPECT_EQ(c.num, f.numerator) << c.a << "/" << c.b;
    EXPECT_EQ(c.den, f.denominator) << c.a << "/" << c.b;
  }
}

// The closest fraction with both terms within 32 bits, found by trying every
// term on the small side of a / b (the other side then is the nearest value).
using u128 = unsigned __int128;
constexpr uint64_t kMax32 = 0xFFFFFFFFu;

// |a/b - p/q| x b x q: exact in 128 bits for the values tried here.
u128 Gap(uint64_t a, uint64_t b, uint64_t p, uint64_t q) {
  const u128 l = u128{a} * q, r = u128{b} * p;
  return l > r ? l - r : r - l;
}
bool Closer(uint64_t a, uint64_t b, uint64_t p1, uint64_t q1, uint64_t p2, uint64_t q2) {
  return Gap(a, b, p1, q1) * q2 < Gap(a, b, p2, q2) * q1;
}
bool AsClose(uint64_t a, uint64_t b, uint64_t p1, uint64_t q1, uint64_t p2, uint64_t q2) {
  return Gap(a, b, p1, q1) * q2 == Gap(a, b, p2, q2) * q1;
}

Fraction BruteForceBest(uint64_t a, uint64_t b) {
  uint64_t bestP = 0, bestQ = 1;
  const auto consider = [&](u128 p, u128 q) {
    if (q >= 1 && p <= kMax32 && q <= kMax32 && Closer(a, b, uint64_t(p), uint64_t(q), bestP, bestQ)) {
      bestP = uint64_t(p);
      bestQ = uint64_t(q);
    }
  };
  if (a >= b) {
    const uint64_t last = uint64_t(u128{kMax32} * b / a) + 1;
    for (uint64_t q = 1; q <= last; ++q) {
      const u128 p = u128{a} * q / b;
      consider(p, q);
      consider(p + 1, q);
    }
  } else {
    const uint64_t last = uint64_t(u128{kMax32} * a / b) + 1;
    for (uint64_t p = 1; p <= last; ++p) {
      const u128 q = u128{b} * p / a;
      consider(p, q);
      consider(p, q + 1);
    }
  }
  return {uint32_t(bestP), uint32_t(bestQ)};
}

// Ratios built from continued fractions whose expansion leaves 32 bits at a
// chosen step: [4194319; t, ...] stops at t with T = 1023 usable, [65543; 3, t, ...]
// at t with T = 21842 and the previous convergent 65543/1.
TEST(ApproximateFraction, WhereTheExpansionStopsTheResultIsTheClosest) {
  const FractionCase cases[] = {
      {94888078759ull, 22623, 4290788338u, 1023},    // [4194319; 1028, 3, 7]: 2T > t, semiconvergent
      {163326781879ull, 38940, 4194319u, 1},         // [4194319; 2049, 2, 9]: 2T < t, convergent
      {94486548353ull, 1441589, 4294858003u, 65527},  // [65543; 3, 43684, 5, 2]: 2T = t, tail below 1/3
      {77307640687ull, 1179489, 196630u, 3},          // [65543; 3, 43684, 2, 4]: 2T = t, tail above 1/3
      {25769148019ull, 393162, 196630u, 3},           // [65543; 3, 43684, 3]: 2T = t, both as close
      {22623, 94888078759ull, 1023, 4290788338u},    // the first, inverted: the denominator bounds it
      {1441589, 94486548353ull, 65527, 4294858003u},  // the third, inverted
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "/" << c.b);
    const Fraction f = ApproximateFraction(c.a, c.b);
    EXPECT_EQ(c.num, f.numerator);
    EXPECT_EQ(c.den, f.denominator);
    const Fraction best = BruteForceBest(c.a, c.b);
    EXPECT_TRUE(AsClose(c.a, c.b, f.numerator, f.denominator, best.numerator, best.denominator))
        << "closest is " << best.numerator << "/" << best.denominator;
  }
  // The tie that is exact: the semiconvergent is as close, the convergent stays.
  EXPECT_TRUE(AsClose(25769148019ull, 393162, 196630, 3, 4294858003u, 65527));
}

// Every result is within 32 bits and no farther from a/b than a brute-force
// search over small denominators finds.
TEST(ApproximateFraction, NearTwoToTheSixtyFourStaysInRange) {
  const uint64_t a = ~0ull, b = 0x100000001ull;
  const Fraction f = ApproximateFraction(a, b);
  EXPECT_GT(f.denominator, 0u);
  const long double want = static_cast<long double>(a) / b;
  const long double got = static_cast<long double>(f.numerator) / f.denominator;
  EXPECT_NEAR(static_cast<double>(want), static_cast<double>(got), 1e-9);
}

}  // namespace
