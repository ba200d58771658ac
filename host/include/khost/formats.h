// Pixel-format codes as files name them: Y4M colour tags, ffmpeg's raw pix_fmt
// names, and readable names for messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace khost {

// A format code and the significant bits of its samples (a 10-bit stream is
// carried in a 16-bit code).
struct ClipFormat {
  int32_t code = 0;
  int depth = 8;
};

// Which of a format's colour variants to choose.
struct ColourChoice {
  bool bt709 = false;
  bool fullRange = false;
  bool interlaced = false;  // 8-bit 4:2:0 in the host's interlaced 4:2:0 codes
};

// "15 (YUV 4:2:0 planar, BT.601, limited)".
std::string FormatName(int32_t code);

// A Y4M colour tag's value ("420jpeg", "422", "444p10", "mono" ...; empty means
// 4:2:0) as a format code; nullopt for a tag this host cannot carry.
std::optional<ClipFormat> Y4mFormat(std::string_view colour, const ColourChoice& choice);
// The Y4M colour tag value for a code, or nullopt when the code has no Y4M form.
std::optional<std::string> Y4mColour(const ClipFormat& format);

// An ffmpeg pix_fmt name as a format code.
std::optional<ClipFormat> RawFormat(std::string_view pixFmt, const ColourChoice& choice);
// The ffmpeg pix_fmt name of a code, or nullopt.
std::optional<std::string> RawFormatName(const ClipFormat& format);
// The pix_fmt names RawFormat knows, for messages.
std::string RawFormatNames();

bool IsFullRangeCode(int32_t code);
bool IsBt709Code(int32_t code);
// Whether a YUV or grey code names its range: nullopt for RGB and the 16-bit codes.
std::optional<bool> CodeRange(int32_t code);
// Bits of a sample's container: 8, 16 or 32.
int CodeDepth(int32_t code);

// The interlaced 4:2:0 codes (45 to 56), and the progressive 4:2:0 code of the
// same matrix and range (any other code as it is).
bool IsInterlacedCode(int32_t code);
int32_t ProgressiveCode(int32_t code);
// The interlaced code of progressive 4:2:0 `code` in the group of `like` (an
// interlaced code); nullopt when `code` has none.
std::optional<int32_t> InterlacedCode(int32_t code, int32_t like);

// The formats of `codes` as the runner's users name them: the --raw pix_fmt
// names whose code under `choice` is among them, and the Y4M colour tags.
struct FormatNames {
  std::vector<std::string> raw;
  std::vector<std::string> y4m;  // "C420jpeg" ...
};
FormatNames NamesOf(const std::vector<int32_t>& codes, const ColourChoice& choice);

// Text with control characters escaped (\r, \0, \xNN) for a message.
std::string Printable(std::string_view text);

}  // namespace khost
