/*
 * Builds at compile time a table of what each host format code describes and answers lookups both
 * ways from it. DescribePixelFormat indexes the table and the small getters return one field of
 * its answer, while FormatCode searches the same table backwards. FormatSet holds selections of
 * codes, and the shared sets under Formats are filtered from the table on first use. A second
 * table, indexed by family instead of code, supplies plane counts, chroma shifts and height rules.
 */
#include "frame/pixel_format.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iterator>

namespace {

using F = FormatFamily;
using M = ImageMatrix;

// The last false is `listed`. Depth 8 and progressive layout are filled in even here, so those two
// fields alone cannot tell an undescribed code from a real 8-bit one.
constexpr PixelFormatInfo kUnknown{F::Other, M::None, false, 8, 1, false, false};

// Leaves `listed` at its default of true, so whatever goes through here counts as described.
constexpr PixelFormatInfo Entry(F family, M matrix, bool full, uint8_t depth, uint8_t layout = 1, bool alpha = false) {
  return PixelFormatInfo{family, matrix, full, depth, layout, alpha};
}

constexpr int kTableSize = kFormatTableSize;

constexpr std::array<PixelFormatInfo, kTableSize> BuildTable() {
  std::array<PixelFormatInfo, kTableSize> t{};
  // Needed although t is value-initialised: the default of `listed` is true, so untouched gaps
  // would otherwise pass as described codes.
  for (auto& e : t) e = kUnknown;
  constexpr F planar5[] = {F::Planar444, F::Planar422, F::Planar420, F::Planar411, F::Planar410};
  constexpr F planar3[] = {F::Planar444, F::Planar422, F::Planar420};

  t[8] = Entry(F::Rgb, M::None, true, 8);
  t[9] = Entry(F::Grey, M::None, false, 8);
  t[10] = Entry(F::Uyvy, M::Bt601, false, 8);
  t[11] = Entry(F::Yuyv, M::Bt601, false, 8);
  // Follows the order of planar5, so 4:4:4 lands on 13 and 4:1:0 on 17.
  for (int i = 0; i < 5; ++i) t[13 + i] = Entry(planar5[i], M::Bt601, false, 8);
  t[22] = Entry(F::Uyvy, M::Bt709, false, 8);
  t[24] = Entry(F::Grey, M::None, true, 8);
  t[25] = Entry(F::Yuyv, M::Bt709, false, 8);
  for (int i = 0; i < 5; ++i) t[26 + i] = Entry(planar5[i], M::Bt709, false, 8);
  t[31] = Entry(F::Uyvy, M::Bt601, true, 8);
  t[32] = Entry(F::Yuyv, M::Bt601, true, 8);
  for (int i = 0; i < 3; ++i) t[33 + i] = Entry(planar3[i], M::Bt601, true, 8);
  t[36] = Entry(F::Planar411, M::Bt601, false, 8);
  t[37] = Entry(F::Planar410, M::Bt601, false, 8);
  t[38] = Entry(F::Uyvy, M::Bt709, true, 8);
  t[39] = Entry(F::Yuyv, M::Bt709, true, 8);
  for (int i = 0; i < 3; ++i) t[40 + i] = Entry(planar3[i], M::Bt709, true, 8);
  t[43] = Entry(F::Planar411, M::Bt709, false, 8);
  t[44] = Entry(F::Planar410, M::Bt709, false, 8);
  // Interlaced 4:2:0: three groups of four, each BT.601 lim/full then BT.709 lim/full.
  for (int group = 0; group < 3; ++group) {
    const uint8_t layout = static_cast<uint8_t>(2 + group);
    // Group 1, for example, has layout 3 and base 49 and fills 49 to 52; the last group ends at
    // 56, just before the 16-bit codes.
    const int base = 45 + 4 * group;
    t[base + 0] = Entry(F::Planar420, M::Bt601, false, 8, layout);
    t[base + 1] = Entry(F::Planar420, M::Bt601, true, 8, layout);
    t[base + 2] = Entry(F::Planar420, M::Bt709, false, 8, layout);
    t[base + 3] = Entry(F::Planar420, M::Bt709, true, 8, layout);
  }
  t[57] = Entry(F::Rgb, M::None, true, 16);
  for (int i = 0; i < 3; ++i) t[58 + i] = Entry(planar3[i], M::None, false, 16);
  t[61] = Entry(F::Grey, M::None, false, 16);
  // These are listed although their family is Other, so FormatSet::Where offers them to its
  // predicate, while the gaps in the table are skipped.
  for (int code : {21, 63, 64, 65, 66, 68, 69}) t[code] = Entry(F::Other, M::None, false, 10);
  for (int code : {62, 70, 71}) t[code] = Entry(F::Other, M::None, false, 16);
  for (int i = 0; i < 3; ++i) t[72 + i] = Entry(planar3[i], M::None, false, 8, 1, true);
  for (int i = 0; i < 3; ++i) t[75 + i] = Entry(planar3[i], M::None, false, 16, 1, true);
  t[78] = Entry(F::Yuyv, M::None, false, 16);
  t[80] = Entry(F::PlanarRgb, M::None, true, 8);
  t[81] = Entry(F::PlanarRgb, M::None, true, 8);
  t[82] = Entry(F::PlanarRgb, M::None, true, 32);
  t[83] = Entry(F::PlanarRgb, M::None, true, 8, 1, true);
  t[84] = Entry(F::PlanarRgb, M::None, true, 8, 1, true);
  t[85] = Entry(F::PlanarRgb, M::None, true, 32, 1, true);
  return t;
}

constexpr auto kTable = BuildTable();

}  // namespace

PixelFormatInfo DescribePixelFormat(HostPixelFormat code) {
  // Also catches the -1 of a failed FormatCode and the accelerated codes from 0x10001 up.
  if (code < 0 || code >= kTableSize) return kUnknown;
  return kTable[static_cast<size_t>(code)];
}

FormatFamily GetFormatFamily(HostPixelFormat code) { return DescribePixelFormat(code).family; }
ImageMatrix GetFormatMatrix(HostPixelFormat code) { return DescribePixelFormat(code).matrix; }
bool IsFullRangeFormat(HostPixelFormat code) { return DescribePixelFormat(code).fullRange; }

// Reads through frame.layout, which must be set.
InterlaceLayout GetInterlaceLayout(const HostFrame& frame) {
  return DescribePixelFormat(frame.layout->format).interlace;
}

HostPixelFormat FormatCode(FormatFamily family, ImageMatrix matrix, bool fullRange, uint8_t bitDepth,
                           InterlaceLayout interlace, bool alpha) {
  // Several codes share an Other description, such as 21 and 63, so there is no single code to
  // return.
  if (family == FormatFamily::Other) return -1;
  // The ascending scan is what makes the lowest code win: limited BT.601 4:1:1 at 8 bits gives 16,
  // not 36.
  for (HostPixelFormat code = 0; code < kTableSize; ++code) {
    const PixelFormatInfo& e = kTable[static_cast<size_t>(code)];
    if (e.listed && e.family == family && e.matrix == matrix && e.fullRange == fullRange &&
        e.bitDepth == bitDepth && e.interlace == interlace && e.alpha == alpha)
      return code;
  }
  return -1;
}

// Code 50 is full-range BT.601 4:2:0 with layout 3, so the search with layout 1 returns 35. Every
// interlaced entry in the table has such a progressive partner.
HostPixelFormat ProgressiveFormat(HostPixelFormat code) {
  const PixelFormatInfo f = DescribePixelFormat(code);
  if (f.interlace == kProgressive) return code;
  return FormatCode(f.family, f.matrix, f.fullRange, f.bitDepth, kProgressive, f.alpha);
}

// Codes 0 to 127 become bits: 72 is bit 8 of word 1. Others, negative ones included, go to a list
// of eight, where the Contains test keeps a repeat from using a second slot; a ninth distinct one
// aborts the process.
FormatSet& FormatSet::Add(HostPixelFormat code) {
  if (code >= 0 && code < kBits) {
    bits_[code / 64] |= uint64_t{1} << (code % 64);
  } else if (!Contains(code)) {
    // A handful of codes outside the table's range (the accelerated ones).
    if (otherCount_ == kMaxOthers) std::abort();
    others_[otherCount_++] = code;
  }
  return *this;
}

// Adds nothing when last is below first. Codes of the span outside 0 to 127 each take one of the
// eight list slots.
FormatSet& FormatSet::AddSpan(HostPixelFormat first, HostPixelFormat last) {
  for (HostPixelFormat code = first; code <= last; ++code) Add(code);
  return *this;
}

FormatSet FormatSet::operator|(const FormatSet& other) const {
  FormatSet set = *this;
  for (int i = 0; i < kBits / 64; ++i) set.bits_[i] |= other.bits_[i];
  // Going through Add keeps a code held by both sets single and applies the limit of eight to the
  // union.
  for (int i = 0; i < other.otherCount_; ++i) set.Add(other.others_[i]);
  return set;
}

bool FormatSet::Contains(HostPixelFormat code) const {
  if (code >= 0 && code < kBits) return (bits_[code / 64] >> (code % 64)) & 1;
  return std::find(others_, others_ + otherCount_, code) != others_ + otherCount_;
}

std::vector<HostPixelFormat> FormatSet::Codes() const {
  std::vector<HostPixelFormat> codes;
  for (HostPixelFormat code = 0; code < kBits; ++code)
    if (Contains(code)) codes.push_back(code);
  codes.insert(codes.end(), others_, others_ + otherCount_);
  // The list keeps insertion order, and a negative code in it belongs before the bit codes.
  std::sort(codes.begin(), codes.end());
  return codes;
}

namespace Formats {

const FormatSet& FieldFormats() {
  // A function-local static is built once, on the first call, even when threads race for it;
  // callers share the one object by reference.
  static const FormatSet set = FormatSet::Where([](const PixelFormatInfo& f) { return FieldLayout(f) && !f.alpha; });
  return set;
}

const FormatSet& FieldFormats8() {
  // Filtered from FieldFormats, so a change to that set carries over to this one.
  static const FormatSet set = FieldFormats().Keep(EightBit);
  return set;
}

const FormatSet& PackedFormats8() {
  // No alpha test is needed, because no packed entry in the table has alpha. The 16-bit 4:2:2 code
  // 78 drops out by its depth.
  static const FormatSet set = FormatSet::Where([](const PixelFormatInfo& f) { return Packed(f) && EightBit(f); });
  return set;
}

const FormatSet& Planar420Formats() {
  // The alpha test removes 74 and 77, the 4:2:0 codes with alpha.
  static const FormatSet set =
      FormatSet::Where([](const PixelFormatInfo& f) { return f.family == FormatFamily::Planar420 && !f.alpha; });
  return set;
}

}  // namespace Formats

namespace {

using L = RowLayout;
constexpr const char* kEvenHeight = "Vertical size must be multiple of 2!";

// Indexed by FormatFamily.
constexpr FamilyRow kFamilies[] = {
    {F::Other, 0, 0, 0, L::Rgb, 0, 2, kEvenHeight},
    {F::Rgb, 1, 0, 0, L::Rgb, 0, 2, kEvenHeight},
    {F::Yuyv, 1, 1, 0, L::Packed422, 0, 2, kEvenHeight},
    {F::Uyvy, 1, 1, 0, L::Packed422, 1, 2, kEvenHeight},
    {F::Planar444, 3, 0, 0, L::Plane, 0, 2, kEvenHeight},
    {F::Planar422, 3, 1, 0, L::Plane, 0, 2, kEvenHeight},
    {F::Planar420, 3, 1, 1, L::Plane, 0, 4, "Vertical size must be multiple of 4 for 4:2:0!"},
    {F::Planar411, 3, 2, 0, L::Plane, 0, 2, kEvenHeight},
    {F::Planar410, 3, 2, 2, L::Plane, 0, 8, "Vertical size must be multiple of 8 for 4:1:0!"},
    {F::Grey, 1, 0, 0, L::Plane, 0, 2, kEvenHeight},
    {F::PlanarRgb, 3, 0, 0, L::Plane, 0, 2, kEvenHeight},
};
// Checks only the number of rows. Their order matters as well, since RowOf indexes by the family's
// value and does not compare the family field.
static_assert(std::size(kFamilies) == static_cast<size_t>(F::PlanarRgb) + 1);

}  // namespace

// A value past the last family gets the Other row, which has no planes, so the reference is valid
// for any input.
const FamilyRow& RowOf(FormatFamily family) {
  const auto i = static_cast<size_t>(family);
  return i < std::size(kFamilies) ? kFamilies[i] : kFamilies[0];
}

// A 4:2:0 height of 1082 leaves 2 over a step of 4 and returns the message; 1080 returns null.
const char* FieldHeightError(FormatFamily family, int32_t height) {
  const FamilyRow& row = RowOf(family);
  return height % row.heightStep != 0 ? row.heightMessage : nullptr;
}
