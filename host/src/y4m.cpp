/*
 * Reads the header line of a Y4M stream into a struct and writes such a line back with changed
 * size, rate, colour, range or interlacing. Parsing keeps each tag as it was read, next to the
 * decoded fields, and writing walks those kept tags in their order, so tags this code does not
 * know pass through unchanged. Malformed values end in an exception whose text has control
 * characters escaped.
 */
#include "khost/y4m.h"

#include <charconv>
#include <stdexcept>

namespace khost {
namespace {

constexpr std::string_view kSignature = "YUV4MPEG2";

// The whole text must be the number: empty text, a leading '+' or trailing characters fail. For
// unsigned types a minus sign fails too.
template <class T>
bool Number(std::string_view text, T& out) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

// The numerator may already be written when the denominator fails, so the outputs count only if
// this returns true.
bool Ratio(std::string_view text, char separator, uint32_t& numerator, uint32_t& denominator) {
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  return Number(text.substr(0, at), numerator) && Number(text.substr(at + 1), denominator);
}

// Changes ASCII letters only, whatever the locale.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

[[noreturn]] void Bad(const std::string& what) { throw std::runtime_error("bad Y4M header: " + what); }

std::string Quoted(std::string_view value) {
  std::string q(1, '\'');
  q += Printable(value);
  q += '\'';
  return q;
}

}  // namespace

// Makes control bytes visible so that a message stays on one line: a newline becomes \x0a. Bytes
// from 0x80 up pass through, which leaves UTF-8 text readable.
std::string Printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b == '\r') {
      out += "\\r";
    } else if (b == 0) {
      out += "\\0";
    } else if (b < 0x20 || b == 0x7f) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

// Takes "25" as 25/1 and "30000/1001" or "30000:1001" as a ratio. The outputs are written only on
// success, so a caller's defaults survive a bad rate.
bool ParseRate(std::string_view text, uint32_t& numerator, uint32_t& denominator) {
  uint32_t n = 0, d = 1;
  if (text.find_first_of("/:") != std::string_view::npos) {
    if (!Ratio(text, text[text.find_first_of("/:")], n, d)) return false;
  } else if (!Number(text, n)) {
    return false;
  }
  if (n == 0 || d == 0) return false;
  numerator = n;
  denominator = d;
  return true;
}

Y4mHeader ParseY4mHeader(std::string_view line) {
  // The signature must be followed by a space or the end, so a longer word that merely starts with
  // it is refused.
  if (line.substr(0, kSignature.size()) != kSignature ||
      (line.size() > kSignature.size() && line[kSignature.size()] != ' '))
    throw std::runtime_error("not a Y4M stream (no YUV4MPEG2 signature)");
  Y4mHeader h;
  bool haveW = false, haveH = false;
  size_t at = kSignature.size();
  while (at < line.size()) {
    // at stands on a space at the top of each round. In "YUV4MPEG2 W640 H480" it goes from 9 to
    // 10, the token ends at 14, and the next round starts there. Doubled spaces give empty tokens,
    // which are skipped.
    ++at;  // the space before the tag
    const size_t end = std::min(line.find(' ', at), line.size());
    const std::string_view token = line.substr(at, end - at);
    at = end;
    if (token.empty()) continue;
    // Kept before decoding so that WriteY4mHeader can repeat it. If a tag occurs twice, the later
    // value wins in the decoded fields.
    h.tokens.emplace_back(token);
    const std::string_view value = token.substr(1);
    switch (token[0]) {
      case 'W':
        if (!Number(value, h.width) || h.width < 1 || h.width > kMaxFrameSide)
          Bad("width " + Quoted(value) + " (1 to 32768)");
        haveW = true;
        break;
      case 'H':
        if (!Number(value, h.height) || h.height < 1 || h.height > kMaxFrameSide)
          Bad("height " + Quoted(value) + " (1 to 32768)");
        haveH = true;
        break;
      case 'F':
        if (!Ratio(value, ':', h.rateNumerator, h.rateDenominator) || h.rateNumerator == 0 ||
            h.rateDenominator == 0)
          Bad("frame rate " + Quoted(value));
        break;
      case 'C':
        h.colour = value;
        break;
      case 'I':
        // Anything but a single character is recorded as '?'.
        h.interlacing = value.size() == 1 ? value[0] : '?';
        break;
      case 'X':
        if (value == "COLORRANGE=FULL") h.fullRange = true;
        if (value == "COLORRANGE=LIMITED") h.fullRange = false;
        break;
      default:
        break;
    }
  }
  if (!haveW || !haveH) Bad("no frame size (W and H tags)");
  return h;
}

std::string WriteY4mHeader(const Y4mHeader& original, int32_t width, int32_t height, uint32_t rateNumerator,
                           uint32_t rateDenominator, const std::string& colour, std::optional<bool> fullRange,
                           char interlacing) {
  std::string line(kSignature);
  bool wroteColour = false, wroteRange = false, wroteRate = false, wroteInterlacing = false;
  auto add = [&line](const std::string& token) {
    line += ' ';
    line += token;
  };
  const std::string rangeTag = fullRange ? (*fullRange ? "XCOLORRANGE=FULL" : "XCOLORRANGE=LIMITED") : "";
  // The sampling tag that some writers add beside C names the same sampling in
  // capitals (grey has none).
  const bool resampled = !colour.empty() && colour != original.colour;
  for (const std::string& token : original.tokens) {
    switch (token[0]) {
      case 'W': add("W" + std::to_string(width)); break;
      case 'H': add("H" + std::to_string(height)); break;
      case 'F':
        add("F" + std::to_string(rateNumerator) + ":" + std::to_string(rateDenominator));
        wroteRate = true;
        break;
      case 'C':
        if (!colour.empty()) add("C" + colour);
        wroteColour = true;
        break;
      case 'I':
        add(interlacing != 0 ? std::string("I") + interlacing : token);
        wroteInterlacing = true;
        break;
      default:
        if (fullRange && token.rfind("XCOLORRANGE=", 0) == 0) {
          add(rangeTag);
          wroteRange = true;
        } else if (resampled && token.rfind("XYSCSS=", 0) == 0) {
          // A new colour of 420p10 gives XYSCSS=420P10, while one that starts with mono drops the
          // tag.
          if (colour.rfind("mono", 0) != 0) add("XYSCSS=" + Upper(colour));
        } else {
          add(token);
        }
        break;
    }
  }
  // Without kept tags there is no order to follow, so a basic header is built, with 'p' standing
  // in for interlacing 0.
  if (original.tokens.empty()) {
    add("W" + std::to_string(width));
    add("H" + std::to_string(height));
    add("F" + std::to_string(rateNumerator) + ":" + std::to_string(rateDenominator));
    wroteRate = true;
    add(std::string("I") + (interlacing != 0 ? interlacing : 'p'));
    add("A0:0");
  } else {
    if (!wroteRate) add("F" + std::to_string(rateNumerator) + ":" + std::to_string(rateDenominator));
    if (!wroteInterlacing && interlacing != 0) add(std::string("I") + interlacing);
  }
  // Tags the original lacked go at the end, and only when there is a value for them.
  if (!wroteColour && !colour.empty()) add("C" + colour);
  if (!wroteRange && !rangeTag.empty()) add(rangeTag);
  return line + "\n";
}

}  // namespace khost
