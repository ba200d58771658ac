/*
 * Maps numeric pixel-format codes to their sample layout, colour matrix and range, and translates
 * between those codes and the names used by Y4M headers and raw video. Names resolve through
 * Lookup, which finds the row and lets CodeFor pick the code that suits the caller's matrix, range
 * and interlacing. Codes go back to names through Find and NameOf. A code does not tell 10-bit
 * samples from 16-bit ones, so the depth travels beside it in ClipFormat. The tables are constant
 * and searched from the top, so the order of their rows decides which of several matches is
 * returned.
 */
#include "khost/formats.h"

#include <algorithm>

namespace khost {
namespace {

// Yuyv16 (code 78) keeps the order of Yuyv in 16-bit words: Y0, Cb, Y1, Cr.
enum class Layout {
  Rgb32, Rgb64, Grey, Grey16, Uyvy, Yuyv, Yuyv16,
  P444, P422, P420, P411, P410, P444w, P422w, P420w,
  A444, A422, A420, A444w, A422w, A420w,
  // The planar RGB layouts must stay last: CodeRange takes every layout from PlanarRgb onwards for
  // RGB, so a YUV layout added after them would lose its range.
  I420a, I420b, I420c, PlanarRgb, PlanarRgbF, PlanarRgbA, PlanarRgbAF,
};

// Matrix 0 and range 0 where the code carries none.
struct Code {
  int32_t code;
  Layout layout;
  int matrix;  // 601, 709 or 0
  int range;   // 1 limited, 2 full, 0 none
};

// One row per code, since Find stops at the first. Where rows share layout, matrix and range, as
// 80 and 81 do, CodeFor can only return the earlier one.
constexpr Code kCodes[] = {
    {8, Layout::Rgb32, 0, 2},      {57, Layout::Rgb64, 0, 2},     {9, Layout::Grey, 0, 1},
    {24, Layout::Grey, 0, 2},      {61, Layout::Grey16, 0, 0},    {10, Layout::Uyvy, 601, 1},
    {22, Layout::Uyvy, 709, 1},    {31, Layout::Uyvy, 601, 2},    {38, Layout::Uyvy, 709, 2},
    {11, Layout::Yuyv, 601, 1},    {25, Layout::Yuyv, 709, 1},    {32, Layout::Yuyv, 601, 2},
    {39, Layout::Yuyv, 709, 2},    {78, Layout::Yuyv16, 0, 0},    {13, Layout::P444, 601, 1},
    {14, Layout::P422, 601, 1},    {15, Layout::P420, 601, 1},    {16, Layout::P411, 601, 1},
    {17, Layout::P410, 601, 1},    {26, Layout::P444, 709, 1},    {27, Layout::P422, 709, 1},
    {28, Layout::P420, 709, 1},    {29, Layout::P411, 709, 1},    {30, Layout::P410, 709, 1},
    {33, Layout::P444, 601, 2},    {34, Layout::P422, 601, 2},    {35, Layout::P420, 601, 2},
    {36, Layout::P411, 601, 2},    {37, Layout::P410, 601, 2},    {40, Layout::P444, 709, 2},
    {41, Layout::P422, 709, 2},    {42, Layout::P420, 709, 2},    {43, Layout::P411, 709, 2},
    {44, Layout::P410, 709, 2},    {45, Layout::I420a, 601, 1},   {46, Layout::I420a, 601, 2},
    {47, Layout::I420a, 709, 1},   {48, Layout::I420a, 709, 2},   {49, Layout::I420b, 601, 1},
    {50, Layout::I420b, 601, 2},   {51, Layout::I420b, 709, 1},   {52, Layout::I420b, 709, 2},
    {53, Layout::I420c, 601, 1},   {54, Layout::I420c, 601, 2},   {55, Layout::I420c, 709, 1},
    {56, Layout::I420c, 709, 2},   {58, Layout::P444w, 0, 0},     {59, Layout::P422w, 0, 0},
    {60, Layout::P420w, 0, 0},     {72, Layout::A444, 0, 0},      {73, Layout::A422, 0, 0},
    {74, Layout::A420, 0, 0},      {75, Layout::A444w, 0, 0},     {76, Layout::A422w, 0, 0},
    {77, Layout::A420w, 0, 0},     {80, Layout::PlanarRgb, 0, 2}, {81, Layout::PlanarRgb, 0, 2},
    {82, Layout::PlanarRgbF, 0, 2}, {83, Layout::PlanarRgbA, 0, 2}, {84, Layout::PlanarRgbA, 0, 2},
    {85, Layout::PlanarRgbAF, 0, 2},
};

// The pointer is into the constant table, so it stays valid; null means the code is not listed,
// which callers must check.
const Code* Find(int32_t code) {
  for (const Code& c : kCodes)
    if (c.code == code) return &c;
  return nullptr;
}

const char* LayoutName(Layout l) {
  switch (l) {
    case Layout::Rgb32: return "RGB32 (BGRA)";
    case Layout::Rgb64: return "RGB64 (BGRA, 16-bit)";
    case Layout::Grey: return "grey";
    case Layout::Grey16: return "grey, 16-bit";
    case Layout::Uyvy: return "UYVY";
    case Layout::Yuyv: return "YUYV";
    case Layout::Yuyv16: return "YUYV, 16-bit";
    case Layout::P444: return "YUV 4:4:4 planar";
    case Layout::P422: return "YUV 4:2:2 planar";
    case Layout::P420: return "YUV 4:2:0 planar";
    case Layout::P411: return "YUV 4:1:1 planar";
    case Layout::P410: return "YUV 4:1:0 planar";
    case Layout::P444w: return "YUV 4:4:4 planar, 16-bit";
    case Layout::P422w: return "YUV 4:2:2 planar, 16-bit";
    case Layout::P420w: return "YUV 4:2:0 planar, 16-bit";
    case Layout::A444: return "YUVA 4:4:4 planar";
    case Layout::A422: return "YUVA 4:2:2 planar";
    case Layout::A420: return "YUVA 4:2:0 planar";
    case Layout::A444w: return "YUVA 4:4:4 planar, 16-bit";
    case Layout::A422w: return "YUVA 4:2:2 planar, 16-bit";
    case Layout::A420w: return "YUVA 4:2:0 planar, 16-bit";
    case Layout::I420a: return "YUV 4:2:0 planar, interlaced layout 2";
    case Layout::I420b: return "YUV 4:2:0 planar, interlaced layout 3";
    case Layout::I420c: return "YUV 4:2:0 planar, interlaced layout 4";
    case Layout::PlanarRgb: return "RGB planar";
    case Layout::PlanarRgbF: return "RGB planar, float";
    case Layout::PlanarRgbA: return "RGBA planar";
    case Layout::PlanarRgbAF: return "RGBA planar, float";
  }
  // The switch names each layout, so only a value outside the enum gets here.
  return "?";
}

// Interlaced 4:2:0 has the samples of progressive 4:2:0: the same names.
Layout SamplingOf(Layout l) { return l == Layout::I420a || l == Layout::I420b || l == Layout::I420c ? Layout::P420 : l; }

// Picks the code of a layout that fits the wanted matrix and range: Uyvy with BT.709 and full
// range gives 38, Grey with limited range gives 9. A 0 in the table fits either choice, so P420w
// gives 60 whatever was asked.
std::optional<int32_t> CodeFor(Layout layout, const ColourChoice& choice) {
  // Only 8-bit 4:2:0 has interlaced codes here; other layouts ignore the flag. Of the three
  // interlaced layouts I420a is the one chosen, so 4:2:0 in BT.601 limited becomes 45 instead of
  // 15.
  if (choice.interlaced && layout == Layout::P420) layout = Layout::I420a;
  const int matrix = choice.bt709 ? 709 : 601;
  const int range = choice.fullRange ? 2 : 1;
  for (const Code& c : kCodes) {
    if (c.layout != layout) continue;
    if ((c.matrix == 0 || c.matrix == matrix) && (c.range == 0 || c.range == range)) return c.code;
  }
  // RGB carries no matrix and is always full range.
  for (const Code& c : kCodes)
    if (c.layout == layout) return c.code;
  // Reached only by a layout without a row in kCodes.
  return std::nullopt;
}

struct Named {
  const char* name;
  Layout layout;
  // Significant bits per sample as the name states them: yuv420p10le and yuv420p16le share code 60
  // and differ only here.
  int depth;
  bool full;  // the name itself says full range
};

// Y4M colour tags, first of each layout and depth is the one written.
constexpr Named kY4m[] = {
    {"420jpeg", Layout::P420, 8, false},  {"420mpeg2", Layout::P420, 8, false}, {"420paldv", Layout::P420, 8, false},
    {"420", Layout::P420, 8, false},      {"422", Layout::P422, 8, false},      {"444", Layout::P444, 8, false},
    {"411", Layout::P411, 8, false},      {"mono", Layout::Grey, 8, false},     {"420p16", Layout::P420w, 16, false},
    {"422p16", Layout::P422w, 16, false}, {"444p16", Layout::P444w, 16, false}, {"mono16", Layout::Grey16, 16, false},
    {"420p9", Layout::P420w, 9, false},   {"422p9", Layout::P422w, 9, false},   {"444p9", Layout::P444w, 9, false},
    {"420p10", Layout::P420w, 10, false}, {"422p10", Layout::P422w, 10, false}, {"444p10", Layout::P444w, 10, false},
    {"420p12", Layout::P420w, 12, false}, {"422p12", Layout::P422w, 12, false}, {"444p12", Layout::P444w, 12, false},
    {"420p14", Layout::P420w, 14, false}, {"422p14", Layout::P422w, 14, false}, {"444p14", Layout::P444w, 14, false},
    {"mono9", Layout::Grey16, 9, false},  {"mono10", Layout::Grey16, 10, false}, {"mono12", Layout::Grey16, 12, false},
};

// In each deep layout the 16-bit name comes before the shallower ones, because NameOf falls back
// to the first deep row it meets.
constexpr Named kRaw[] = {
    {"bgra", Layout::Rgb32, 8, false},          {"bgra64le", Layout::Rgb64, 16, false},
    {"gray", Layout::Grey, 8, false},           {"gray16le", Layout::Grey16, 16, false},
    {"gray10le", Layout::Grey16, 10, false},    {"gray12le", Layout::Grey16, 12, false},
    {"uyvy422", Layout::Uyvy, 8, false},        {"yuyv422", Layout::Yuyv, 8, false},
    {"yuv444p", Layout::P444, 8, false},        {"yuv422p", Layout::P422, 8, false},
    {"yuv420p", Layout::P420, 8, false},        {"yuv411p", Layout::P411, 8, false},
    {"yuv410p", Layout::P410, 8, false},        {"yuvj444p", Layout::P444, 8, true},
    {"yuvj422p", Layout::P422, 8, true},        {"yuvj420p", Layout::P420, 8, true},
    {"yuvj411p", Layout::P411, 8, true},        {"yuv444p16le", Layout::P444w, 16, false},
    {"yuv422p16le", Layout::P422w, 16, false},  {"yuv420p16le", Layout::P420w, 16, false},
    {"yuv444p10le", Layout::P444w, 10, false},  {"yuv422p10le", Layout::P422w, 10, false},
    {"yuv420p10le", Layout::P420w, 10, false},  {"yuv444p12le", Layout::P444w, 12, false},
    {"yuv422p12le", Layout::P422w, 12, false},  {"yuv420p12le", Layout::P420w, 12, false},
    {"yuva444p", Layout::A444, 8, false},       {"yuva422p", Layout::A422, 8, false},
    {"yuva420p", Layout::A420, 8, false},       {"yuva444p16le", Layout::A444w, 16, false},
    {"yuva422p16le", Layout::A422w, 16, false}, {"yuva420p16le", Layout::A420w, 16, false},
};

// The first row of that exact name wins. `choice` is taken by value, so the change made for a
// full-range name does not reach the caller.
template <size_t N>
std::optional<ClipFormat> Lookup(const Named (&table)[N], std::string_view name, ColourChoice choice) {
  for (const Named& n : table) {
    if (name != n.name) continue;
    // The name outranks the caller's range: yuvj420p with BT.709 and limited range asked for still
    // gives 42, not 28.
    if (n.full) choice.fullRange = true;
    const std::optional<int32_t> code = CodeFor(n.layout, choice);
    if (!code) return std::nullopt;
    return ClipFormat{*code, n.depth};
  }
  return std::nullopt;
}

// The reverse of Lookup: an exact depth wins, otherwise the first name on the same side of 8 bits.
// Code 60 at depth 14 has no raw name of its own and becomes yuv420p16le; code 60 at depth 8 gets
// no name, as its layout has only deep rows.
template <size_t N>
std::optional<std::string> NameOf(const Named (&table)[N], const ClipFormat& format) {
  const Code* c = Find(format.code);
  if (c == nullptr) return std::nullopt;
  const bool wide = format.depth > 8;
  const Named* fallback = nullptr;
  for (const Named& n : table) {
    // Full-range names are passed over, since matrix and range are not compared here;
    // RawFormatName deals with them first.
    if (n.layout != SamplingOf(c->layout) || n.full) continue;
    if (n.depth == format.depth) return n.name;
    if (fallback == nullptr && (n.depth > 8) == wide) fallback = &n;
  }
  if (fallback) return fallback->name;
  return std::nullopt;
}

}  // namespace

// Code 38 reads "38 (UYVY, BT.709, full range)". For RGB the range is left out, as it is the same
// for all its codes; grey has no matrix, so its full-range code 24 needs the separate test below
// to differ from 9.
std::string FormatName(int32_t code) {
  const Code* c = Find(code);
  std::string text = std::to_string(code);
  if (c == nullptr) return text + " (unknown)";
  text += " (";
  text += LayoutName(c->layout);
  if (c->matrix == 601) text += ", BT.601";
  if (c->matrix == 709) text += ", BT.709";
  if (c->range == 1 && c->matrix != 0) text += ", limited";
  if (c->range == 2 && c->matrix != 0) text += ", full range";
  if (c->range == 2 && c->layout == Layout::Grey) text += ", full range";
  return text + ")";
}

// A header without a colour tag counts as 420jpeg, so with BT.601, limited range and no
// interlacing it gives code 15.
std::optional<ClipFormat> Y4mFormat(std::string_view colour, const ColourChoice& choice) {
  return Lookup(kY4m, colour.empty() ? std::string_view("420jpeg") : colour, choice);
}

std::optional<std::string> Y4mColour(const ClipFormat& format) { return NameOf(kY4m, format); }

std::optional<ClipFormat> RawFormat(std::string_view pixFmt, const ColourChoice& choice) {
  // The name as given goes first, so the suffix is tried only on names the table lacks: gray10 is
  // found as gray10le.
  if (std::optional<ClipFormat> f = Lookup(kRaw, pixFmt, choice)) return f;
  // ffmpeg takes a deep format's name without its byte order as the native one (bgra64).
  return Lookup(kRaw, std::string(pixFmt) + "le", choice);
}

std::optional<std::string> RawFormatName(const ClipFormat& format) {
  const Code* c = Find(format.code);
  if (c != nullptr && c->range == 2 && c->matrix != 0) {
    // Full-range planar 8-bit has its own ffmpeg names.
    for (const Named& n : kRaw)
      if (n.full && n.layout == SamplingOf(c->layout)) return n.name;
  }
  // Also the way out for full-range layouts without a name of their own: code 37 becomes yuv410p,
  // which no longer tells the range.
  return NameOf(kRaw, format);
}

std::string RawFormatNames() {
  std::string names;
  for (const Named& n : kRaw) {
    if (!names.empty()) names += ", ";
    names += n.name;
  }
  return names;
}

// True for the RGB codes too, unlike CodeRange, which gives them no answer; an unknown code counts
// as not full.
bool IsFullRangeCode(int32_t code) {
  const Code* c = Find(code);
  return c != nullptr && c->range == 2;
}

// Answers only where limited or full is a real choice, so YUV and 8-bit grey codes with a known
// range: 9 gives false, 24 gives true. Empty for RGB, for codes without a range and for unknown
// ones.
std::optional<bool> CodeRange(int32_t code) {
  const Code* c = Find(code);
  if (c == nullptr || c->range == 0 || c->layout == Layout::Rgb32 || c->layout == Layout::Rgb64) return std::nullopt;
  if (c->layout >= Layout::PlanarRgb) return std::nullopt;
  return c->range == 2;
}

// The width of the stored sample, not its significant bits: code 60 gives 16 even when the clip
// holds 10-bit video. Unknown codes count as 8.
int CodeDepth(int32_t code) {
  const Code* c = Find(code);
  if (c == nullptr) return 8;
  switch (c->layout) {
    case Layout::Rgb64: case Layout::Grey16: case Layout::Yuyv16: case Layout::P444w: case Layout::P422w:
    case Layout::P420w: case Layout::A444w: case Layout::A422w: case Layout::A420w:
      return 16;
    case Layout::PlanarRgbF: case Layout::PlanarRgbAF:
      return 32;
    default:
      return 8;
  }
}

// These bounds must match the I420a, I420b and I420c rows of kCodes, which fill 45 to 56 without a
// gap.
bool IsInterlacedCode(int32_t code) { return code >= 45 && code <= 56; }

int32_t ProgressiveCode(int32_t code) {
  const Code* c = Find(code);
  if (c == nullptr || !IsInterlacedCode(code)) return code;
  // Matrix and range are kept, so 51 becomes 28. The dereference relies on kCodes having P420
  // rows, which CodeFor then finds.
  return *CodeFor(Layout::P420, ColourChoice{c->matrix == 709, c->range == 2});
}

// Takes the interlaced layout from `like` but matrix and range from `code`: 42 with 49 gives 52,
// not 49. Empty unless `code` is progressive 8-bit 4:2:0 and `like` is interlaced.
std::optional<int32_t> InterlacedCode(int32_t code, int32_t like) {
  const Code* c = Find(code);
  const Code* group = Find(like);
  if (c == nullptr || group == nullptr || c->layout != Layout::P420 || !IsInterlacedCode(like)) return std::nullopt;
  for (const Code& i : kCodes)
    if (i.layout == group->layout && i.matrix == c->matrix && i.range == c->range) return i.code;
  return std::nullopt;
}

// Lists the names that would resolve to one of `codes` under this `choice`, so the same codes can
// give different lists. With 35 alone and BT.601 limited, yuvj420p is listed and yuv420p is not,
// because the latter resolves to 15.
FormatNames NamesOf(const std::vector<int32_t>& codes, const ColourChoice& choice) {
  // Looks the row up in a table of its own, which applies the same rules as a name given by a
  // user.
  const auto taken = [&](const Named& n) {
    const std::optional<ClipFormat> f = Lookup<1>({n}, n.name, choice);
    return f && std::find(codes.begin(), codes.end(), f->code) != codes.end();
  };
  FormatNames names;
  for (const Named& n : kRaw)
    if (taken(n)) names.raw.emplace_back(n.name);
  for (const Named& n : kY4m)
    if (taken(n)) names.y4m.push_back(std::string("C") + n.name);
  return names;
}

bool IsBt709Code(int32_t code) {
  const Code* c = Find(code);
  return c != nullptr && c->matrix == 709;
}

}  // namespace khost
