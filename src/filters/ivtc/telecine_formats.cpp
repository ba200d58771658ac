/*
 * Decides which pixel formats inverse telecine takes in and which one it gives out. The accepted
 * set is built once, on first use, and the output mapping changes nothing but the interlace layout
 * of an 8-bit 4:2:0 code without alpha.
 */
#include "filters/ivtc/telecine_formats.h"

namespace ivtc {

namespace {
// The first of the interlaced 4:2:0 layouts.
constexpr InterlaceLayout kTelecineLayout = 2;
}  // namespace

const FormatSet& IvtcFormats() {
  static const FormatSet set = FormatSet::Where([](const PixelFormatInfo& f) {
    const bool family = f.family == FormatFamily::Rgb || f.family == FormatFamily::Yuyv ||
                        f.family == FormatFamily::Uyvy || f.family == FormatFamily::Planar420;
    return family && Formats::EightBit(f) && !f.alpha;
  });
  return set;
}

HostPixelFormat TelecineOutputFormat(HostPixelFormat source, bool progressive) {
  const PixelFormatInfo s = DescribePixelFormat(source);
  if (s.family != FormatFamily::Planar420 || s.bitDepth != 8 || s.alpha) return source;
  const HostPixelFormat code =
      FormatCode(s.family, s.matrix, s.fullRange, s.bitDepth, progressive ? kProgressive : kTelecineLayout);
  // A negative result from FormatCode falls back to the source's own code.
  return code >= 0 ? code : source;
}

}  // namespace ivtc
