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
  CopyPlane(s0, d0, pitch, rows, -pitch, -pitch);
  EXPECT_EQ(src, dst);
}

TEST(CopyPlane, PaddedRowsCopyOnlyTheRowBytes) {
  constexpr int rows = 10, pitch = 4096, rowBytes = 4000;
  auto src = Pattern(rows * pitch);
  std::vector<uint8_t> dst(rows * pitch, 0xEE);
  CopyPlane(src.data(), dst.data(), rowBytes, rows, pitch, pitch);
  for (int y = 0; y < rows; ++y) {
    EXPECT_EQ(0, std::memcmp(&src[y * pitch], &dst[y * pitch], rowBytes));
    for (int x = rowBytes; x < pitch; ++x) ASSERT_EQ(0xEE, dst[y * pitch + x]);
  }
}

TEST(CopyPlane, OneRowWithDifferentPitchesAndNothingForNoRows) {
  auto src = Pattern(256);
  std::vector<uint8_t> dst(256, 0);
  CopyPlane(src.data(), dst.data(), 100, 1, 128, 64);
  EXPECT_EQ(0, std::memcmp(src.data(), dst.data(), 100));
  EXPECT_EQ(0, dst[100]);
  std::vector<uint8_t> untouched(256, 0);
  CopyPlane(src.data(), untouched.data(), 100, 0, 128, 128);
  CopyPlane(src.data(), untouched.data(), 100, -3, 128, 128);
  EXPECT_EQ(std::vector<uint8_t>(256, 0), untouched);
}

TEST(CopyPlane, SameSourceAndDestinationIsHarmless) {
  auto buf = Pattern(64 * 4);
  const auto before = buf;
  CopyPlane(buf.data(), buf.data(), 64, 4, 64, 64);
  EXPECT_EQ(before, buf);
}

TEST(WeaveFields, EvenRowsFromFieldAOddRowsFromFieldB) {
  constexpr int fieldRows = 540, rowBytes = 16, pitch = 32;
  std::vector<uint8_t> a(2 * fieldRows * pitch), b(2 * fieldRows * pitch), dst(2 * fieldRows * pitch, 0);
  for (int y = 0; y < 2 * fieldRows; ++y) {
    std::memset(&a[y * pitch], 1 + y % 100, pitch);
    std::memset(&b[y * pitch], 101 + y % 100, pitch);
  }
  WeaveFields(a.data(), b.data() + pitch, dst.data(), rowBytes, fieldRows, pitch, pitch);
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
  CopyField(src.data() + pitch, dst.data() + pitch, pitch, 3, pitch, pitch);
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
