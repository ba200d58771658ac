// YUV4MPEG2 stream headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace khost {

// The frames the host reads, and the largest it lays out for a filter: what
// it could not read back it could not be handed either.
inline constexpr int32_t kMaxFrameSide = 32768;
inline constexpr uint64_t kMaxFrameBytes = uint64_t{8} << 30;  // of samples, as raw video packs them

struct Y4mHeader {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t rateNumerator = 25;
  uint32_t rateDenominator = 1;
  std::string colour;               // value of the C tag; empty when absent (4:2:0)
  std::optional<bool> fullRange;    // from XCOLORRANGE=FULL or LIMITED
  char interlacing = 0;             // the I tag's letter ('p', 't', 'b', 'm', '?'); 0 when absent
  std::vector<std::string> tokens;  // every tag as written, in order, W H F C included
};

// Parses a stream header line without its newline; throws std::runtime_error
// with a message naming what is wrong.
Y4mHeader ParseY4mHeader(std::string_view line);

// The header line (with its newline) for a stream of the given size, rate and
// colour tag, keeping every other tag of `original` in its place; where the
// colour tag changes, an XYSCSS tag follows it.
// An `interlacing` letter replaces the I tag (or adds one); 0 keeps the original's.
std::string WriteY4mHeader(const Y4mHeader& original, int32_t width, int32_t height, uint32_t rateNumerator,
                           uint32_t rateDenominator, const std::string& colour, std::optional<bool> fullRange,
                           char interlacing = 0);

// Whether frames of this I tag letter are interlaced: top or bottom field
// first, or mixed.
inline bool InterlacedTag(char interlacing) { return interlacing == 't' || interlacing == 'b' || interlacing == 'm'; }

// Text for a message, with CR, NUL and the other control bytes written as
// \r, \0 and \xNN.
std::string Printable(std::string_view text);

// Parses "N" or "N/D" (or "N:D") as a positive rate.
bool ParseRate(std::string_view text, uint32_t& numerator, uint32_t& denominator);

}  // namespace khost
