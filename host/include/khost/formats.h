// Pixel-format codes as files name them: Y4M colour tags, ffmpeg's raw pix_fmt
// names, and readable names for messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace khost
